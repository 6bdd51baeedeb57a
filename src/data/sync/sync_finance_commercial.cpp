/*
 * Wraps the financial, operations, commercial and pricing endpoints of the cloud server. Reads go
 * straight to authenticatedMap or authenticatedList under a fixed prefix. Most writes go straight
 * to authenticatedMap; some pass through writeOrQueue or financialAction, which can store the
 * operation in the outbox when the server is out of reach and answer as pending instead. Whether a
 * write may wait is decided per path and body by the helpers in the anonymous namespace. Report,
 * receipt and expense downloads go through downloadBytes with a size cap, and the report and
 * receipt ones refuse to start without an access token.
 */
#include "data/sync/sync_service.h"

#include "core/app_error.h"
#include "data/database/local_database.h"
#include "data/database/outbox_store.h"
#include "data/sync/capped_download.h"
#include "data/sync/cloud_session.h"
#include "domain/json_reading.h"

#include <QDate>
#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

constexpr auto kFinanceActionTimeout = 15s;
constexpr auto kDownloadTimeout = 30s;

const QString kFinancial = QStringLiteral("/api/v1/financial");
const QString kOperations = QStringLiteral("/api/v1/operations");
const QString kCommercial = QStringLiteral("/api/v1/commercial");
const QString kPricingRulesPath = QStringLiteral("/api/v1/pricing/rules");
const QString kExpenseReceipts = QStringLiteral("/api/v1/financial/expense-receipts");

Json offlineAnswer()
{
    // The answer a caller gets when its write was stored in the outbox rather than sent.
    return Json{{"status", "pending"}, {"offline", true}};
}

bool matchesWhole(const QString& pattern, const QString& text)
{
    // anchoredPattern requires the whole text to match: "/cash-drawers/A1/open" matches, while
    // "/cash-drawers/A1/open/x" and "/cash-drawers/A/1/open" do not, since [^/]+ forbids a slash
    // inside the id.
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

bool hasTextId(const Json& body)
{
    // A blank or missing id counts as absent, e.g. {"id": "  "} gives false.
    return !jsonTextOrEmpty(jsonMember(body, "id")).trimmed().isEmpty();
}

// Finance actions that may wait in the outbox: the default ledger accounts and opening or closing a cash drawer.
bool isQueueableFinancialAction(const QString& path)
{
    return path == QLatin1String("/ledger/accounts/defaults") ||
           matchesWhole(QStringLiteral("/cash-drawers/[^/]+/(open|close)"), path);
}

bool isQueueableCommercialWrite(const QString& path, const Json& body)
{
    // A create may wait only when the body carries its own id. Adjustments need a numeric
    // quantity, consent changes need a boolean granted, and any other path is never queued.
    if (path == QLatin1String("/promotions") || path == QLatin1String("/inventory-batches"))
        return hasTextId(body);
    if (matchesWhole(QStringLiteral("/inventory-batches/[^/]+/adjust"), path))
        return jsonMember(body, "quantity").is_number();
    if (matchesWhole(QStringLiteral("/loyalty/accounts/[^/]+/consent"), path))
        return jsonMember(body, "granted").is_boolean();
    return false;
}

QString languageParameter(const QString& languageCode)
{
    // Only exactly "en" selects English; every other code, including "EN" or an empty string,
    // becomes "id".
    return languageCode == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("id");
}

QString dateParameter(const QDate& date)
{
    // Formats with zero-padded year, month and day, the form used for the startDate and endDate
    // parameters.
    return date.toString(QStringLiteral("yyyy-MM-dd"));
}

// The server's own reason for a refused report, unless it is only the status's standard phrase.
std::optional<QString> reportRefusalReason(const QByteArray& body)
{
    Json answer;
    try {
        answer = parseJson(body);
    } catch (const FormatError&) {
        // A body that is not JSON yields no reason, so the caller falls back to the status code.
        return std::nullopt;
    }
    // The first of these keys holding a non-null value decides the result, and later keys are not
    // consulted even when that value is not a string. Example: {"detail": "Forbidden"} gives
    // nullopt, while {"message": "Range exceeds limit"} gives that text.
    for (const char* key : {"detail", "message", "error"}) {
        const Json& value = jsonMember(answer, key);
        if (value.is_null())
            continue;
        if (!value.is_string())
            return std::nullopt;
        const QString reason = fromStdString(value.get<std::string>()).trimmed();
        static const QStringList standardPhrases{QStringLiteral("bad request"), QStringLiteral("internal server error"),
                                                 QStringLiteral("unauthorized"), QStringLiteral("forbidden")};
        if (reason.isEmpty() || standardPhrases.contains(reason.toLower()))
            return std::nullopt;
        return reason;
    }
    return std::nullopt;
}

}  // namespace

