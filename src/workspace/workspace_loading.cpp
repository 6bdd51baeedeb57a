/*
 * Loads the signed-in window's data from the local database in two passes. readCore shows what the
 * till needs first, in three state changes, and can hand its reads over in a CoreReads.
 * readComplete then reads everything at once, reuses those reads when they are for the same
 * branch, and replaces every list in a single update. initializeWorkspace runs the two passes in
 * turn and then starts preferences, backup, realtime and sync. If the full pass throws,
 * loadAfterCore logs it, runs the core pass again and posts a notice. When the full pass changes
 * the active branch, the new branch is stored, the cart is cleared and everything is loaded again.
 */
#include "workspace/workspace.h"

#include "core/async.h"
#include "core/memory_return.h"
#include "data/database/account_store.h"
#include "data/database/branch_store.h"
#include "data/database/outbox_store.h"
#include "data/database/party_store.h"
#include "data/database/product_store.h"
#include "data/database/purchase_store.h"
#include "data/database/sale_history_items.h"
#include "data/database/sales_store.h"
#include "data/database/settings_store.h"
#include "data/sync/realtime_sync_client.h"
#include "domain/active_branch.h"
#include "domain/menu_access.h"
#include "ui/lists/list_pages.h"
#include "workspace/workspace_sale_history.h"
#include "workspace/workspace_support.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <memory>
#include <utility>

