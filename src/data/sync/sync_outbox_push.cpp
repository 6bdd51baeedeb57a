/*
 * Pushes pending outbox rows to the central server and records each result locally. syncPending
 * checks the link and session, rekeys imported customers, and reads either one sale's pending rows
 * or the whole outbox. It first tries to send a batch made only of customer creations as one bulk
 * request; otherwise it sends row by row through pushRow and sendRow. A PushRun carries the base
 * address, the device id, one network client shared by every request of a run, and the stop flag a
 * 429 sets. sendRow turns a row into a request and reads the answer into a RowOutcome, which
 * pushRow writes back to the outbox.
 */
#include "data/sync/sync_service.h"

#include "core/app_error.h"
#include "data/database/local_database.h"
#include "data/database/master_data_import.h"
#include "data/database/outbox_store.h"
#include "data/database/purchase_draft_store.h"
#include "data/database/sales_store.h"
#include "data/sync/cloud_session.h"
#include "domain/json_reading.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

// Timeout for each row's request; the single bulk customer request, which carries every row of the
// batch, gets kPushBulkTimeout instead.
constexpr auto kRowTimeout = 10s;
constexpr auto kPushBulkTimeout = 30s;

const QString kSalesEndpoint = QStringLiteral("/api/v1/sync/sales");
const QString kCustomersEndpoint = QStringLiteral("/api/v1/admin/customers");
// A DELETE whose endpoint begins with this prefix releases the voucher reservation of the sale
// whose percent-encoded id follows the prefix.
const QString kVoucherReleasePrefix = QStringLiteral("/api/v1/sync/sales/voucher-reservations/");
const QString kCardFeesEndpoint = QStringLiteral("/api/v1/financial/reconciliation/card-fees");
const QString kPurchaseOrdersEndpoint = QStringLiteral("/api/v1/purchasing/purchase-orders");

// Why a 2xx answer is no acceptance of what was sent, or nothing when it is one. Its body must be empty or JSON: a
// page of HTML (a captive portal, a proxy) or a cut body is not the server speaking. A JSON object that says
// whether it accepted must say true, as a JSON boolean: "false" as a text is no acceptance either. The row then
// waits for the next push.
std::optional<QString> acceptanceRefusal(const HttpAnswer& answer)
{
    const QString unreadable = QStringLiteral("Format respons server tidak valid");
    // An empty or whitespace-only 2xx body counts as acceptance.
    if (answer.body.trimmed().isEmpty())
        return std::nullopt;
    if (!isJsonText(answer.body))
        return unreadable;
    Json body;
    try {
        body = parseJson(answer.body);
    } catch (const FormatError&) {
        return unreadable;  // nested too deep to read safely
    }
    // JSON that is not an object, such as [1,2], and an object without an accepted member both
    // count as acceptance; only an accepted member that is present is checked.
    if (!body.is_object() || !body.contains("accepted"))
        return std::nullopt;
    const Json& accepted = body.at("accepted");
    if (!accepted.is_boolean())
        return unreadable;
    if (!accepted.get<bool>())
        return QStringLiteral("Server tidak menerima perubahan ini");
    return std::nullopt;
}

// The text form of a JSON value: a text as it is, anything else as JSON.
QString textForm(const Json& value)
{
    // For example 5 gives 5, true gives true and {"a":1} gives its JSON text, while the text x
    // gives x without quotes.
    return value.is_string() ? fromStdString(value.get<std::string>()) : toJsonText(value);
}

// The text parsed as JSON when it is an object; a FormatError while parsing, or any other JSON
// type such as an array, gives nothing.
std::optional<Json> objectOrNothing(const QString& text)
{
    try {
        Json parsed = parseJson(text);
        if (parsed.is_object())
            return parsed;
    } catch (const FormatError&) {
    }
    return std::nullopt;
}