QCoro::Task<Json> SyncService::writeOrQueue(QString path, Json body, QString sensitiveActionToken, OfflineQueueing rule,
                                            QString idempotencyKey)
{
    const QPointer<SyncService> self(this);
    try {
        auto writing = authenticatedMap("POST", path, body, idempotencyKey, sensitiveActionToken);
        co_return co_await std::move(writing);
    } catch (const std::exception& error) {
        // The error is judged by its text. isRetryableOfflineError marks the server as
        // unreachable, and text containing "masuk saat online", the phrase this file's
        // sign-in-required errors use, marks a signed-out user.
        const QString text = errorText(error);
        const bool unreachable = isRetryableOfflineError(text);
        const bool signedOut = text.toLower().contains(QLatin1String("masuk saat online"));
        const bool mayWait = unreachable || (signedOut && rule == OfflineQueueing::WhenUnreachableOrSignedOut);
        // Never always rethrows. WhenUnreachable queues only unreachable failures, and
        // WhenUnreachableOrSignedOut also queues signed-out ones; every other error propagates
        // unchanged.
        if (rule == OfflineQueueing::Never || !mayWait)
            throw;
    }
    // The queueing happens after the catch block because co_await is not allowed inside a handler;
    // the QPointer is re-checked because the service may have gone while the write was suspended.
    requireAlive(self);
    OutboxStore outbox(m_database);
    // The operation is stored under the path with its query removed, with the body unchanged.
    auto queueing = outbox.queueOfflineOperation(withoutQuery(path), body);
    co_await std::move(queueing);
    co_return offlineAnswer();
}

QCoro::Task<Json> SyncService::financialMap(QString path)
{
    auto reading = authenticatedMap("GET", kFinancial + path);
    co_return co_await std::move(reading);
}

QCoro::Task<QList<Json>> SyncService::financialList(QString path)
{
    auto listing = authenticatedList(kFinancial + path);
    co_return co_await std::move(listing);
}

QCoro::Task<bool> SyncService::financialAction(QString path, QueryParameters query)
{
    const QString fullPath = kFinancial + path;
    const bool queueable = isQueueableFinancialAction(path);
    const QPointer<SyncService> self(this);
    bool queue = false;
    try {
        auto targeting = requestTarget();
        const auto [device, base] = co_await std::move(targeting);
        CentralRequest request;
        request.method = "POST";
        request.url = base + withQuery(fullPath, query);
        request.deviceId = device;
        // A fresh key is made on each call, so two calls with the same arguments reach the server
        // as distinct operations.
        request.idempotencyKey = QUuid::createUuid().toString(QUuid::WithoutBraces);
        request.timeout = kFinanceActionTimeout;
        auto sending = sendWithSession(base, device, senderFor(*m_network, request));
        const HttpAnswer answer = co_await std::move(sending);
        requireAlive(self);
        if (answer.status >= 200 && answer.status <= 299)
            co_return true;
        // Only queueable actions answered with a 5xx are queued; a 4xx, or any status for a
        // non-queueable action, becomes an error. The StateError thrown here passes through the
        // catch below and is rethrown unless isRetryableOfflineError accepts it.
        queue = queueable && answer.status >= 500;
        if (!queue)
            throw StateError(QStringLiteral("Operasi keuangan gagal (HTTP %1)").arg(answer.status));
    } catch (const std::exception& error) {
        // Transport-level failures of queueable actions are queued; all others propagate.
        if (!queueable || !isRetryableOfflineError(error))
            throw;
        queue = true;
    }
    requireAlive(self);
    Json parameters = Json::object();
    // The query becomes a JSON object of strings, e.g. {("amount","5000")} gives
    // {"amount":"5000"}; a repeated name keeps only its last value.
    for (const auto& [name, value] : query)
        parameters[toStdString(name)] = toStdString(value);
    OutboxStore outbox(m_database);
    auto queueing = outbox.queueOfflineOperation(fullPath, std::move(parameters));
    co_await std::move(queueing);
    // false tells the caller the action was queued, true that the server accepted it.
    co_return false;
}

QCoro::Task<Json> SyncService::financialWrite(QString path, Json body, QString sensitiveActionToken)
{
    // Only cash transactions that carry their own id and need no sensitive-action token may wait.
    // They wait only when the server is unreachable, not when the user is signed out.
    const bool queueable =
        sensitiveActionToken.isEmpty() && path == QLatin1String("/cash-transactions") && hasTextId(body);
    auto writing = writeOrQueue(kFinancial + path, std::move(body), sensitiveActionToken,
                                queueable ? OfflineQueueing::WhenUnreachable : OfflineQueueing::Never);
    co_return co_await std::move(writing);
}

