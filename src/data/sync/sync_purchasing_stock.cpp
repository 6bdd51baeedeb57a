/*
 * Calls the central server for purchasing and stock work: purchase orders and their steps, secure
 * signature assets, recommendations, approval rules, stock transfers, inventory variances and
 * stock reconciliations. Most purchase-order calls go through authenticatedMap or
 * authenticatedList, with paths built by orderPath. The stock calls go through sendStockRequest,
 * which resolves the linked target itself and sends with the service-wide network client.
 * directStockList turns a GET answer into a list of JSON objects, and stockTransferRequest adds a
 * session check and an idempotency key to transfer writes. serverHoldsPurchaseOrder lets an order
 * create, and the outbox's 409 handling, treat an order already on the server as sent.
 */
#include "data/sync/sync_service.h"

#include "core/app_error.h"
#include "data/sync/capped_download.h"
#include "data/sync/cloud_session.h"
#include "domain/json_reading.h"

#include <QNetworkAccessManager>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

constexpr auto kStockRequestTimeout = 10s;
constexpr auto kSecureAssetTimeout = 20s;
// The longest key transferKey returns; longer keys are cut to this many characters.
constexpr qsizetype kMaxTransferKeyLength = 180;

const QString kPurchaseOrders = QStringLiteral("/api/v1/purchasing/purchase-orders");
const QString kSecureAssets = QStringLiteral("/api/v1/purchasing/secure-assets");
const QString kStockTransfers = QStringLiteral("/api/v1/admin/stock-transfers");
const QString kInventoryVariances = QStringLiteral("/api/v1/admin/inventory-variances");

// The id is percent-encoded as one segment: orderPath("PO 1", "submit") gives
// /api/v1/purchasing/purchase-orders/PO%201/submit.
QString orderPath(const QString& orderId, const QString& action)
{
    return kPurchaseOrders + QLatin1Char('/') + encodedComponent(orderId) + QLatin1Char('/') + action;
}

// A value read as a number from its text form; nothing when it does not read as a finite number.
std::optional<double> numberFromText(const Json& value)
{
    bool readable = false;
    // Surrounding spaces are trimmed, so " 12.5 " reads as 12.5. Text that is not a number, or
    // that gives a value that is not finite, gives nothing.
    const double number = jsonText(value).trimmed().toDouble(&readable);
    return readable && std::isfinite(number) ? std::optional(number) : std::nullopt;
}

double amountOrZero(const Json& object, const char* key)
{
    // A missing or unreadable amount counts as 0.
    return numberFromText(jsonMember(object, key)).value_or(0);
}

// The lines at their cost, less the discount, plus tax, shipping and other costs.
double purchaseOrderValue(const Json& order)
{
    // Example: lines of 2 × 50 and 3 × 10 give 130; with a discount of 10, tax of 12 and shipping
    // of 5 the value is 137. Items that are not objects, and an items member that is not an array,
    // add nothing.
    double value = 0;
    const Json& items = jsonMember(order, "items");
    if (items.is_array()) {
        for (const Json& item : items) {
            if (item.is_object())
                value += amountOrZero(item, "quantity") * amountOrZero(item, "unitCost");
        }
    }
    return value - amountOrZero(order, "discount") + amountOrZero(order, "tax") + amountOrZero(order, "shippingCost") +
           amountOrZero(order, "otherCost");
}

void checkApprovalLimit(const Json& order)
{
    const std::optional<double> limit = numberFromText(jsonMember(order, "approvalLimit"));
    // A missing, unreadable or negative limit skips the check. The value must exceed the limit
    // strictly, so 137 against a limit of 137 passes.
    if (limit && *limit >= 0 && purchaseOrderValue(order) > *limit)
        throw StateError(
            QStringLiteral("Nilai PO melebihi batas kewenangan penandatangan. Kosongkan batas persetujuan draf jika "
                           "memang tidak berlaku."));
}

QList<Json> objectsOfArray(const Json& array)
{
    // Elements that are not objects are dropped, so [1, {"a":1}] gives one object.
    QList<Json> objects;
    for (const Json& element : array) {
        if (element.is_object())
            objects.append(element);
    }
    return objects;
}

}  // namespace

// Matches the server's snake_case id, supplier_id and branch_id against the local camelCase id,
// supplierId and branchId; all three must agree.
QCoro::Task<bool> SyncService::serverHoldsPurchaseOrder(Json order)
{
    const QString id = jsonTextOrEmpty(jsonMember(order, "id"));
    // An order without an id gives false before any request; any failure while listing also gives
    // false.
    if (id.isEmpty())
        co_return false;
    bool held = false;
    try {
        auto listing = purchaseOrders();
        const QList<Json> serverOrders = co_await std::move(listing);
        for (const Json& serverOrder : serverOrders) {
            if (jsonText(jsonMember(serverOrder, "id")) == id &&
                jsonText(jsonMember(serverOrder, "supplier_id")) == jsonText(jsonMember(order, "supplierId")) &&
                jsonText(jsonMember(serverOrder, "branch_id")) == jsonText(jsonMember(order, "branchId"))) {
                held = true;
                break;
            }
        }
    } catch (...) {
        held = false;
    }
    co_return held;
}