// A cash-drawer action carries its stored parameters as the query of the request and has no body.
std::optional<QString> cashDrawerTarget(const QString& endpoint, const QString& payload)
{
    // Anchored, so the whole endpoint must match: an endpoint with a trailing slash, an extra
    // segment or a query is not a drawer action.
    static const QRegularExpression drawerAction(
        QRegularExpression::anchoredPattern(QStringLiteral("/api/v1/financial/cash-drawers/[^/]+/(open|close)")));
    if (!drawerAction.match(endpoint).hasMatch())
        return std::nullopt;
    const std::optional<Json> parameters = objectOrNothing(payload);
    // A payload that is not a JSON object leaves the row as an ordinary request, with its payload
    // as the body.
    if (!parameters)
        return std::nullopt;
    QUrlQuery query;
    for (const auto& [key, value] : parameters->items())
        query.addQueryItem(fromStdString(key), textForm(value));
    const QString encoded = query.query(QUrl::FullyEncoded);
    // Example: payload {"amount":100,"note":"a b"} on /api/v1/financial/cash-drawers/D1/open gives
    // that path plus a query holding amount=100 and note=a%20b; an empty object gives the endpoint
    // alone.
    return encoded.isEmpty() ? endpoint : endpoint + QLatin1Char('?') + encoded;
}

}  // namespace

// State of one syncPending call, passed by reference to the bulk push and to every row, so they
// all share the client, the target and the stop flag.
struct SyncService::PushRun {
    // One client for the whole run, closed when the run ends.
    std::unique_ptr<QNetworkAccessManager> network = std::make_unique<QNetworkAccessManager>();
    // Server base address from requestTarget; it is prefixed to every endpoint in the run.
    QString base;
    QString deviceId;
    // A 429 ends the run; the rest of the batch waits for a later push.
    bool stopped = false;
};

// What sending one row came to, as read by pushRow.
struct SyncService::RowOutcome {
    // When true, the outbox row is marked synced; otherwise it is marked failed with error.
    bool synced = false;
    // When true, the row adds 1 to the accepted count; a voucher release skipped because its sale
    // is recorded here is synced but not counted.
    bool counted = false;
    QString error;
    // The merchant card fee to mark synced with the row.
    std::optional<QString> cardFeeId;
};

// Returns how many rows the server took: the bulk count when the bulk path applies, otherwise the
// sum of the pushRow results. An empty outbox gives 0.
QCoro::Task<int> SyncService::syncPending(std::optional<QString> saleId)
{
    checkRateLimit();
    // Qt clears this QPointer if the service is destroyed while the coroutine waits; requireAlive
    // is given it after each await.
    const QPointer<SyncService> self(this);
    PushRun run;
    auto targeting = requestTarget();
    LinkedServer target = co_await std::move(targeting);
    run.base = std::move(target.base);
    run.deviceId = std::move(target.deviceId);
    // Both checks come before any database or network work of the push: an unlinked device or a
    // missing token ends the call with a StateError.
    if (run.deviceId.isEmpty())
        throw StateError(
            QStringLiteral("Perangkat ini belum terhubung ke server pusat. Hubungkan perangkat ke "
                           "server terlebih dahulu untuk sinkronisasi."));
    if (m_session.accessToken().isEmpty())
        throw StateError(QStringLiteral("Masuk kembali saat server online untuk mengaktifkan sesi sinkronisasi"));

    // Runs before the batch is read, so pending rows are read only after imported customer ids
    // have been normalized.
    auto rekeying = rekeyImportedCustomers();
    co_await std::move(rekeying);
    requireAlive(self);

    QList<Row> batch;
    // With a sale id, only that sale's pending rows are pushed, and finding none is an error
    // rather than an empty run.
    if (saleId) {
        SalesStore sales = m_database.sales();
        auto reading = sales.pendingSale(*saleId);
        batch = co_await std::move(reading);
        requireAlive(self);
        if (batch.isEmpty())
            throw StateError(QStringLiteral("Antrean penjualan tidak ditemukan untuk %1").arg(*saleId));
    } else {
        OutboxStore outbox(m_database);
        auto reading = outbox.pending();
        batch = co_await std::move(reading);
        requireAlive(self);
    }

    auto bulk = pushCustomersInBulk(run, batch);
    const std::optional<int> bulkCount = co_await std::move(bulk);
    requireAlive(self);
    // A count means the bulk request settled the whole batch, so no row is sent on its own.
    if (bulkCount)
        co_return *bulkCount;

    int accepted = 0;
    for (const Row& row : std::as_const(batch)) {
        auto pushing = pushRow(run, row);
        accepted += co_await std::move(pushing);
        requireAlive(self);
        // After a 429 the remaining rows are left untouched for a later push; rows already sent
        // keep the state pushRow gave them.
        if (run.stopped)
            break;
    }
    co_return accepted;
}

