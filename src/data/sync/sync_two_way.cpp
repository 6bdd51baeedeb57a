/*
 * Runs one two-way sync with the central server. Outbox changes are pushed first, and server data
 * is pulled only once the outbox is empty, so a pull never overwrites changes the server has not
 * taken. After the push, local pictures go up, then six master-data lists are fetched together and
 * applied, and purchases are pulled when the server offers them. Server pictures, the company
 * profile, audit events and party photos follow in that order. Each list fetch's failure is held
 * by settle until all six have ended.
 */
#include "data/sync/sync_service.h"

#include "core/app_error.h"
#include "core/async.h"
#include "data/database/branch_store.h"
#include "data/database/outbox_store.h"
#include "data/database/purchase_store.h"
#include "data/database/server_master_data.h"

#include <QNetworkAccessManager>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

// Caps the push loop at 20 batches even while the server keeps accepting every change.
constexpr int kMaxPushPasses = 20;
// List fetches during a sync allow 10 seconds per send.
constexpr auto kListTimeout = 10s;

const QString kPurchasesPath = QStringLiteral("/api/v1/purchasing/purchases/with-items");

// A list fetch that has ended, with its rows or its failure.
struct SettledList {
    QList<Json> rows;
    std::exception_ptr failure;
};

// Turns a failing fetch into a value, so awaiting one list never throws while other lists are
// still in flight.
QCoro::Task<SettledList> settle(QCoro::Task<QList<Json>> fetch)
{
    SettledList settled;
    try {
        QList<Json> rows = co_await std::move(fetch);
        settled.rows = std::move(rows);
    } catch (...) {
        settled.failure = std::current_exception();
    }
    co_return settled;
}

}  // namespace

// The message carries both counts, and the counts are also kept as fields for callers that catch
// this type.
SyncBacklogRemaining::SyncBacklogRemaining(int sent, qint64 remaining)
    : StateError(QStringLiteral("%1 perubahan terkirim; %2 masih menunggu.").arg(sent).arg(remaining)),
      m_sent(sent),
      m_remaining(remaining)
{
}

// Returns how many outbox changes the server accepted. A rate-limit window that is still open
// fails at once, before anything is sent.
QCoro::Task<int> SyncService::syncTwoWay(QString branchId, bool includeAudit)
{
    checkRateLimit();
    const QPointer<SyncService> self(this);
    if (includeAudit) {
        auto uploading = uploadAuditQuietly();
        co_await std::move(uploading);
        requireAlive(self);
    }

    OutboxStore outbox(m_database);
    int sent = 0;
    // Each pass pushes through syncPending and compares the accepted count with the pending count
    // read just before it. With 40 pending and 40 accepted the loop reads the outbox again, while
    // 35 accepted of 40 stops the loop.
    for (int pass = 0; pass < kMaxPushPasses; ++pass) {
        auto reading = outbox.pending();
        const qsizetype batchSize = (co_await std::move(reading)).size();
        requireAlive(self);
        if (batchSize == 0)
            break;
        auto pushing = syncPending();
        const int accepted = co_await std::move(pushing);
        requireAlive(self);
        sent += accepted;
        if (accepted < batchSize)
            break;
    }

    // Pulling now would overwrite local changes that the server does not hold yet.
    auto rereading = outbox.pending();
    const bool backlog = !(co_await std::move(rereading)).isEmpty();
    requireAlive(self);
    // With changes still queued, the audit trail is still tried, then the sync stops. It raises a
    // plain StateError if nothing went through, or SyncBacklogRemaining with the sent and
    // remaining counts if some changes did.
    if (backlog) {
        auto uploading = uploadAuditQuietly();
        co_await std::move(uploading);
        requireAlive(self);
        if (sent == 0)
            throw StateError(
                QStringLiteral("Perubahan lokal masih menunggu server. Data lokal dipertahankan sampai "
                               "antrean terkirim atau masalah sinkronisasi diselesaikan."));
        auto counting = outbox.pendingCount();
        const qint64 remaining = co_await std::move(counting);
        throw SyncBacklogRemaining(sent, remaining);
    }

    auto picturesUp = uploadLocalPicturesStep();
    co_await std::move(picturesUp);
    requireAlive(self);

    auto targeting = requestTarget();
    const auto [device, base] = co_await std::move(targeting);

    // All six lists must arrive before anything is applied, so a failure of any one leaves the
    // local master data untouched.
    auto fetching = fetchMasterDataLists(base, device, branchId);
    const ServerMasterDataLists lists = co_await std::move(fetching);
    requireAlive(self);
    ServerMasterData masterData(m_database);
    auto applying = masterData.applyRemoteMasterData(lists);
    co_await std::move(applying);
    requireAlive(self);

    auto purchases = pullRemotePurchases(base, device);
    co_await std::move(purchases);
    requireAlive(self);

    auto picturesDown = cacheServerPicturesStep(lists);
    co_await std::move(picturesDown);
    requireAlive(self);
    auto company = syncCompanyProfileStep();
    co_await std::move(company);
    requireAlive(self);

    // Unlike the quiet upload before the push, a failure here fails the whole sync.
    if (includeAudit) {
        auto auditing = syncAuditEvents();
        co_await std::move(auditing);
        requireAlive(self);
    }

    auto partyPhotos = uploadPendingPartyImagesStep();
    co_await std::move(partyPhotos);
    co_return sent;
}