QCoro::Task<Json> SyncService::operationsMap(QString path)
{
    auto reading = authenticatedMap("GET", kOperations + path);
    co_return co_await std::move(reading);
}

QCoro::Task<QList<Json>> SyncService::operationsList(QString path)
{
    auto listing = authenticatedList(kOperations + path);
    co_return co_await std::move(listing);
}

QCoro::Task<Json> SyncService::operationsWrite(QString path, Json body, QString idempotencyKey,
                                               QString sensitiveActionToken)
{
    auto writing = authenticatedMap("POST", kOperations + path, std::move(body), idempotencyKey, sensitiveActionToken);
    co_return co_await std::move(writing);
}

QCoro::Task<QList<Json>> SyncService::commercialList(QString path)
{
    auto listing = authenticatedList(kCommercial + path);
    co_return co_await std::move(listing);
}

QCoro::Task<Json> SyncService::commercialWrite(QString path, Json body, QString idempotencyKey)
{
    const bool queueable = isQueueableCommercialWrite(path, body);
    auto writing = writeOrQueue(kCommercial + path, std::move(body), {},
                                queueable ? OfflineQueueing::WhenUnreachableOrSignedOut : OfflineQueueing::Never,
                                std::move(idempotencyKey));
    co_return co_await std::move(writing);
}

QCoro::Task<QList<Json>> SyncService::notifications()
{
    // Asks only for notifications not yet acknowledged.
    auto listing = operationsList(QStringLiteral("/notifications?acknowledged=false"));
    co_return co_await std::move(listing);
}

QCoro::Task<Json> SyncService::acknowledgeNotification(QString notificationId)
{
    auto writing = operationsWrite(
        QStringLiteral("/notifications/") + encodedComponent(notificationId) + QStringLiteral("/acknowledge"),
        Json::object());
    co_return co_await std::move(writing);
}

QCoro::Task<Json> SyncService::assignNotification(QString notificationId, QString assignedTo)
{
    // The escalation level is always sent as 0 alongside the new assignee.
    auto writing = operationsWrite(
        QStringLiteral("/notifications/") + encodedComponent(notificationId) + QStringLiteral("/assign"),
        Json{{"assignedTo", toStdString(assignedTo)}, {"escalationLevel", 0}});
    co_return co_await std::move(writing);
}

QCoro::Task<QList<Json>> SyncService::pricingRules()
{
    auto listing = authenticatedList(kPricingRulesPath);
    co_return co_await std::move(listing);
}

QCoro::Task<Json> SyncService::createPricingRule(Json rule, QString sensitiveActionToken)
{
    // A rule may wait when it carries its own id and needs no sensitive-action token; unlike cash
    // transactions, it may also wait while signed out.
    const bool queueable = sensitiveActionToken.isEmpty() && hasTextId(rule);
    auto writing = writeOrQueue(kPricingRulesPath, std::move(rule), sensitiveActionToken,
                                queueable ? OfflineQueueing::WhenUnreachableOrSignedOut : OfflineQueueing::Never);
    co_return co_await std::move(writing);
}

QCoro::Task<Json> SyncService::decidePricingRule(QString ruleId, QString decision, QString note,
                                                 QString sensitiveActionToken)
{
    auto deciding = authenticatedMap(
        "POST", kPricingRulesPath + QLatin1Char('/') + encodedComponent(ruleId) + QStringLiteral("/decision"),
        Json{{"decision", toStdString(decision)}, {"note", toStdString(note)}}, {}, sensitiveActionToken);
    co_return co_await std::move(deciding);
}

QCoro::Task<> SyncService::releasePromotionReservation(QString reservationId, QString reason)
{
    auto releasing = authenticatedMap("POST",
                                      kCommercial + QStringLiteral("/promotions/reservations/") +
                                          encodedComponent(reservationId) + QStringLiteral("/release"),
                                      Json{{"reason", toStdString(reason)}});
    co_await std::move(releasing);
}

