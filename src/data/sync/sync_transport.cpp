/*
 * Carries the sync service's requests to the central server. Each call reads the device id and
 * server address from local settings, builds headers from the cloud session, and sends through one
 * network manager owned by the service. Requests go out through a Sender that rebuilds its headers
 * on every call, so sendWithSession can refresh the session after a 401 and send again with the
 * new token. Answers are decoded into JSON objects or lists, lists off the window's thread, and
 * refusals become StateErrors whose text later calls test by prefix or by "HTTP nnn".
 */
#include "data/sync/sync_service.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/clock.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

// Map and list calls may take 15 seconds per send, but the health probe only 5, so a dead server
// is reported quickly.
constexpr auto kMapAndListTimeout = 15s;
constexpr auto kHealthTimeout = 5s;
// Used when a 429 carries no whole-number Retry-After; any value is then kept between 1 and 120
// seconds.
constexpr qint64 kDefaultRetryAfterSeconds = 60;
constexpr qint64 kMaxRetryAfterSeconds = 120;

// A request to this path goes through authorizeWithProbe, because mapCall reads a 401 from it as a
// refused code rather than only a lost session.
const QString kMfaAuthorizePath = QStringLiteral("/api/v1/security/mfa/authorize");

// The JSON of an answer's body, or a StateError with the caller's text when the body is no JSON it can read.
Json decodedAnswer(const QByteArray& body, const QString& unreadable)
{
    // Only FormatError is translated; any other exception from parsing passes through unchanged.
    try {
        return parseJson(body);
    } catch (const FormatError&) {
        throw StateError(unreadable);
    }
}

}  // namespace

// The network manager is created without a parent and owned through the unique pointer, so it
// lives exactly as long as the service.
SyncService::SyncService(LocalDatabase& database, CloudSession& session, DeviceIdSource deviceId, Clock& clock,
                         QObject* parent)
    : QObject(parent),
      m_database(database),
      m_session(session),
      m_deviceId(std::move(deviceId)),
      m_clock(clock),
      m_network(std::make_unique<QNetworkAccessManager>())
{
}

SyncService::~SyncService() = default;

// Called after every await: the service can be destroyed while a coroutine is suspended, and this
// turns that case into a StateError instead of a use of freed members.
void SyncService::requireAlive(const QPointer<SyncService>& self)
{
    if (!self)
        throw StateError(QStringLiteral("Layanan sinkronisasi sudah ditutup"));
}

QCoro::Task<QString> SyncService::apiBaseUrl()
{
    SettingsStore settings(m_database);
    auto reading = settings.serverUrl();
    co_return co_await std::move(reading);
}

// Without a device id source the id is an empty string, which callers pass on unchanged.
QCoro::Task<QString> SyncService::deviceId()
{
    if (!m_deviceId)
        co_return QString();
    auto reading = m_deviceId();
    co_return co_await std::move(reading);
}

// The device id is read before the address, and the service is checked after each read because
// either read can suspend.
QCoro::Task<SyncService::LinkedServer> SyncService::requestTarget()
{
    const QPointer<SyncService> self(this);
    auto deviceReading = deviceId();
    QString device = co_await std::move(deviceReading);
    requireAlive(self);
    auto addressReading = apiBaseUrl();
    QString base = co_await std::move(addressReading);
    requireAlive(self);
    co_return LinkedServer{std::move(device), std::move(base)};
}

HttpHeaders SyncService::cloudHeaders(const QString& deviceId, const std::optional<QString>& idempotencyKey, bool json,
                                      const QString& sensitiveActionToken) const
{
    // The session supplies the base headers, including its current access token, so headers built
    // after a refresh carry the new token.
    HttpHeaders headers = m_session.headers(deviceId, idempotencyKey, json);
    if (idempotencyKey)
        headers.emplaceBack("X-Idempotency-Key", idempotencyKey->toUtf8());
    // An empty token means no sensitive action, and the header is left out.
    if (!sensitiveActionToken.isEmpty())
        headers.emplaceBack("X-Sensitive-Action-Token", sensitiveActionToken.toUtf8());
    return headers;
}