// The branch id is percent-encoded into the query, so a value with "&" or spaces stays one
// parameter. When several lists fail, the error raised is the first in the order products,
// customers, branches, suppliers, inventory, cashiers.
QCoro::Task<ServerMasterDataLists> SyncService::fetchMasterDataLists(QString base, QString deviceId, QString branchId)
{
    const QPointer<SyncService> self(this);
    const QString productsPath =
        QStringLiteral("/api/v1/products?branchId=") + QString::fromLatin1(QUrl::toPercentEncoding(branchId));
    // Started together (tasks run until their first wait); each is awaited to its end before any failure is
    // raised, so no request outlives this call.
    auto products = settle(fetchServerList(base, deviceId, productsPath));
    auto customers = settle(fetchServerList(base, deviceId, QStringLiteral("/api/v1/admin/customers")));
    auto branches = settle(fetchServerList(base, deviceId, QStringLiteral("/api/v1/admin/branches")));
    auto suppliers = settle(fetchServerList(base, deviceId, QStringLiteral("/api/v1/purchasing/suppliers")));
    auto inventory = settle(fetchServerList(base, deviceId, QStringLiteral("/api/v1/admin/inventory")));
    auto cashiers = settle(fetchServerList(base, deviceId, QStringLiteral("/api/v1/admin/cashiers")));

    const SettledList productRows = co_await std::move(products);
    const SettledList customerRows = co_await std::move(customers);
    const SettledList branchRows = co_await std::move(branches);
    const SettledList supplierRows = co_await std::move(suppliers);
    const SettledList inventoryRows = co_await std::move(inventory);
    const SettledList cashierRows = co_await std::move(cashiers);
    requireAlive(self);
    for (const SettledList* list :
         {&productRows, &customerRows, &branchRows, &supplierRows, &inventoryRows, &cashierRows}) {
        if (list->failure)
            std::rethrow_exception(list->failure);
    }

    ServerMasterDataLists lists;
    lists.products = productRows.rows;
    lists.customers = customerRows.rows;
    lists.branches = branchRows.rows;
    lists.suppliers = supplierRows.rows;
    lists.inventory = inventoryRows.rows;
    lists.cashiers = cashierRows.rows;
    co_return lists;
}

