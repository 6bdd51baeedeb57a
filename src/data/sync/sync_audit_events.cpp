/*
 * Syncs the audit trail both ways between the local AuditStore and the central server.
 * syncAuditEvents uploads pending local events and, unless uploadOnly is set, then pulls remote
 * ones, and it stores the failure text, empty on success, under last_audit_sync_error. Uploads run
 * in passes over the pending rows; two or more rows first try the bulk endpoint and fall back to
 * one POST per event when bulk answers 400, 404 or 409. Pulls page through events received after a
 * stored position, cache each page, and move the position to the latest received_at seen. A
 * QPointer to the service is checked after every await.
 */
#include "data/sync/sync_service.h"

#include "core/app_error.h"
#include "data/database/audit_store.h"
#include "data/database/settings_store.h"

#include <QNetworkAccessManager>
#include <QRegularExpression>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cmath>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

constexpr int kMaxUploadPasses = 10;
constexpr int kPullPageSize = 500;
constexpr auto kBulkTimeout = 30s;
// The range of dates the calendar code can represent, in milliseconds either side of 1970.
constexpr double kMaxEventEpochMillis = 8.64e15;

const QString kLastReceivedAtKey = QStringLiteral("last_audit_received_at");
const QString kLastErrorKey = QStringLiteral("last_audit_sync_error");

// Non-finite values and values beyond the range give nothing; fractions are cut toward zero, so
// 1500.9 ms becomes 1500 ms, stored as 1500000 µs.
std::optional<Timestamp> eventTimeFromEpochMillis(double millis)
{
    if (!std::isfinite(millis) || std::abs(millis) > kMaxEventEpochMillis)
        return std::nullopt;
    return timestampFromEpochMicros(qint64(std::trunc(millis)) * 1000);
}

// occurred_at is parsed and written back as UTC ISO text; the terminal id is the device id passed
// in, not a column of the row.
Json eventBody(const Row& row, const QString& eventId, const QString& terminalId)
{
    const Timestamp occurredAt = parseIso(row.text(QStringLiteral("occurred_at")));
    Json event = Json::object();
    event["id"] = toStdString(eventId);
    event["occurredAt"] = toStdString(toIsoUtc(occurredAt));
    event["actorId"] = toStdString(row.text(QStringLiteral("actor_id")));
    event["branchId"] = toStdString(row.text(QStringLiteral("branch_id")));
    event["terminalId"] = toStdString(terminalId);
    event["action"] = toStdString(row.text(QStringLiteral("action")));
    event["entityType"] = toStdString(row.text(QStringLiteral("entity_type")));
    event["entityId"] = toStdString(row.text(QStringLiteral("entity_id")));
    event["description"] = toStdString(row.text(QStringLiteral("description")));
    event["beforeValue"] = toStdString(row.text(QStringLiteral("before_value")));
    event["afterValue"] = toStdString(row.text(QStringLiteral("after_value")));
    event["reason"] = toStdString(row.text(QStringLiteral("reason")));
    return event;
}

}  // namespace

struct SyncService::AuditUpload {
    qint64 rowId = 0;
    QString eventId;
    Json body;
};

QCoro::Task<Json> SyncService::auditContext(QString auditId)
{
    return authenticatedMap("GET",
                            QStringLiteral("/api/v1/audit/") + encodedComponent(auditId) + QStringLiteral("/context"));
}