QCoro::Task<> SyncService::createPurchaseOrder(Json order)
{
    // The approval limit is checked before any request, so an order over its limit never reaches
    // the server.
    checkApprovalLimit(order);
    const QPointer<SyncService> self(this);
    std::exception_ptr lostAnswer;
    try {
        auto creating = authenticatedMap("POST", kPurchaseOrders, order);
        co_await std::move(creating);
        co_return;
    } catch (const StateError&) {
        // The server refused, or there is no session: nothing was created.
        throw;
    } catch (...) {
        // Any other failure, such as a lost answer, leaves it unknown whether the order was
        // created; the failure is kept so it can be rethrown.
        lostAnswer = std::current_exception();
    }
    requireAlive(self);
    // If the server now holds a matching order, the create counts as done; otherwise the first
    // failure is rethrown.
    auto checking = serverHoldsPurchaseOrder(order);
    if (co_await std::move(checking))
        co_return;
    std::rethrow_exception(lostAnswer);
}

QCoro::Task<QList<Json>> SyncService::purchaseOrderItems(QString orderId)
{
    auto listing = authenticatedList(orderPath(orderId, QStringLiteral("items")));
    co_return co_await std::move(listing);
}

QCoro::Task<> SyncService::submitPurchaseOrder(QString orderId)
{
    auto submitting = authenticatedMap("POST", orderPath(orderId, QStringLiteral("submit")));
    co_await std::move(submitting);
}

QCoro::Task<> SyncService::approvePurchaseOrder(QString orderId, qint64 expectedSequenceNo)
{
    // The expected sequence number travels as a query parameter, not in the body.
    auto approving = authenticatedMap(
        "POST", withQuery(orderPath(orderId, QStringLiteral("approve")),
                          {{QStringLiteral("expectedSequenceNo"), QString::number(expectedSequenceNo)}}));
    co_await std::move(approving);
}

QCoro::Task<> SyncService::sendPurchaseOrder(QString orderId)
{
    auto sending = authenticatedMap("POST", orderPath(orderId, QStringLiteral("send")));
    co_await std::move(sending);
}

QCoro::Task<> SyncService::receivePurchaseOrder(QString orderId, Json receipt)
{
    auto receiving = authenticatedMap("POST", orderPath(orderId, QStringLiteral("receive")), std::move(receipt));
    co_await std::move(receiving);
}

// Sends the reason and request id as the body and returns the server's JSON answer.
QCoro::Task<Json> SyncService::revisePurchaseOrder(QString orderId, QString reason, QString requestId)
{
    auto revising = authenticatedMap("POST", orderPath(orderId, QStringLiteral("revision")),
                                     Json{{"reason", toStdString(reason)}, {"requestId", toStdString(requestId)}});
    co_return co_await std::move(revising);
}

QCoro::Task<Json> SyncService::purchaseOrderMatching(QString orderId)
{
    auto reading = authenticatedMap("GET", orderPath(orderId, QStringLiteral("matching")));
    co_return co_await std::move(reading);
}

QCoro::Task<Json> SyncService::createSupplierApprovalLink(QString orderId)
{
    auto creating =
        authenticatedMap("POST", orderPath(orderId, QStringLiteral("supplier-link")), Json{{"validHours", 72}});
    co_return co_await std::move(creating);
}

QCoro::Task<> SyncService::updatePurchaseOrderSignatories(QString orderId, Json signatories)
{
    auto updating = authenticatedMap("PUT", orderPath(orderId, QStringLiteral("signatories")), std::move(signatories));
    co_await std::move(updating);
}

QCoro::Task<> SyncService::assignPurchaseSecureAssets(QString orderId, std::optional<QString> approvedSignatureAssetId,
                                                      std::optional<QString> companyStampAssetId)
{
    // An absent asset id is sent as JSON null rather than left out, so both members are always in
    // the body.
    const auto assetOrNull = [](const std::optional<QString>& id) { return id ? Json(toStdString(*id)) : Json(); };
    auto assigning = authenticatedMap("PUT", orderPath(orderId, QStringLiteral("secure-assets")),
                                      Json{{"approvedSignatureAssetId", assetOrNull(approvedSignatureAssetId)},
                                           {"companyStampAssetId", assetOrNull(companyStampAssetId)}});
    co_await std::move(assigning);
}