// Sends the batch as one POST to the customers bulk route only when it has two or more rows and
// every row is a POST to the customers endpoint. Otherwise it returns nothing, and syncPending
// sends the rows one by one.
QCoro::Task<std::optional<int>> SyncService::pushCustomersInBulk(PushRun& run, QList<Row> batch)
{
    if (batch.size() <= 1)
        co_return std::nullopt;
    for (const Row& row : std::as_const(batch)) {
        // Method and endpoint are compared exactly: a row with an empty or lower-case method,
        // which sendRow would still send as POST, makes the batch go row by row.
        if (row.optionalText(QStringLiteral("endpoint")) != kCustomersEndpoint ||
            row.optionalText(QStringLiteral("method")) != QLatin1String("POST"))
            co_return std::nullopt;
    }
    const QPointer<SyncService> self(this);
    Json customers = Json::array();
    QStringList ids;
    for (const Row& row : std::as_const(batch)) {
        // Payloads are parsed here; one that fails to parse throws out of syncPending before
        // anything is sent.
        customers.push_back(parseJson(row.text(QStringLiteral("payload"))));
        ids.append(row.text(QStringLiteral("transaction_id")));
    }
    const QByteArray body = toJsonBytes(customers);
    // The key text lists every row id and the exact body, so the same rows in the same order with
    // the same payloads give the same text. Rows A, B and C give BULK-CUSTOMERS, A, B, C and the
    // body on separate lines.
    const QString key = stableSyncKey(QStringLiteral("BULK-CUSTOMERS\n") + ids.join(QLatin1Char('\n')) +
                                      QLatin1Char('\n') + QString::fromUtf8(body));
    const CentralRequest request{
        "POST",          run.base + kCustomersEndpoint + QStringLiteral("/bulk"), run.deviceId, key, true, {}, body,
        kPushBulkTimeout};
    auto sending = sendWithSession(run.base, run.deviceId, senderFor(*run.network, request));
    const HttpAnswer answer = co_await std::move(sending);
    requireAlive(self);
    // A 404 means this server has no bulk route: the batch falls back to row-by-row sending.
    if (answer.status == 404)
        co_return std::nullopt;
    // Any other non-2xx answer ends the run with a StateError and marks no row, so every row keeps
    // its state.
    if (answer.status < 200 || answer.status > 299) {
        respectRateLimit(answer);
        throw StateError(QStringLiteral("Sinkronisasi pelanggan ditolak server (HTTP %1): %2")
                             .arg(answer.status)
                             .arg(answer.bodyForError()));
    }
    if (const std::optional<QString> refusal = acceptanceRefusal(answer))
        throw StateError(*refusal);
    OutboxStore outbox(m_database);
    // Rows are marked synced only after acceptance; the count returned is the number of rows, for
    // example 3 for a batch of three.
    for (const QString& id : std::as_const(ids)) {
        auto marking = outbox.markSynced(id);
        co_await std::move(marking);
    }
    co_return int(ids.size());
}

// Sends one row and writes its result to the outbox. Returns 1 when the row counts as accepted and
// 0 otherwise.
QCoro::Task<int> SyncService::pushRow(PushRun& run, Row row)
{
    const QPointer<SyncService> self(this);
    const QString id = row.text(QStringLiteral("transaction_id"));
    RowOutcome outcome;
    // Any exception from sending becomes a failed outcome carrying its text, so the row is
    // recorded as failed and the run moves on to the next row.
    try {
        auto sending = sendRow(run, row);
        outcome = co_await std::move(sending);
    } catch (const std::exception& error) {
        outcome = RowOutcome{false, false, errorText(error), std::nullopt};
    } catch (...) {
        outcome = RowOutcome{false, false, QStringLiteral("Unknown error"), std::nullopt};
    }
    requireAlive(self);
    OutboxStore outbox(m_database);
    if (!outcome.synced) {
        auto marking = outbox.markFailed(id, outcome.error);
        co_await std::move(marking);
        co_return 0;
    }
    auto marking = outbox.markSynced(id);
    co_await std::move(marking);
    requireAlive(self);
    // The card fee is marked synced only after its outbox row, and only when the row's payload
    // carried a text id.
    if (outcome.cardFeeId) {
        SalesStore sales = m_database.sales();
        auto feeMarking = sales.markMerchantCardFeeSynced(*outcome.cardFeeId);
        co_await std::move(feeMarking);
    }
    co_return outcome.counted ? 1 : 0;
}