QCoro::Task<> SyncService::syncAuditEvents(bool uploadOnly)
{
    const QPointer<SyncService> self(this);
    std::exception_ptr failure;
    QString failureText;
    try {
        auto uploading = uploadAuditEvents();
        co_await std::move(uploading);
        requireAlive(self);
        if (!uploadOnly) {
            auto pulling = pullAuditEvents();
            co_await std::move(pulling);
            requireAlive(self);
        }
    } catch (const std::exception& error) {
        failure = std::current_exception();
        failureText = errorText(error);
    }
    if (!self)
        std::rethrow_exception(failure);
    // The text is saved even when empty, so a successful run clears an earlier error.
    SettingsStore settings(m_database);
    auto saving = settings.saveSetting(kLastErrorKey, failureText);
    co_await std::move(saving);
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<> SyncService::uploadAuditEvents()
{
    const QPointer<SyncService> self(this);
    auto deviceReading = deviceId();
    const QString terminalId = co_await std::move(deviceReading);
    requireAlive(self);
    AuditStore audit(m_database);
    // At most ten passes; each pass reads the pending events afresh, so rows marked synced or
    // rejected drop out, and an empty read ends the passes early.
    for (int pass = 0; pass < kMaxUploadPasses; ++pass) {
        auto reading = audit.pendingAuditEvents();
        const QList<Row> rows = co_await std::move(reading);
        requireAlive(self);
        if (rows.isEmpty())
            break;
        QList<AuditUpload> events;
        for (const Row& row : rows) {
            const qint64 rowId = row.integer(QStringLiteral("id"));
            // The remote id is ensured per row, so a row uploaded again carries the same event id.
            auto ensuring = audit.ensureAuditRemoteId(rowId);
            const QString eventId = co_await std::move(ensuring);
            requireAlive(self);
            events.append(AuditUpload{rowId, eventId, eventBody(row, eventId, terminalId)});
        }
        bool inBulk = false;
        // A single event skips the bulk call and goes straight to the one-by-one upload.
        if (events.size() >= 2) {
            auto addressReading = apiBaseUrl();
            const QString base = co_await std::move(addressReading);
            requireAlive(self);
            auto bulk = uploadAuditBulk(base, terminalId, events);
            inBulk = co_await std::move(bulk);
            requireAlive(self);
        }
        if (!inBulk) {
            auto singly = uploadAuditSingly(events);
            co_await std::move(singly);
            requireAlive(self);
        }
    }
}

QCoro::Task<bool> SyncService::uploadAuditBulk(QString base, QString deviceId, QList<AuditUpload> events)
{
    const QPointer<SyncService> self(this);
    Json array = Json::array();
    for (const AuditUpload& event : std::as_const(events))
        array.push_back(event.body);
    const QString body = toJsonText(array);
    // The same events in the same order always carry the same key, so a repeated bulk is harmless.
    const QString key = stableSyncKey(QStringLiteral("BULK-AUDIT\n") + body);
    const CentralRequest request{
        "POST", base + QStringLiteral("/api/v1/audit/bulk"), deviceId, key, true, {}, body.toUtf8(), kBulkTimeout};
    auto sending = sendWithSession(base, deviceId, senderFor(*m_network, request));
    const HttpAnswer answer = co_await std::move(sending);
    requireAlive(self);

    // On success each event is marked synced in turn; a destroyed service stops the marking part
    // way.
    if (answer.status >= 200 && answer.status <= 299) {
        AuditStore audit(m_database);
        for (const AuditUpload& event : std::as_const(events)) {
            auto marking = audit.markAuditEventSynced(event.rowId, event.eventId);
            co_await std::move(marking);
            requireAlive(self);
        }
        co_return true;
    }
    // These statuses make the caller upload one by one, so a single bad event cannot hold back the
    // rest of the batch.
    if (answer.status == 400 || answer.status == 404 || answer.status == 409)
        co_return false;
    // Any other status goes through respectRateLimit and then ends the sync with a StateError.
    respectRateLimit(answer);
    throw StateError(QStringLiteral("Sinkronisasi audit ditolak server (HTTP %1): %2")
                         .arg(answer.status)
                         .arg(answer.bodyForError()));
}

QCoro::Task<> SyncService::uploadAuditSingly(QList<AuditUpload> events)
{
    const QPointer<SyncService> self(this);
    AuditStore audit(m_database);
    for (const AuditUpload& event : std::as_const(events)) {
        std::optional<QString> refusal;
        try {
            auto sending = authenticatedMap("POST", QStringLiteral("/api/v1/audit"), event.body, event.eventId);
            co_await std::move(sending);
        } catch (const StateError& error) {
            const QString text = errorText(error);
            // The status is found in the error's text: a 400 or 409 rejects this event locally and
            // moves on to the next, any other error ends the whole upload.
            if (!text.contains(QLatin1String("HTTP 400")) && !text.contains(QLatin1String("HTTP 409")))
                throw;
            refusal = text;
        }
        requireAlive(self);
        auto marking = refusal ? audit.rejectAuditEvent(event.rowId, *refusal)
                               : audit.markAuditEventSynced(event.rowId, event.eventId);
        co_await std::move(marking);
        requireAlive(self);
    }
}

QCoro::Task<> SyncService::pullAuditEvents()
{
    const QPointer<SyncService> self(this);
    SettingsStore settings(m_database);
    auto positionReading = settings.setting(kLastReceivedAtKey);
    const std::optional<QString> storedText = co_await std::move(positionReading);
    requireAlive(self);
    // A stored position that does not parse counts as none, so the pull starts from the epoch.
    std::optional<Timestamp> latest = storedText ? tryParseIso(*storedText, ZonelessAs::Utc) : std::nullopt;
    // An event received exactly at the stored time is asked for again; the store ignores what it holds.
    const Timestamp start = latest.value_or(timestampFromEpochMicros(0)) - std::chrono::microseconds(1);
    // Percent-encoded because the ISO text holds ":" and may hold "+", which must not be read as
    // query syntax.
    const QString receivedAfter = QString::fromLatin1(QUrl::toPercentEncoding(toIsoUtc(start)));

    AuditStore audit(m_database);
    int offset = 0;
    for (;;) {
        // Concatenated: the encoded start contains "%3A", which arg() would take for a placeholder.
        const QString path = QStringLiteral("/api/v1/audit?receivedAfter=") + receivedAfter +
                             QStringLiteral("&offset=") + QString::number(offset) + QStringLiteral("&limit=") +
                             QString::number(kPullPageSize);
        std::optional<QList<Json>> page;
        try {
            auto fetching = authenticatedList(path);
            page = co_await std::move(fetching);
        } catch (const StateError& error) {
            // Not allowed to read the central trail: keep what is stored and the position as it is.
            if (!error.message().contains(QLatin1String("HTTP 403")))
                throw;
        }
        requireAlive(self);
        // A 403 leaves page empty: return without caching anything or moving the position.
        if (!page)
            co_return;

        Json events = Json::array();
        for (const Json& event : std::as_const(*page))
            events.push_back(event);
        auto caching = audit.cacheRemoteAuditEvents(events);
        co_await std::move(caching);
        requireAlive(self);
        for (const Json& event : std::as_const(*page)) {
            const auto receivedAt = event.find("received_at");
            // A missing received_at is passed as null and so moves nothing.
            const std::optional<Timestamp> instant =
                parseRemoteAuditReceivedAt(receivedAt == event.end() ? Json() : *receivedAt);
            // The position only moves forward; an event older than the stored time never moves it
            // back.
            if (instant && (!latest || *instant > *latest))
                latest = instant;
        }
        // A page shorter than 500 is the last: 500 events followed by 120 means two requests, at
        // offsets 0 and 500.
        if (page->size() < kPullPageSize)
            break;
        offset += int(page->size());
    }
    // Saved only after every page is cached, so a failure part way leaves the old position and the
    // same pages are fetched again.
    if (latest) {
        auto saving = settings.saveSetting(kLastReceivedAtKey, toIsoUtc(*latest));
        co_await std::move(saving);
    }
}

// Accepts epoch milliseconds as a JSON number or as whole-number text, else ISO text. A trailing
// lower-case "z" is upper-cased and text with no zone suffix gets "Z", so zoneless text is read as
// UTC; suffixes like "+07:00" or "+0700" are kept as they are.
std::optional<Timestamp> SyncService::parseRemoteAuditReceivedAt(const Json& value)
{
    if (value.is_number_integer())
        return eventTimeFromEpochMillis(double(value.get<qint64>()));
    if (value.is_number())
        return eventTimeFromEpochMillis(value.get<double>());
    QString text;
    if (value.is_string())
        text = fromStdString(value.get<std::string>());
    else if (!value.is_null())
        text = toJsonText(value);
    text = text.trimmed();
    if (text.isEmpty())
        return std::nullopt;
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?\\d+$"));
    if (wholeNumber.match(text).hasMatch()) {
        bool ok = false;
        const qint64 millis = text.toLongLong(&ok);
        // toLongLong fails on a digit string too large for 64 bits, which then gives nothing.
        return ok ? eventTimeFromEpochMillis(double(millis)) : std::nullopt;
    }
    static const QRegularExpression zoned(QStringLiteral("(Z|[+-]\\d{2}:?\\d{2})$"),
                                          QRegularExpression::CaseInsensitiveOption);
    if (text.endsWith(QLatin1Char('z')))
        text.back() = QLatin1Char('Z');
    else if (!zoned.match(text).hasMatch())
        text += QLatin1Char('Z');
    return tryParseIso(text, ZonelessAs::Utc);
}

}  // namespace tessaly