namespace tessaly {

namespace {

// Read at the start of both passes and written whenever the active branch changes.
const QString kActiveBranchKey = QStringLiteral("active_branch_id");

QString nonEmptyOr(const std::optional<QString>& text, const QString& fallback)
{
    return text && !text->isEmpty() ? *text : fallback;
}

// Only active branches are candidates. An empty current id is passed as absent, and an empty
// string is returned when none is chosen.
QString chooseActiveBranch(const QString& current, const QList<Branch>& branches)
{
    QStringList ids;
    for (const Branch& branch : branches) {
        if (branch.active)
            ids.append(branch.id);
    }
    const std::optional<QString> currentId = current.isEmpty() ? std::nullopt : std::optional<QString>(current);
    return selectActiveBranchId(currentId, ids).value_or(QString());
}

template <typename Record>
void keepSelectedOf(QSet<QString>& selected, const QList<Record>& records)
{
    // An empty selection returns early, so the id set is not built.
    if (selected.isEmpty())
        return;
    QSet<QString> present;
    for (const Record& record : records)
        present.insert(record.id);
    // Ids of rows the reload no longer has are dropped, so a selection never points at a missing
    // row.
    selected.intersect(present);
}

// What a full load replaces. A history of many thousands of sales takes long enough to free that freeing it on the
// UI thread stalls the window, so it is freed on the pool.
struct ReplacedLoad {
    std::shared_ptr<const SaleHistorySnapshot> snapshot;
    QList<Product> products;
    QList<SaleHistoryRow> historyRows;
};

// The elements of a stored JSON list that are objects; nothing when the text is not a JSON list.
std::optional<QList<Json>> objectsOfList(const QString& text)
{
    const Json list = parseJson(text);
    if (!list.is_array())
        return std::nullopt;
    QList<Json> objects;
    // Non-object elements are skipped: [1, {"a":2}] gives a single object.
    for (const Json& element : list) {
        if (element.is_object())
            objects.append(element);
    }
    return objects;
}

// Takes the lists that were read off those the window shows as loading.
void markListsRead(WorkspaceData& data, std::initializer_list<std::pair<QString, bool>> lists)
{
    // A list whose read failed stays marked loading until the set is cleared by
    // initializeWorkspace or a full load.
    for (const auto& [list, read] : lists) {
        if (read)
            data.listsLoading.remove(list);
    }
}

// A read that the core load has just made.
template <typename T>
QCoro::Task<T> alreadyRead(T value)
{
    // Gives a value from the core pass the same task type as a fresh read, so readComplete awaits
    // both kinds the same way.
    co_return value;
}

// The branch's sales and then their lines, each read guarded on its own: the sales stand without lines when only
// the lines fail. Nothing when the sales fail.
QCoro::Task<std::optional<QList<SaleHistoryRow>>> readHistoryPiecewise(LocalDatabase& db, QString branchId,
                                                                       QList<Json> centralRows)
{
    SalesStore sales(db);
    auto salesReading = guardedRead(QStringLiteral("sales"), sales.salesHistory(branchId));
    const std::optional<QList<Row>> salesRows = co_await std::move(salesReading);
    // The lines are read only once the sales are in.
    if (!salesRows)
        co_return std::nullopt;
    auto linesReading = guardedRead(QStringLiteral("sale items"), saleItemsOfBranch(db, branchId));
    const std::optional<SaleItemsBySale> lines = co_await std::move(linesReading);
    // The lambda captures locals by reference; they stay alive because the task is awaited right
    // after.
    auto matching = runOffThread([&salesRows, &lines] {
        QList<SaleLinesSummary> linesBySale;
        linesBySale.reserve(salesRows->size());
        for (const Row& sale : *salesRows)
            linesBySale.append(
                summariseSaleLines(sale, lines ? lines->value(sale.text(QStringLiteral("id"))) : QList<Row>()));
        return linesBySale;
    });
    QList<SaleLinesSummary> linesBySale = co_await std::move(matching);
    auto building = buildSaleHistory(*salesRows, std::move(linesBySale), std::move(centralRows));
    QList<SaleHistoryRow> history = co_await std::move(building);
    co_return history;
}

}  // namespace

// What readCore read, for readComplete to reuse. Each optional is empty when its read failed.
struct Workspace::CoreReads {
    QString branchId;
    std::optional<QList<Cashier>> users;
    std::optional<QList<Product>> products;
    std::optional<QList<Customer>> customers;
    std::optional<QList<Supplier>> suppliers;
    std::optional<QList<Branch>> branches;
    std::optional<qint64> pendingCount;
    // The outer optional says the read worked; the inner one says a profile is stored.
    std::optional<std::optional<CompanyProfile>> company;
    // The history with the central rows it was made with.
    std::optional<SaleHistoryLoad> history;
    QList<Json> centralRows;
};

QCoro::Task<bool> Workspace::loadCoreData()
{
    // A null keep pointer means nothing is handed on for reuse.
    return readCore(nullptr);
}

QCoro::Task<> Workspace::loadComplete()
{
    return readComplete(nullptr);
}

QCoro::Task<> Workspace::load()
{
    // Full pass with no reused reads, and with the core-pass fallback on failure.
    return loadAfterCore(nullptr);
}

QCoro::Task<> Workspace::initializeWorkspace()
{
    QPointer<Workspace> self(this);
    // Each page shows loading rather than an empty list until a read gives it its list.
    update([](WorkspaceData& data) {
        data.listsLoading = {listPage::kProducts, listPage::kCustomers, listPage::kUsers,
                             listPage::kBranches, listPage::kSuppliers, kSalesHistoryList};
    });
    // The core load fills the window first; the full load then reads only what the core load did not.
    auto coreReads = std::make_shared<CoreReads>();
    // readCore fills coreReads at its end, and the full pass then reuses it.
    auto core = readCore(coreReads);
    co_await std::move(core);
    if (!self)
        co_return;
    auto full = loadAfterCore(std::move(coreReads));
    co_await std::move(full);
    if (!self)
        co_return;
    // A list that no read gave stays empty now rather than loading.
    if (!m_data.listsLoading.isEmpty())
        update([](WorkspaceData& data) { data.listsLoading.clear(); });
    // The signal comes after both passes. Preferences and backup are started through runAction and
    // not awaited.
    Q_EMIT loaded();
    runAction(QStringLiteral("load list preferences"), loadListPreferences());
    runAction(QStringLiteral("make the automatic safety backup"), automaticSafetyBackup());
    // Silent sync runs only when the session holds an access token.
    if (m_realtimeClient)
        m_realtimeClient->start();
    if (!session().accessToken().isEmpty())
        runAction(QStringLiteral("sync silently"), realtimeSync());
}

QCoro::Task<bool> Workspace::readCore(std::shared_ptr<CoreReads> kept)
{
    QPointer<Workspace> self(this);
    LocalDatabase& db = database();
    SettingsStore settings(db);
    BranchStore branchStore(db);
    AccountStore accounts(db);
    ProductStore products(db);
    PartyStore parties(db);
    OutboxStore outbox(db);

    // The stored branch is taken before the branches are read, so chooseActiveBranch then checks
    // it against them. A failed read keeps the current id.
    auto storedBranch = guardedRead(QStringLiteral("active branch"), settings.setting(kActiveBranchKey));
    const std::optional<std::optional<QString>> stored = co_await std::move(storedBranch);
    if (!self)
        co_return false;
    if (stored && *stored && !(*stored)->isEmpty() && **stored != m_data.activeBranchId) {
        const QString branchId = **stored;
        update([branchId](WorkspaceData& data) { data.activeBranchId = branchId; });
    }

    auto branchReading = guardedRead(QStringLiteral("branches"), branchStore.branches());
    const std::optional<QList<Branch>> branches = co_await std::move(branchReading);
    if (!self)
        co_return false;
    // If the branch read failed, the current branch goes unchecked.
    if (branches) {
        const QString previous = m_data.activeBranchId;
        const QString chosen = chooseActiveBranch(previous, *branches);
        if (chosen != previous) {
            // The old branch's cart is saved under that branch's id, and only if a draft was
            // restored; after that the cart is cleared and its promotion rules dropped.
            if (m_data.cartDraftRestored) {
                auto saving = guardedStep(QStringLiteral("cart draft"), persistCartDraft(previous));
                co_await std::move(saving);
                if (!self)
                    co_return false;
            }
            m_cart.clear();
            update([chosen](WorkspaceData& data) {
                data.activeBranchId = chosen;
                data.cartDraftRestored = false;
                data.selling.dropPromotionRules();
            });
            auto storing = guardedStep(QStringLiteral("active branch"), settings.saveSetting(kActiveBranchKey, chosen));
            co_await std::move(storing);
            if (!self)
                co_return false;
        }
    }
    // Every later read of this pass uses the branch fixed here.
    const QString branchId = m_data.activeBranchId;

    // What the till needs is read first and shown at once; the rest follows in two more state changes.
    auto usersReading = guardedRead(QStringLiteral("users"), accounts.cashiers());
    auto productsReading = guardedRead(QStringLiteral("products"), products.products(branchId));
    auto customersReading = guardedRead(QStringLiteral("customers"), parties.customers());
    const auto users = co_await std::move(usersReading);
    const auto productList = co_await std::move(productsReading);
    const auto customers = co_await std::move(customersReading);
    if (!self)
        co_return false;
    // A failed read keeps the old list and leaves it marked loading.
    update([&](WorkspaceData& data) {
        if (branches)
            data.branchList = *branches;
        if (users)
            data.userList = *users;
        if (productList)
            data.productList = *productList;
        if (customers)
            data.customerList = *customers;
        markListsRead(data, {{listPage::kBranches, branches.has_value()},
                             {listPage::kUsers, users.has_value()},
                             {listPage::kProducts, productList.has_value()},
                             {listPage::kCustomers, customers.has_value()}});
    });

    // These central rows are taken once, so that the history and CoreReads hold the same rows;
    // readComplete compares them to decide whether to reuse the history.
    const QList<Json> centralRows = serverHistoryForReports();
    auto suppliersReading = guardedRead(QStringLiteral("suppliers"), parties.suppliers());
    auto countReading = guardedRead(QStringLiteral("sync queue count"), outbox.pendingCount());
    auto companyReading = guardedRead(QStringLiteral("company profile"), branchStore.companyProfile());
    // The history is read in steps (other reads, a scan at the till, run between them) and made on the pool.
    auto historyReading = loadSaleHistory(db, branchId, centralRows, nullptr);
    const auto suppliers = co_await std::move(suppliersReading);
    const auto pendingCount = co_await std::move(countReading);
    const auto company = co_await std::move(companyReading);
    if (!self)
        co_return false;
    update([&](WorkspaceData& data) {
        if (suppliers)
            data.supplierList = *suppliers;
        if (pendingCount)
            data.pendingOutboxCount = *pendingCount;
        // Company is only replaced when the read worked and a profile is stored.
        if (company && *company)
            data.company = **company;
        markListsRead(data, {{listPage::kSuppliers, suppliers.has_value()}});
    });

    std::optional<SaleHistoryLoad> historyLoad;
    try {
        historyLoad = co_await std::move(historyReading);
    } catch (...) {
        // The piecewise reads below report what fails.
    }
    if (!self)
        co_return false;
    std::optional<QList<SaleHistoryRow>> history;
    // A copy is taken because historyLoad is still moved into kept below.
    if (historyLoad) {
        history = historyLoad->history;
    } else {
        // Sales and lines piece by piece, so that the sales stand when only their lines fail.
        auto piecewise = readHistoryPiecewise(db, branchId, centralRows);
        auto read = co_await std::move(piecewise);
        if (!self)
            co_return false;
        if (read)
            history = std::move(*read);
    }

    std::shared_ptr<const SaleHistorySnapshot> replacedSnapshot;
    // The snapshot is swapped only after a whole load; the piecewise path keeps the old one.
    if (historyLoad)
        replacedSnapshot = std::exchange(m_historySnapshot, historyLoad->snapshot);
    // What the reads passed their rows through is freed by now; the window's memory need not keep it.
    releaseToSystem(std::move(replacedSnapshot));
    // Filled only when the caller asked for the reads.
    if (kept) {
        *kept = CoreReads{branchId,     users,     productList,
                          customers,    suppliers, branches,
                          pendingCount, company,   std::move(historyLoad),
                          centralRows};
    }

    // Third state change; the history counts as read only when some history came back.
    update([&](WorkspaceData& data) {
        if (history)
            data.historyRows = std::move(*history);
        markListsRead(data, {{kSalesHistoryList, history.has_value()}});
    });
    // True when products and customers were read; loadAfterCore uses this to choose its notice.
    co_return productList.has_value() && customers.has_value();
}

QCoro::Task<> Workspace::readComplete(std::shared_ptr<const CoreReads> coreReads)
{
    QPointer<Workspace> self(this);
    LocalDatabase& db = database();
    SettingsStore settings(db);

    // The cache key is built from the device id and the server address, so rows cached for another
    // server are never shown.
    if (canViewCentralReports() && m_data.serverHistoryRows.isEmpty() && m_data.deviceRecord.linked) {
        try {
            auto addressReading = settings.serverUrl();
            const QString address = co_await std::move(addressReading);
            if (!self)
                co_return;
            auto cacheReading = settings.setting(serverSalesCacheKey(m_data.deviceRecord.deviceId, address));
            const std::optional<QString> cached = co_await std::move(cacheReading);
            if (!self)
                co_return;
            if (cached) {
                // A cache that is not a JSON list is ignored.
                if (std::optional<QList<Json>> rows = objectsOfList(*cached)) {
                    update([&rows](WorkspaceData& data) { data.serverHistoryRows = std::move(*rows); });
                }
            }
        } catch (...) {
            // The cached central rows are only a head start until the central report load.
        }
        if (!self)
            co_return;
    }

    // Unguarded: if this read fails, the exception reaches loadAfterCore.
    auto storedReading = settings.setting(kActiveBranchKey);
    const std::optional<QString> storedAtStart = co_await std::move(storedReading);
    if (!self)
        co_return;
    if (storedAtStart && !storedAtStart->isEmpty() && *storedAtStart != m_data.activeBranchId) {
        const QString branchId = *storedAtStart;
        update([branchId](WorkspaceData& data) { data.activeBranchId = branchId; });
    }
    const QString branchId = m_data.activeBranchId;

    ProductStore productStore(db);
    PartyStore parties(db);
    AccountStore accounts(db);
    BranchStore branchStore(db);
    SalesStore sales(db);
    OutboxStore outbox(db);
    PurchaseStore purchasing(db);

    // What the core load of this sign-in has just read of the same branch is taken from it.
    const CoreReads* core = coreReads && coreReads->branchId == branchId ? coreReads.get() : nullptr;
    const QList<Json> centralRows = serverHistoryForReports();

    // All reads start here and queue on the database thread together; the sales history first, as what is made of
    // it on the pool takes longest.
    auto historyTask = core && core->history && core->centralRows == centralRows
                           ? alreadyRead(*core->history)
                           : loadSaleHistory(db, branchId, centralRows, m_historySnapshot);
    // Each core read is reused only when it succeeded; otherwise a fresh read is started.
    auto productsTask = core && core->products ? alreadyRead(*core->products) : productStore.products(branchId);
    auto customersTask = core && core->customers ? alreadyRead(*core->customers) : parties.customers();
    auto usersTask = core && core->users ? alreadyRead(*core->users) : accounts.cashiers();
    auto branchesTask = core && core->branches ? alreadyRead(*core->branches) : branchStore.branches();
    auto pendingTask = core && core->pendingCount ? alreadyRead(*core->pendingCount) : outbox.pendingCount();
    // Server address, printer, health, audit, photo, draft, void and purchase data are always read
    // fresh.
    auto serverUrlTask = settings.serverUrl();
    auto suppliersTask = core && core->suppliers ? alreadyRead(*core->suppliers) : parties.suppliers();
    auto purchasesTask = purchasing.purchases(branchId);
    auto printerTask = settings.printerSettings();
    auto healthTask = outbox.syncQueueHealth();
    auto companyTask = core && core->company ? alreadyRead(*core->company) : branchStore.companyProfile();
    auto lastSyncTask = settings.setting(QStringLiteral("last_successful_sync_at"));
    auto storedBranchTask = settings.setting(kActiveBranchKey);
    auto auditCountTask = outbox.pendingAuditCount();
    auto auditErrorTask = settings.setting(QStringLiteral("last_audit_sync_error"));
    auto photoErrorTask = settings.setting(QStringLiteral("last_photo_sync_error"));
    auto photoCountTask = outbox.pendingPartyPhotoCount();
    auto draftCountTask = outbox.pendingPurchaseOrderDraftCount();
    auto voidsTask = sales.pendingVoidedSales();

    // settled records the first failure and lets the remaining tasks finish, so none is left
    // running.
    std::exception_ptr failure;
    auto productList = co_await settled(productsTask, failure);
    auto customers = co_await settled(customersTask, failure);
    auto users = co_await settled(usersTask, failure);
    auto branches = co_await settled(branchesTask, failure);
    auto history = co_await settled(historyTask, failure);
    auto pendingCount = co_await settled(pendingTask, failure);
    auto serverAddress = co_await settled(serverUrlTask, failure);
    auto suppliers = co_await settled(suppliersTask, failure);
    auto purchases = co_await settled(purchasesTask, failure);
    auto printer = co_await settled(printerTask, failure);
    auto health = co_await settled(healthTask, failure);
    auto company = co_await settled(companyTask, failure);
    auto lastSync = co_await settled(lastSyncTask, failure);
    auto storedBranch = co_await settled(storedBranchTask, failure);
    auto auditCount = co_await settled(auditCountTask, failure);
    auto auditError = co_await settled(auditErrorTask, failure);
    auto photoError = co_await settled(photoErrorTask, failure);
    auto photoCount = co_await settled(photoCountTask, failure);
    auto draftCount = co_await settled(draftCountTask, failure);
    auto voids = co_await settled(voidsTask, failure);
    // One failed read aborts the whole pass before anything is applied.
    if (failure)
        std::rethrow_exception(failure);
    if (!self)
        co_return;

    ReplacedLoad replaced;
    // The old snapshot and lists are exchanged out and freed after the update, off the UI thread.
    replaced.snapshot = std::exchange(m_historySnapshot, history->snapshot);
    update([&](WorkspaceData& data) {
        replaced.products = std::exchange(data.productList, *productList);
        data.customerList = *customers;
        data.userList = *users;
        // The role is taken after the users are replaced, so the page fallback checks the new
        // accounts.
        const QString role = activeRoleOf(data, session(), m_inputs.user.cashier);
        applyPageFallback(data, [&role](int page) { return roleCanAccessPage(role, page); });
        data.branchList = *branches;
        replaced.historyRows = std::exchange(data.historyRows, std::move(history->history));
        ++data.fullLoads;
        data.listsLoading.clear();
        data.pendingOutboxCount = *pendingCount;
        data.serverAddress = *serverAddress;
        data.supplierList = *suppliers;
        // Selections are pruned only after their lists have been replaced.
        keepSelectedOf(data.selections[QStringLiteral("products")], data.productList);
        keepSelectedOf(data.selections[QStringLiteral("customers")], data.customerList);
        keepSelectedOf(data.selections[QStringLiteral("suppliers")], data.supplierList);
        keepSelectedOf(data.selections[QStringLiteral("users")], data.userList);
        keepSelectedOf(data.selections[QStringLiteral("branches")], data.branchList);
        data.purchaseList = *purchases;
        if (*company)
            data.company = **company;
        data.printerSetup = *printer;
        data.queueHealth = *health;
        data.lastSuccessfulSync = tryParseIso(lastSync->value_or(QString()));
        data.unsyncedAuditCount = *auditCount;
        data.lastAuditSyncError = auditError->value_or(QString());
        data.lastPhotoSyncError = photoError->value_or(QString());
        data.pendingPhotoCount = *photoCount;
        data.pendingDraftCount = *draftCount;
        data.pendingVoidCount = voids->size();
        // The stored id wins if it names an active branch, and chooseActiveBranch then settles the
        // result, for example an id that has since gone inactive.
        const QString stored = nonEmptyOr(*storedBranch, QString());
        for (const Branch& branch : data.branchList) {
            if (branch.active && branch.id == stored) {
                data.activeBranchId = stored;
                break;
            }
        }
        data.activeBranchId = chooseActiveBranch(data.activeBranchId, data.branchList);
    });
    releaseOffThread(std::move(replaced));

    const QString newBranchId = m_data.activeBranchId;
    // Same branch: alerts, then the cart draft (unless it is already restored or a switch is
    // running), then the central reports when linked and allowed.
    if (newBranchId == branchId) {
        auto alerting = checkOperationalAlerts();
        co_await std::move(alerting);
        if (!self)
            co_return;
        if (!m_data.cartDraftRestored && !m_switchingBranch) {
            auto restoring = restoreCartDraft();
            co_await std::move(restoring);
            if (!self)
                co_return;
        }
        if (m_data.deviceRecord.linked && canViewCentralReports()) {
            auto reporting = loadServerReports();
            co_await std::move(reporting);
        }
        co_return;
    }

    // On a store failure a notice has been shown and nothing is reloaded.
    auto storing = storeNewActiveBranch(branchId, newBranchId);
    const bool stored = co_await std::move(storing);
    if (!self || !stored)
        co_return;
    // The old branch's cart is dropped before the lists of the new branch are read.
    m_cart.clear();
    update([](WorkspaceData& data) {
        data.cartDraftRestored = false;
        data.selling.dropPromotionRules();
    });
    auto reloading = load();
    co_await std::move(reloading);
}

// Saves the previous branch's cart draft and then the new id; any failure emits a notice and
// returns false.
QCoro::Task<bool> Workspace::storeNewActiveBranch(QString previousBranchId, QString newBranchId)
{
    QPointer<Workspace> self(this);
    QString failure;
    try {
        if (m_data.cartDraftRestored) {
            auto saving = persistCartDraft(previousBranchId);
            co_await std::move(saving);
            if (!self)
                co_return false;
        }
        SettingsStore settings(database());
        auto storing = settings.saveSetting(kActiveBranchKey, newBranchId);
        co_await std::move(storing);
        co_return true;
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (self)
        Q_EMIT self->noticeRequested(QStringLiteral("Pilihan cabang baru gagal disimpan: ") + failure);
    co_return false;
}

QCoro::Task<> Workspace::loadAfterCore(std::shared_ptr<const CoreReads> coreReads)
{
    QPointer<Workspace> self(this);
    // Party balances are reset before every full pass.
    m_partyBalances.reset();
    QString failure;
    try {
        auto full = readComplete(std::move(coreReads));
        co_await std::move(full);
        co_return;
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    logLoadFailure(QStringLiteral("the full POS workspace"), failure);
    if (!self)
        co_return;
    // Fallback: the core pass reads the main lists again, and its result picks the notice.
    auto core = loadCoreData();
    const bool mainDataRead = co_await std::move(core);
    if (!self)
        co_return;
    Q_EMIT noticeRequested(mainDataRead
                               ? QStringLiteral("Sebagian data belum dimuat. Data utama tersedia; coba muat ulang.")
                               : QStringLiteral("Data belum dapat dimuat. Periksa penyimpanan dan coba buka kembali "
                                                "aplikasi."));
}

}  // namespace tessaly