// The same text gives the same key on every device and run: SHA-256 gives 32 bytes, which become
// 43 characters in unpadded URL-safe Base64, so each key is 48 characters starting with "sync-".
QString SyncService::stableSyncKey(const QString& text)
{
    const QByteArray digest = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("sync-") +
           QString::fromLatin1(digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QCoro::Task<HttpAnswer> SyncService::sendCentral(QNetworkAccessManager& network, CentralRequest request)
{
    // Headers are built at sending time, not when the request is described, which is what lets a
    // resend pick up a refreshed token.
    HttpRequest http{request.method, QUrl(request.url),
                     cloudHeaders(request.deviceId, request.idempotencyKey, request.json, request.sensitiveActionToken),
                     request.body};
    auto sending = sendHttp(network, m_clock, std::move(http), request.timeout);
    co_return co_await std::move(sending);
}

SyncService::Sender SyncService::senderFor(QNetworkAccessManager& network, CentralRequest request)
{
    // The request is copied into the sender, but the manager and this service are captured by
    // reference, so a sender must not outlive either.
    return [this, &network, request] { return sendCentral(network, request); };
}

// Sends up to three times. The first send comes first; after a 401 (when retryUnauthorized is set)
// there is a refresh keyed to the failing token and a resend; and if that also gets a 401 while
// the token has changed since the refresh, there is one more send. A 401 left after that becomes a
// StateError starting with "Sesi cloud".
QCoro::Task<HttpAnswer> SyncService::sendWithSession(QString base, QString deviceId, Sender send,
                                                     bool retryUnauthorized)
{
    const QPointer<SyncService> self(this);
    // Read before the first send, so the refresh can name the token that failed even if another
    // call has already replaced it.
    const QString firstToken = m_session.accessToken();
    auto sending = send();
    HttpAnswer answer = co_await std::move(sending);
    requireAlive(self);
    if (answer.status != 401 || !retryUnauthorized)
        co_return answer;

    auto refreshing = refreshSession(base, deviceId, firstToken);
    co_await std::move(refreshing);
    requireAlive(self);
    const QString secondToken = m_session.accessToken();
    auto resending = send();
    answer = co_await std::move(resending);
    requireAlive(self);
    // A different token here means another call renewed the session after this refresh, so one
    // more send with that token is tried.
    if (answer.status == 401 && m_session.accessToken() != secondToken) {
        auto thirdSend = send();
        answer = co_await std::move(thirdSend);
        requireAlive(self);
    }
    if (answer.status == 401)
        throw StateError(QStringLiteral(
            "Sesi cloud tidak dapat dipulihkan. Logout lalu masuk kembali saat online. Data lokal tetap aman."));
    co_return answer;
}

// Every StateError raised here starts with "Sesi cloud": either no refresh is possible, or the
// session's own refusal is wrapped with its message in parentheses.
QCoro::Task<> SyncService::refreshSession(QString base, QString deviceId, QString failingToken)
{
    if (!m_session.canRefresh())
        throw StateError(
            QStringLiteral("Sesi cloud berakhir. Logout lalu masuk kembali untuk melanjutkan sinkronisasi"));
    // The refusal text is kept and thrown after the try block; exception types other than
    // StateError pass through unwrapped.
    std::optional<QString> refusal;
    try {
        auto recovering = m_session.recoverUnauthorized(base, deviceId, failingToken);
        co_await std::move(recovering);
    } catch (const StateError& error) {
        refusal = error.message();
    }
    if (refusal)
        throw StateError(
            QStringLiteral("Sesi cloud berakhir. Logout lalu masuk kembali saat online. Data lokal tetap aman. (%1)")
                .arg(*refusal));
}

// Without a body the request has no JSON content type and, for a GET, no idempotency key.
QCoro::Task<Json> SyncService::authenticatedMap(QByteArray method, QString path)
{
    return mapCall(std::move(method), std::move(path), std::nullopt, {}, {});
}

QCoro::Task<Json> SyncService::authenticatedMap(QByteArray method, QString path, Json body, QString idempotencyKey,
                                                QString sensitiveActionToken)
{
    return mapCall(std::move(method), std::move(path), std::move(body), std::move(idempotencyKey),
                   std::move(sensitiveActionToken));
}

// An empty access token fails before any network work. Any method but GET gets an idempotency key:
// the caller's, or else a fresh UUID without braces. Success needs a 2xx with an empty body or a
// JSON object.
QCoro::Task<Json> SyncService::mapCall(QByteArray method, QString path, std::optional<Json> body,
                                       QString idempotencyKey, QString sensitiveActionToken)
{
    if (m_session.accessToken().isEmpty())
        throw StateError(QStringLiteral("Masuk saat online untuk membuka data pusat"));
    const QPointer<SyncService> self(this);
    auto targeting = requestTarget();
    const auto [device, base] = co_await std::move(targeting);

    // Upper-cased so that "get" is treated as a read just like "GET".
    method = method.toUpper();
    std::optional<QString> key;
    if (method != "GET")
        key = idempotencyKey.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : idempotencyKey;
    const CentralRequest request{method,
                                 base + path,
                                 device,
                                 key,
                                 body.has_value(),
                                 sensitiveActionToken,
                                 body ? toJsonBytes(*body) : QByteArray(),
                                 kMapAndListTimeout};
    const bool authorize = path == kMfaAuthorizePath;
    auto sending = authorize ? authorizeWithProbe(base, device, request)
                             : sendWithSession(base, device, senderFor(*m_network, request));
    const HttpAnswer answer = co_await std::move(sending);
    requireAlive(self);

    if (answer.status >= 200 && answer.status <= 299) {
        // An empty 2xx body, as from a 204, counts as an empty object.
        if (answer.body.isEmpty())
            co_return Json::object();
        const QString unreadable = QStringLiteral("Format respons server tidak valid");
        Json decoded = decodedAnswer(answer.body, unreadable);
        // A JSON array or scalar is refused like unreadable text, with the same message.
        if (!decoded.is_object())
            throw StateError(unreadable);
        co_return decoded;
    }
    // On the authorize path, a 400, or a 401 that survived the probe, is reported as a wrong
    // Authenticator code.
    if (authorize && (answer.status == 400 || answer.status == 401))
        throw StateError(
            QStringLiteral("Kode Authenticator tidak valid. Periksa waktu perangkat dan masukkan kode terbaru."));
    if (answer.status == 428)
        throw StateError(QStringLiteral("Verifikasi keamanan diperlukan (HTTP 428): %1").arg(answer.bodyForError()));
    throw StateError(
        QStringLiteral("Server menolak permintaan (HTTP %1): %2").arg(answer.status).arg(answer.bodyForError()));
}

// The first send does not refresh on 401. A 401 is then tested with a GET of the MFA status, which
// may refresh the session. If the probe cannot be renewed or still gets 401, the session is over.
// If it succeeds with a token different from the one noted before it, the authorize request is
// sent once more. Otherwise the first answer is returned.
QCoro::Task<HttpAnswer> SyncService::authorizeWithProbe(QString base, QString deviceId, CentralRequest request)
{
    const QPointer<SyncService> self(this);
    auto sending = sendWithSession(base, deviceId, senderFor(*m_network, request), false);
    HttpAnswer answer = co_await std::move(sending);
    requireAlive(self);
    if (answer.status != 401)
        co_return answer;

    // Noted before the probe so that a refresh done by the probe shows as a changed token.
    const QString notedToken = m_session.accessToken();
    const CentralRequest probe{"GET",    base + QStringLiteral("/api/v1/security/mfa/status"),
                               deviceId, std::nullopt,
                               false,    {},
                               {},       kMapAndListTimeout};
    // A session that even the probe cannot renew is over: the user must sign in again.
    HttpAnswer probeAnswer;
    bool sessionLost = false;
    try {
        auto probing = sendWithSession(base, deviceId, senderFor(*m_network, probe));
        probeAnswer = co_await std::move(probing);
    } catch (const StateError& error) {
        // Only session failures are caught, matched by the "Sesi cloud" prefix that refreshSession
        // and sendWithSession give them; network and other errors go to the caller.
        if (!error.message().startsWith(QLatin1String("Sesi cloud")))
            throw;
        sessionLost = true;
    }
    requireAlive(self);
    if (sessionLost || probeAnswer.status == 401)
        throw StateError(QStringLiteral("Sesi cloud berakhir. Masuk kembali saat online."));
    if (probeAnswer.status == 200 && m_session.accessToken() != notedToken) {
        // Sent without sendWithSession, so a second 401 is returned as is and not refreshed again.
        auto resending = sendCentral(*m_network, request);
        answer = co_await std::move(resending);
        requireAlive(self);
    }
    co_return answer;
}

// Only status 200 is accepted here, not the wider 2xx of map calls, and the body must be a JSON
// list of objects.
QCoro::Task<QList<Json>> SyncService::authenticatedList(QString path)
{
    if (m_session.accessToken().isEmpty())
        throw StateError(QStringLiteral("Masuk saat online untuk membuka data pusat"));
    const QPointer<SyncService> self(this);
    auto targeting = requestTarget();
    const auto [device, base] = co_await std::move(targeting);

    const CentralRequest request{"GET", base + path, device, std::nullopt, false, {}, {}, kMapAndListTimeout};
    auto sending = sendWithSession(base, device, senderFor(*m_network, request));
    const HttpAnswer answer = co_await std::move(sending);
    requireAlive(self);
    if (answer.status != 200)
        throw StateError(QStringLiteral("Server menolak permintaan (HTTP %1)").arg(answer.status));

    // A branch's list can be tens of thousands of rows: decoding it would pause the window.
    auto decoding = runLongOffThread(
        [body = answer.body] { return objectsOfJsonList(body, QStringLiteral("Format daftar server tidak valid")); });
    co_return co_await std::move(decoding);
}

// Records a waiting window only for a 429. Retry-After is read as whole seconds: "30" waits 30 s,
// "0" is raised to 1, "500" is lowered to 120, and a date or a missing header falls back to 60.
void SyncService::respectRateLimit(const HttpAnswer& answer)
{
    if (answer.status != 429)
        return;
    bool whole = false;
    // toLongLong reports through whole whether the text was a number, which tells a non-numeric
    // value apart from a real zero.
    qint64 seconds = QString::fromLatin1(answer.header("retry-after")).trimmed().toLongLong(&whole);
    if (!whole)
        seconds = kDefaultRetryAfterSeconds;
    seconds = std::clamp<qint64>(seconds, 1, kMaxRetryAfterSeconds);
    m_rateLimitUntil = m_clock.now() + std::chrono::seconds(seconds);
}

void SyncService::checkRateLimit() const
{
    const Timestamp now = m_clock.now();
    if (!m_rateLimitUntil || now >= *m_rateLimitUntil)
        return;
    // One second is added after flooring: 12.4 s left floors to 12 and is shown as 13, so the wait
    // shown is never shorter than the real one.
    const auto left = std::chrono::floor<std::chrono::seconds>(*m_rateLimitUntil - now).count() + 1;
    throw StateError(
        QStringLiteral("Server sedang membatasi sinkronisasi. Coba lagi setelah %1 detik.").arg(qint64(left)));
}

// Case-insensitive substring test: "Server menolak ... (HTTP 503)" contains "http 5" and counts as
// retryable, while "(HTTP 404)" matches no marker and does not.
bool SyncService::isRetryableOfflineError(const QString& errorText)
{
    const QString text = errorText.toLower();
    for (const char* marker : {"timeout", "socketexception", "connection", "http 429", "http 5"}) {
        if (text.contains(QLatin1String(marker)))
            return true;
    }
    return false;
}

bool SyncService::isRetryableOfflineError(const std::exception& error)
{
    return isRetryableOfflineError(errorText(error));
}

// Any exception, including a bad address, a timeout or an unreadable body, is answered with false.
QCoro::Task<bool> SyncService::checkConnection()
{
    const QPointer<SyncService> self(this);
    try {
        auto addressReading = apiBaseUrl();
        const QString base = co_await std::move(addressReading);
        requireAlive(self);
        HttpRequest request{"GET", QUrl(base + QStringLiteral("/actuator/health")), {}, {}};
        auto sending = sendHttp(*m_network, m_clock, std::move(request), kHealthTimeout);
        const HttpAnswer answer = co_await std::move(sending);
        if (answer.status != 200)
            co_return false;
        const Json health = parseJson(answer.body);
        if (!health.is_object())
            co_return false;
        const auto status = health.find("status");
        // The server is healthy only when the body is a JSON object whose "status" field is
        // exactly the string "UP".
        co_return status != health.end() && *status == "UP";
    } catch (...) {
        co_return false;
    }
}

}  // namespace tessaly

#include "moc_sync_service.cpp"