QCoro::Task<SyncService::RowOutcome> SyncService::sendRow(PushRun& run, Row row)
{
    const QPointer<SyncService> self(this);
    const QString id = row.text(QStringLiteral("transaction_id"));
    // The stored method is upper-cased and defaults to POST, and an empty endpoint defaults to the
    // sales endpoint, so a row with neither is sent as a sale POST.
    const QString storedMethod = row.optionalText(QStringLiteral("method")).value_or(QString()).toUpper();
    const QString method = storedMethod.isEmpty() ? QStringLiteral("POST") : storedMethod;
    const QString storedEndpoint = row.optionalText(QStringLiteral("endpoint")).value_or(QString());
    const QString endpoint = storedEndpoint.isEmpty() ? kSalesEndpoint : storedEndpoint;
    const QString payload = row.text(QStringLiteral("payload"));

    // A local refusal fails the row without any request being made.
    if (const std::optional<QString> refusal = localPushRefusal(method, endpoint, payload))
        co_return RowOutcome{false, false, *refusal, std::nullopt};

    const bool voucherRelease = method == QLatin1String("DELETE") && endpoint.startsWith(kVoucherReleasePrefix);
    if (voucherRelease) {
        // The rest of the endpoint after the prefix, percent-decoded:
        // .../voucher-reservations/S%2F1 gives the sale id S/1.
        const QString saleId = QUrl::fromPercentEncoding(endpoint.mid(kVoucherReleasePrefix.size()).toUtf8());
        auto checking = hasLocalVoucherSale(saleId);
        const bool recorded = co_await std::move(checking);
        requireAlive(self);
        // The voucher belongs to a sale recorded here: it must stay reserved.
        if (recorded)
            co_return RowOutcome{true, false, {}, std::nullopt};
    }

    // Only a sale POST has its payload normalized; the key below is computed over the body
    // actually sent.
    QString body =
        endpoint == kSalesEndpoint && method == QLatin1String("POST") ? normalizeSalePayload(payload) : payload;
    QString target = endpoint;
    // For a drawer action the parameters travel in the query, so the body is emptied and the key
    // covers the target together with its query.
    if (const std::optional<QString> drawerTarget = cashDrawerTarget(endpoint, payload)) {
        target = *drawerTarget;
        body.clear();
    }
    // A voucher release gets a fresh random key on every send. Any other row gets a key computed
    // from its id, method, target and body, whose input text is the same on each retry of an
    // unchanged row.
    const QString key =
        voucherRelease
            ? QUuid::createUuid().toString(QUuid::WithoutBraces)
            : stableSyncKey(id + QLatin1Char('\n') + method + QLatin1Char('\n') + target + QLatin1Char('\n') + body);
    // A DELETE is sent without a body, whatever the payload holds.
    const CentralRequest request{method.toUtf8(),
                                 run.base + target,
                                 run.deviceId,
                                 key,
                                 true,
                                 {},
                                 method == QLatin1String("DELETE") ? QByteArray() : body.toUtf8(),
                                 kRowTimeout};

    // The token is captured before sending, so refreshSession is told which token the server
    // turned down.
    const QString sentToken = m_session.accessToken();
    auto sending = sendCentral(*run.network, request);
    HttpAnswer answer = co_await std::move(sending);
    requireAlive(self);
    // A 401 is retried once after a refresh; a second 401 falls through to the non-2xx failure
    // below.
    if (answer.status == 401) {
        auto refreshing = refreshSession(run.base, run.deviceId, sentToken);
        co_await std::move(refreshing);
        requireAlive(self);
        auto resending = sendCentral(*run.network, request);
        answer = co_await std::move(resending);
        requireAlive(self);
    }

    // A 429 stops the whole run through run.stopped and fails this row, so a later push sends it
    // again.
    if (answer.status == 429) {
        respectRateLimit(answer);
        run.stopped = true;
        co_return RowOutcome{false, false, QStringLiteral("HTTP 429: tunggu sebelum mengirim ulang"), std::nullopt};
    }
    // A 409 on a purchase-order create counts as success only when the server already holds a
    // matching order and the local draft was marked sent. Otherwise the row fails below as HTTP
    // 409.
    if (answer.status == 409 && endpoint == kPurchaseOrdersEndpoint) {
        auto checking = purchaseOrderAlreadyReceived(body);
        const bool received = co_await std::move(checking);
        requireAlive(self);
        if (received)
            co_return RowOutcome{true, true, {}, std::nullopt};
    }
    // This is matched on the stored endpoint, not on the target with its query, so any cash-drawer
    // endpoint ending in /open gets this text instead of the raw HTTP error.
    if (answer.status == 409 && endpoint.startsWith(QLatin1String("/api/v1/financial/cash-drawers/")) &&
        endpoint.endsWith(QLatin1String("/open")))
        co_return RowOutcome{false, false,
                             QStringLiteral("Laci tidak dapat dibuka dengan saldo pembukaan lama. Periksa status laci "
                                            "dan saldo terakhir; arsipkan permintaan lama hanya jika tidak berlaku "
                                            "lagi."),
                             std::nullopt};
    if (answer.status < 200 || answer.status > 299)
        co_return RowOutcome{false, false, QStringLiteral("HTTP %1: %2").arg(answer.status).arg(answer.bodyForError()),
                             std::nullopt};
    if (std::optional<QString> refusal = acceptanceRefusal(answer))
        co_return RowOutcome{false, false, std::move(*refusal), std::nullopt};

    std::optional<QString> cardFeeId;
    // For a card-fee row, the payload id, when it is a JSON text, is handed back so pushRow marks
    // that fee synced. Any other id leaves only the outbox row marked.
    if (endpoint == kCardFeesEndpoint) {
        if (const std::optional<Json> fee = objectOrNothing(payload)) {
            const auto feeId = fee->find("id");
            if (feeId != fee->end() && feeId->is_string())
                cardFeeId = fromStdString(feeId->get<std::string>());
        }
    }
    co_return RowOutcome{true, true, {}, cardFeeId};
}