// A 404 leaves local purchases as they are, while any other failure ends the sync.
QCoro::Task<> SyncService::pullRemotePurchases(QString base, QString deviceId)
{
    const QPointer<SyncService> self(this);
    std::optional<QList<Json>> purchases;
    try {
        auto fetching = fetchServerList(base, deviceId, kPurchasesPath);
        purchases = co_await std::move(fetching);
    } catch (const StateError& error) {
        // A server without the purchases list.
        if (!error.message().contains(QLatin1String("HTTP 404")))
            throw;
    }
    requireAlive(self);
    if (!purchases)
        co_return;
    PurchaseStore store(m_database);
    auto applying = store.applyRemotePurchases(*purchases);
    co_await std::move(applying);
}

QCoro::Task<QList<Json>> SyncService::fetchServerList(QString base, QString deviceId, QString path)
{
    const QPointer<SyncService> self(this);
    const CentralRequest request{"GET", base + path, deviceId, std::nullopt, false, {}, {}, kListTimeout};
    auto sending = sendWithSession(base, deviceId, senderFor(*m_network, request));
    const HttpAnswer answer = co_await std::move(sending);
    requireAlive(self);
    // Checked before the status test, so a 429 both opens the waiting window and fails with "HTTP
    // 429" in its text, which isRetryableOfflineError counts as retryable.
    respectRateLimit(answer);
    if (answer.status != 200)
        throw StateError(QStringLiteral("Server menolak %1 (HTTP %2)").arg(path).arg(answer.status));

    // Lists of tens of thousands of rows: decoded on the pool, so the window stays responsive and the six lists of
    // a pull decode side by side.
    auto decoding = runOffThread(
        [body = answer.body] { return objectsOfJsonList(body, QStringLiteral("Format data server tidak valid")); });
    QList<Json> objects = co_await std::move(decoding);
    requireAlive(self);
    co_return objects;
}

// Only std::exception and its subclasses are swallowed.
QCoro::Task<> SyncService::uploadAuditQuietly()
{
    try {
        auto uploading = syncAuditEvents(true);
        co_await std::move(uploading);
    } catch (const std::exception&) {
        // The audit trail is uploaded again by the next sync; it never holds up the outbox.
    }
}

QCoro::Task<> SyncService::uploadLocalPicturesStep()
{
    const QPointer<SyncService> self(this);
    auto products = uploadPendingProductImages();
    co_await std::move(products);
    requireAlive(self);
    auto branches = uploadPendingBranchImages();
    co_await std::move(branches);
    requireAlive(self);
    BranchStore store(m_database);
    auto reading = store.companyProfile();
    const std::optional<CompanyProfile> profile = co_await std::move(reading);
    requireAlive(self);
    if (!profile)
        co_return;
    auto company = uploadCompanyAssets(*profile);
    co_await std::move(company);
}

// Takes the lists by value, so the pointers used in the loop stay valid across each await.
QCoro::Task<> SyncService::cacheServerPicturesStep(ServerMasterDataLists lists)
{
    const QPointer<SyncService> self(this);
    auto products = syncProductImages(lists.products);
    co_await std::move(products);
    requireAlive(self);
    auto branches = cacheBranchImages(lists.branches);
    co_await std::move(branches);
    requireAlive(self);
    // Cashier rows are cached under the kind "user".
    for (const auto& [kind, rows] : {std::pair{QStringLiteral("customer"), &lists.customers},
                                     std::pair{QStringLiteral("supplier"), &lists.suppliers},
                                     std::pair{QStringLiteral("user"), &lists.cashiers}}) {
        auto parties = cachePartyImages(kind, *rows);
        co_await std::move(parties);
        requireAlive(self);
    }
}

QCoro::Task<> SyncService::syncCompanyProfileStep()
{
    auto syncing = syncCompanyProfile();
    co_await std::move(syncing);
}

QCoro::Task<> SyncService::uploadPendingPartyImagesStep()
{
    auto uploading = uploadPendingPartyImages();
    co_await std::move(uploading);
}

}  // namespace tessaly