QCoro::Task<QByteArray> SyncService::downloadOperationsReport(QString report, QString format, QString branchId,
                                                              ReportFilters filters, QDate startDate, QDate endDate,
                                                              QString language, QString partyId, DownloadWatch* watch)
{
    // Checked before any network work, so a missing token fails at once with a sign-in message.
    if (m_session.accessToken().isEmpty())
        throw StateError(QStringLiteral("Masuk saat online untuk mengunduh laporan"));
    QueryParameters query;
    // Filters with no values are left out, and several values are joined with commas, e.g.
    // ["a","b"] becomes "a,b".
    for (const auto& [name, values] : filters) {
        if (!values.isEmpty())
            query.append({name, values.join(QLatin1Char(','))});
    }
    query.append({QStringLiteral("format"), format});
    query.append({QStringLiteral("startDate"), dateParameter(startDate)});
    query.append({QStringLiteral("endDate"), dateParameter(endDate)});
    query.append({QStringLiteral("language"), languageParameter(language)});
    if (!partyId.isEmpty())
        query.append({QStringLiteral("partyId"), partyId});
    if (!branchId.isEmpty())
        query.append({QStringLiteral("branchId"), branchId});

    // Transport repair lets sendWithSession deal with an expired session, and
    // kMaxReportDownloadBytes caps the body.
    auto downloading =
        downloadBytes(withQuery(kOperations + QStringLiteral("/reports/") + encodedComponent(report), query),
                      kDownloadTimeout, kMaxReportDownloadBytes, SessionRepair::Transport, watch);
    const HttpAnswer answer = co_await std::move(downloading);
    if (answer.status == 200)
        co_return answer.body;
    // A specific server reason is preferred over the bare status code in the error.
    if (const std::optional<QString> reason = reportRefusalReason(answer.body))
        throw StateError(QStringLiteral("Unduh laporan gagal: %1").arg(*reason));
    throw StateError(QStringLiteral("Unduh laporan gagal (HTTP %1)").arg(answer.status));
}

QCoro::Task<QByteArray> SyncService::downloadClosingReceipt(QString closingId, QString language)
{
    if (m_session.accessToken().isEmpty())
        throw StateError(QStringLiteral("Masuk saat online untuk mencetak tutup buku"));
    const QString path =
        withQuery(kOperations + QStringLiteral("/closings/") + encodedComponent(closingId) + QStringLiteral("/receipt"),
                  {{QStringLiteral("language"), languageParameter(language)}});
    // SessionRepair::None sends once, so a 401 surfaces here as an HTTP error rather than
    // triggering a refresh.
    auto downloading = downloadBytes(path, kDownloadTimeout, kMaxFileDownloadBytes, SessionRepair::None);
    const HttpAnswer answer = co_await std::move(downloading);
    if (answer.status != 200)
        throw StateError(QStringLiteral("Struk tutup buku gagal dibuat (HTTP %1)").arg(answer.status));
    co_return answer.body;
}

QCoro::Task<QByteArray> SyncService::downloadSalesReportReceipt(QDate startDate, QDate endDate, QString language)
{
    if (m_session.accessToken().isEmpty())
        throw StateError(QStringLiteral("Masuk saat online untuk mencetak laporan"));
    const QString path = withQuery(kOperations + QStringLiteral("/exports/sales/receipt"),
                                   {{QStringLiteral("startDate"), dateParameter(startDate)},
                                    {QStringLiteral("endDate"), dateParameter(endDate)},
                                    {QStringLiteral("language"), languageParameter(language)}});
    // Uses the same single send and file size cap as the closing receipt.
    auto downloading = downloadBytes(path, kDownloadTimeout, kMaxFileDownloadBytes, SessionRepair::None);
    const HttpAnswer answer = co_await std::move(downloading);
    if (answer.status != 200)
        throw StateError(QStringLiteral("Struk laporan gagal dibuat (HTTP %1)").arg(answer.status));
    co_return answer.body;
}

QCoro::Task<QString> SyncService::uploadExpenseReceipt(QString filePath)
{
    auto uploading = uploadMultipart({}, filePath, kExpenseReceipts);
    const Json answer = co_await std::move(uploading);
    const QString url = jsonTextOrEmpty(jsonMember(answer, "url"));
    // The url must be a string under the expense-receipt prefix followed by '/', so the bare
    // prefix or any other path is refused.
    if (!jsonMember(answer, "url").is_string() || !url.startsWith(kExpenseReceipts + QLatin1Char('/')))
        throw StateError(QStringLiteral("Alamat bukti biaya tidak valid"));
    co_return url;
}

QCoro::Task<QByteArray> SyncService::downloadExpenseReceipt(QString receiptPath)
{
    // Checked before any request. The name must be exactly 36 lowercase hex digits or hyphens with
    // one of four extensions, so an uppercase hex id or a ".jpeg" name is refused.
    if (!matchesWhole(QStringLiteral("/api/v1/financial/expense-receipts/[0-9a-f-]{36}\\.(jpg|png|webp|pdf)"),
                      receiptPath))
        throw StateError(QStringLiteral("Tautan bukti biaya tidak valid"));
    // The pattern check above keeps this path under the expense-receipt prefix before
    // downloadBytes joins it to the server base.
    auto downloading = downloadBytes(receiptPath, kDownloadTimeout, kMaxFileDownloadBytes, SessionRepair::None);
    const HttpAnswer answer = co_await std::move(downloading);
    if (answer.status != 200)
        throw StateError(QStringLiteral("Bukti biaya tidak dapat diunduh (HTTP %1)").arg(answer.status));
    co_return answer.body;
}

}  // namespace tessaly