QCoro::Task<QList<Json>> SyncService::purchaseSecureAssets()
{
    auto listing = authenticatedList(kSecureAssets);
    co_return co_await std::move(listing);
}

QCoro::Task<Json> SyncService::uploadPurchaseSecureAsset(QString kind, QString filePath)
{
    // The kind is upper-cased into the path without encoding, so signature goes to
    // .../secure-assets/SIGNATURE. A null answer becomes an empty object.
    auto uploading = uploadMultipart({}, filePath, kSecureAssets + QLatin1Char('/') + kind.toUpper());
    const Json answer = co_await std::move(uploading);
    co_return answer.is_null() ? Json::object() : answer;
}

QCoro::Task<std::optional<QByteArray>> SyncService::purchaseSecureAssetBytes(QString assetId)
{
    // An empty id, or the text null, names no asset, and no request is sent.
    if (assetId.isEmpty() || assetId == QLatin1String("null"))
        co_return std::nullopt;
    // The download is capped at kMaxFileDownloadBytes and may repair the session once; any status
    // but 200 throws.
    auto downloading = downloadBytes(kSecureAssets + QLatin1Char('/') + encodedComponent(assetId), kSecureAssetTimeout,
                                     kMaxFileDownloadBytes, SessionRepair::Once);
    const HttpAnswer answer = co_await std::move(downloading);
    if (answer.status != 200)
        throw StateError(QStringLiteral("Gambar tanda tangan tidak dapat dibuka (HTTP %1)").arg(answer.status));
    co_return answer.body;
}

QCoro::Task<QList<Json>> SyncService::purchaseRecommendations(QString branchId)
{
    // Fixed planning windows: 30 days of sales, 7 days of lead time and 3 days of safety stock.
    auto listing = authenticatedList(withQuery(QStringLiteral("/api/v1/purchasing/recommendations"),
                                               {{QStringLiteral("branchId"), branchId},
                                                {QStringLiteral("salesDays"), QStringLiteral("30")},
                                                {QStringLiteral("leadTimeDays"), QStringLiteral("7")},
                                                {QStringLiteral("safetyDays"), QStringLiteral("3")}}));
    co_return co_await std::move(listing);
}

QCoro::Task<QList<Json>> SyncService::purchaseApprovalRules()
{
    auto listing = authenticatedList(QStringLiteral("/api/v1/purchasing/approval-rules"));
    co_return co_await std::move(listing);
}

QCoro::Task<> SyncService::savePurchaseApprovalRule(Json rule, QString sensitiveActionToken)
{
    // The sensitive-action token is passed through to authenticatedMap together with the rule.
    auto saving = authenticatedMap("POST", QStringLiteral("/api/v1/purchasing/approval-rules"), std::move(rule), {},
                                   sensitiveActionToken);
    co_await std::move(saving);
}

QCoro::Task<HttpAnswer> SyncService::sendStockRequest(QByteArray method, QString path, std::optional<Json> body,
                                                      std::optional<QString> idempotencyKey)
{
    // Resolves the linked device and base address on every call, then sends directly with
    // sendCentral; this method makes no 401 retry.
    auto targeting = requestTarget();
    const auto [device, base] = co_await std::move(targeting);
    CentralRequest request;
    request.method = std::move(method);
    request.url = base + path;
    request.deviceId = device;
    request.idempotencyKey = std::move(idempotencyKey);
    // The request is marked JSON only when a body is given. A GET from directStockList carries no
    // body and no idempotency key.
    request.json = body.has_value();
    request.body = body ? toJsonBytes(*body) : QByteArray();
    request.timeout = kStockRequestTimeout;
    auto sending = sendCentral(*m_network, request);
    co_return co_await std::move(sending);
}

QCoro::Task<QList<Json>> SyncService::directStockList(QString path, QString formatText, QString refusalText)
{
    auto sending = sendStockRequest("GET", path, std::nullopt, std::nullopt);
    const HttpAnswer answer = co_await std::move(sending);
    // Any status but 200 throws refusalText with the status in place of %1. A body that does not
    // parse, or is not an array, throws formatText.
    if (answer.status != 200)
        throw StateError(refusalText.arg(answer.status));
    Json decoded;
    try {
        decoded = parseJson(answer.body);
    } catch (const FormatError&) {
        throw StateError(formatText);
    }
    if (!decoded.is_array())
        throw StateError(formatText);
    co_return objectsOfArray(decoded);
}

QCoro::Task<QList<Json>> SyncService::stockTransfers(QString branchId)
{
    auto listing = directStockList(withQuery(kStockTransfers, {{QStringLiteral("branchId"), branchId}}),
                                   QStringLiteral("Format transfer server tidak valid"),
                                   QStringLiteral("Server menolak riwayat transfer (HTTP %1)"));
    co_return co_await std::move(listing);
}