QCoro::Task<QList<Json>> SyncService::purchaseOrders()
{
    auto listing = authenticatedList(kPurchaseOrdersEndpoint);
    co_return co_await std::move(listing);
}

// True only when the payload is a JSON object, the server holds an order with the same id,
// supplier and branch, and the local draft was then marked sent. A failure while marking turns the
// answer to false.
QCoro::Task<bool> SyncService::purchaseOrderAlreadyReceived(QString payload)
{
    const std::optional<Json> order = objectOrNothing(payload);
    if (!order)
        co_return false;
    const QPointer<SyncService> self(this);
    auto checking = serverHoldsPurchaseOrder(*order);
    bool received = co_await std::move(checking);
    if (received && self) {
        try {
            auto marking = markLocalPurchaseOrderDraftSent(jsonTextOrEmpty(jsonMember(*order, "id")));
            co_await std::move(marking);
        } catch (...) {
            received = false;
        }
    }
    co_return received;
}

// True when the sale has a sync status recorded here or still has pending rows.
QCoro::Task<bool> SyncService::hasLocalVoucherSale(QString saleId)
{
    const QPointer<SyncService> self(this);
    SalesStore sales = m_database.sales();
    auto reading = sales.saleSyncStatus(saleId);
    // A non-empty status settles the answer without the second read.
    const bool recorded = !(co_await std::move(reading)).isEmpty();
    if (recorded)
        co_return true;
    requireAlive(self);
    auto pendingReading = sales.pendingSale(saleId);
    const QList<Row> pending = co_await std::move(pendingReading);
    co_return !pending.isEmpty();
}

QCoro::Task<> SyncService::rekeyImportedCustomers()
{
    const QPointer<SyncService> self(this);
    // The device identifier is made once and kept for the life of the installation: the scope of the customer
    // keys this installation gives.
    auto deviceReading = deviceId();
    const QString scopeKey = co_await std::move(deviceReading);
    requireAlive(self);
    MasterDataImport imports = m_database.masterDataImport();
    // The device identifier is the scope key handed to the import store for normalizing imported
    // customer ids.
    auto rekeying = imports.normalizeImportedCustomerIds(scopeKey);
    co_await std::move(rekeying);
}

// Marks the local draft of the given purchase order as sent, through the purchase draft store.
QCoro::Task<> SyncService::markLocalPurchaseOrderDraftSent(QString purchaseOrderId)
{
    PurchaseDraftStore drafts = m_database.purchaseDrafts();
    auto marking = drafts.markLocalPurchaseOrderDraftSent(purchaseOrderId);
    co_await std::move(marking);
}

}  // namespace tessaly