QString SyncService::transferKey(const QString& path, const Json& body)
{
    const QString id = jsonTextOrEmpty(jsonMember(body, "id"));
    // Without an id the key is a new random UUID on each call, as for updateStockTransfer with its
    // empty body.
    if (id.isEmpty())
        return QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Otherwise the key is transfer- followed by unpadded base64url of path:id, so the same path
    // and id always give the same key before the cut to 180 characters.
    const QByteArray encoded = (path + QLatin1Char(':') + id)
                                   .toUtf8()
                                   .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
    const QString key = QStringLiteral("transfer-") + QString::fromLatin1(encoded);
    return key.left(kMaxTransferKeyLength);
}

QCoro::Task<> SyncService::stockTransferRequest(QString path, Json body, std::optional<QString> idempotencyKey)
{
    // Transfer writes need a signed-in session; this check comes before the target is resolved.
    if (m_session.accessToken().isEmpty())
        throw StateError(QStringLiteral("Masuk saat online untuk mengelola transfer stok"));
    // A key given by the caller is used in place of the derived one.
    const QString key = idempotencyKey ? *idempotencyKey : transferKey(path, body);
    auto sending = sendStockRequest("POST", path, std::move(body), key);
    const HttpAnswer answer = co_await std::move(sending);
    // Any non-2xx answer throws with the status; the answer's body is not read.
    if (answer.status < 200 || answer.status > 299)
        throw StateError(QStringLiteral("Server menolak transfer stok (HTTP %1)").arg(answer.status));
}

QCoro::Task<> SyncService::submitStockTransfer(Json transfer, std::optional<QString> idempotencyKey)
{
    auto submitting = stockTransferRequest(kStockTransfers, std::move(transfer), std::move(idempotencyKey));
    co_await std::move(submitting);
}

QCoro::Task<> SyncService::updateStockTransfer(QString transferId, QString action)
{
    // Sends an empty JSON object, which has no id, so transferKey gives a random key.
    auto updating = updateStockTransfer(std::move(transferId), std::move(action), Json::object());
    co_await std::move(updating);
}

QCoro::Task<> SyncService::updateStockTransfer(QString transferId, QString action, Json body,
                                               std::optional<QString> idempotencyKey)
{
    // The transfer id is encoded as a path segment; the action is appended as given.
    auto updating = stockTransferRequest(
        kStockTransfers + QLatin1Char('/') + encodedComponent(transferId) + QLatin1Char('/') + action, std::move(body),
        std::move(idempotencyKey));
    co_await std::move(updating);
}

QCoro::Task<QList<Json>> SyncService::inventoryVariances(QString branchId)
{
    // Only open variances for the branch are listed.
    auto listing = directStockList(withQuery(kInventoryVariances, {{QStringLiteral("status"), QStringLiteral("OPEN")},
                                                                   {QStringLiteral("branchId"), branchId}}),
                                   QStringLiteral("Format selisih stok tidak valid"),
                                   QStringLiteral("Server menolak daftar selisih stok (HTTP %1)"));
    co_return co_await std::move(listing);
}

QCoro::Task<> SyncService::resolveInventoryVariance(QString varianceId, QString note)
{
    // Resolving a variance changes stock: like the transfers, it needs a signed-in session.
    if (m_session.accessToken().isEmpty())
        throw StateError(QStringLiteral("Masuk saat online untuk membuka data pusat"));
    const Json body{{"note", toStdString(note)}};
    // The key text joins the variance id and the JSON body, so resolving the same variance with
    // the same note gives the same key text on each attempt.
    const QString key =
        stableSyncKey(QStringLiteral("variance-resolve-") + varianceId + QLatin1Char('\n') + toJsonText(body));
    auto sending = sendStockRequest(
        "POST", kInventoryVariances + QLatin1Char('/') + encodedComponent(varianceId) + QStringLiteral("/resolve"),
        body, key);
    const HttpAnswer answer = co_await std::move(sending);
    if (answer.status < 200 || answer.status > 299)
        throw StateError(QStringLiteral("Server menolak penyelesaian selisih (HTTP %1)").arg(answer.status));
}

QCoro::Task<QList<Json>> SyncService::stockReconciliations(QString branchId)
{
    // Lists the branch's stock reconciliations, with their own error texts for a refused answer
    // and for an unreadable format.
    auto listing = directStockList(
        withQuery(QStringLiteral("/api/v1/operations/stock-reconciliations"), {{QStringLiteral("branchId"), branchId}}),
        QStringLiteral("Format stok opname tidak valid"),
        QStringLiteral("Server menolak daftar stok opname (HTTP %1)"));
    co_return co_await std::move(listing);
}

}  // namespace tessaly
