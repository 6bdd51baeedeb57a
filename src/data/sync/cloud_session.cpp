/*
 * Holds the cloud session's access and refresh tokens, renews them before the access token
 * expires, and signs in again with a PIN. refresh passes the renewal request to m_renewal.join,
 * and reauthenticate first waits on a running renewal through the same object. acceptCredentials
 * checks a server answer in full before storing any token and then awaits onChanged.
 * startAutoRefresh arms a clock timer that renews kRenewBeforeExpiry ahead of expiry, and a failed
 * try retries after a minute. close stops the timer and clears the tokens. A QPointer guard after
 * each await stops the code from touching a session destroyed while a request was out.
 */
#include "data/sync/cloud_session.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/clock.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QSet>

#include <nlohmann/json.hpp>

#include <exception>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

// Time allowed for a renewal request to answer.
constexpr auto kRenewalTimeout = 10s;
constexpr auto kSignInTimeout = 15s;
// How far ahead of the access token's expiry the automatic renewal fires.
constexpr auto kRenewBeforeExpiry = 300s;
// Wait before the schedule is computed again after a failed automatic renewal.
constexpr auto kRetryAfterFailedRenewal = 60s;

const QSet<QString>& acceptedRoles()
{
    // A reported role is trimmed and upper-cased before it is looked up here, so " kasir" is
    // accepted.
    static const QSet<QString> roles{QStringLiteral("PEMILIK"),    QStringLiteral("OWNER"),   QStringLiteral("ADMIN"),
                                     QStringLiteral("SUPERVISOR"), QStringLiteral("MANAJER"), QStringLiteral("MANAGER"),
                                     QStringLiteral("KASIR"),      QStringLiteral("CASHIER"), QStringLiteral("GUDANG"),
                                     QStringLiteral("AKUNTANSI")};
    return roles;
}

// Wraps a known address as a task, so it can serve as a ServerAddressSource.
QCoro::Task<QString> fixedAddress(QString address)
{
    co_return address;
}

std::optional<QString> textField(const Json& object, const char* key)
{
    // Missing keys and non-string values both give nullopt: "expiresAt": 5 reads as absent.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return fromStdString(found->get<std::string>());
}

}  // namespace

CloudSession::CloudSession(Clock& clock, QString accessToken, QString refreshToken, Timestamp accessExpiresAt,
                           Timestamp refreshExpiresAt, QObject* parent)
    : QObject(parent),
      m_clock(clock),
      m_accessToken(std::move(accessToken)),
      m_refreshToken(std::move(refreshToken)),
      m_accessExpiresAt(accessExpiresAt),
      m_refreshExpiresAt(refreshExpiresAt)
{
}

CloudSession::~CloudSession() = default;

HttpHeaders CloudSession::headers(const QString& deviceId, const std::optional<QString>& idempotencyKey,
                                  bool json) const
{
    HttpHeaders result;
    if (json)
        result.emplaceBack("Content-Type", "application/json");
    result.emplaceBack("X-Tessaly-Device", deviceId.toUtf8());
    // After close the token is empty, so no session header is sent.
    if (!m_accessToken.isEmpty())
        result.emplaceBack("X-User-Session", m_accessToken.toUtf8());
    if (idempotencyKey)
        result.emplaceBack("Idempotency-Key", idempotencyKey->toUtf8());
    return result;
}

bool CloudSession::canRefresh() const
{
    // True only while a refresh token is held and its expiry is still ahead of the clock.
    return !m_refreshToken.isEmpty() && m_refreshExpiresAt > m_clock.now();
}

QNetworkAccessManager& CloudSession::network()
{
    // Created on first use and kept for the session's lifetime.
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    return *m_network;
}

QCoro::Task<> CloudSession::refresh(QString serverAddress, QString deviceId)
{
    auto joining = m_renewal.join([this, serverAddress, deviceId] { return renewalRequest(serverAddress, deviceId); });
    co_await std::move(joining);
}

QCoro::Task<> CloudSession::recoverUnauthorized(QString serverAddress, QString deviceId, QString failingToken)
{
    // When the token has already changed from the one that failed, a renewal has happened since,
    // so none is started. An empty token still goes on to refresh, which refuses once the session
    // is closed.
    if (!m_accessToken.isEmpty() && m_accessToken != failingToken)
        co_return;
    auto renewing = refresh(std::move(serverAddress), std::move(deviceId));
    co_await std::move(renewing);
}

QCoro::Task<> CloudSession::renewalRequest(QString serverAddress, QString deviceId)
{
    // A closed session, or one whose refresh token has expired, cannot renew and fails at once.
    if (m_closed || !canRefresh())
        throw StateError(QStringLiteral("Sesi sudah kedaluwarsa"));
    const QPointer<CloudSession> self(this);
    HttpRequest request{"POST",
                        QUrl(serverAddress + QStringLiteral("/api/v1/auth/refresh")),
                        {{"Content-Type", "application/json"}, {"X-Tessaly-Device", deviceId.toUtf8()}},
                        toJsonBytes(Json{{"refreshToken", toStdString(m_refreshToken)}})};
    auto sending = sendHttp(network(), m_clock, std::move(request), kRenewalTimeout);
    const HttpAnswer answer = co_await std::move(sending);
    if (!self)
        throw StateError(QStringLiteral("Sesi pengguna sudah ditutup"));
    if (answer.status != 200)
        throw StateError(QStringLiteral("Pembaruan sesi ditolak (%1)").arg(answer.status));
    // A renewal answer is not tied to a user, so no user id is checked.
    auto accepting = acceptCredentials(answer.body, std::nullopt);
    co_await std::move(accepting);
}

QCoro::Task<> CloudSession::acceptCredentials(QByteArray body, std::optional<QString> expectedUserId)
{
    const Json answer = parseJson(body);
    if (m_closed)
        throw StateError(QStringLiteral("Sesi pengguna sudah ditutup"));
    // Only a sign-in passes an expected user, and the answer must then name that same userId.
    if (expectedUserId && (!answer.is_object() || textField(answer, "userId") != expectedUserId))
        throw StateError(QStringLiteral("Respons masuk tidak sesuai dengan pengguna aktif"));

    const QString invalidAnswer = QStringLiteral("Respons pembaruan sesi tidak valid");
    if (!answer.is_object())
        throw StateError(invalidAnswer);
    const auto token = textField(answer, "token");
    const auto refreshToken = textField(answer, "refreshToken");
    const auto expiresAt = textField(answer, "expiresAt");
    const auto refreshExpiresAt = textField(answer, "refreshExpiresAt");
    // All four fields must be strings, and neither token may be blank after trimming.
    if (!token || !refreshToken || !expiresAt || !refreshExpiresAt || token->trimmed().isEmpty() ||
        refreshToken->trimmed().isEmpty())
        throw StateError(invalidAnswer);

    const Timestamp accessExpiry = parseIso(*expiresAt, ZonelessAs::Utc);
    const Timestamp refreshExpiry = parseIso(*refreshExpiresAt, ZonelessAs::Utc);

    std::optional<QString> role;
    if (const auto reported = textField(answer, "role")) {
        role = reported->trimmed().toUpper();
        if (!acceptedRoles().contains(*role))
            throw StateError(QStringLiteral("Peran pada pembaruan sesi tidak valid"));
    }
    // The access expiry must lie ahead and the refresh expiry after it: an access expiry of 10:00
    // with a refresh expiry of 09:59 is refused.
    if (accessExpiry <= m_clock.now() || refreshExpiry <= accessExpiry)
        throw StateError(QStringLiteral("Masa berlaku sesi hasil pembaruan tidak valid"));

    // Every check comes before this point, so a refused answer leaves the old session whole.
    m_accessToken = token->trimmed();
    m_refreshToken = refreshToken->trimmed();
    m_accessExpiresAt = accessExpiry;
    m_refreshExpiresAt = refreshExpiry;
    // An answer without a role keeps the role already held.
    if (role)
        m_role = role;
    if (onChanged) {
        auto notifying = onChanged(*this);
        co_await std::move(notifying);
    }
}

void CloudSession::startAutoRefresh(ServerAddressSource serverAddress, QString deviceId)
{
    // Reopens a session that close had marked closed.
    m_closed = false;
    m_serverAddress = std::move(serverAddress);
    m_deviceId = std::move(deviceId);
    scheduleRefresh();
}

void CloudSession::scheduleRefresh()
{
    // Any armed timer is dropped first, so at most one is pending.
    m_refreshTimer.reset();
    if (m_closed || !canRefresh() || !m_serverAddress)
        return;
    // With the access token expiring at 12:00:00 and the clock at 11:50:00, the delay is 300000
    // ms. Inside the last five minutes the delay is negative and clamped to 0, so the timer fires
    // at once.
    const auto delay =
        std::chrono::ceil<std::chrono::milliseconds>((m_accessExpiresAt - kRenewBeforeExpiry) - m_clock.now());
    m_refreshTimer = m_clock.startTimer(std::max(delay, std::chrono::milliseconds(0)), [this] {
        runAction(QStringLiteral("renew the cloud session"), runAutoRefresh());
    });
}

QCoro::Task<> CloudSession::runAutoRefresh()
{
    const QPointer<CloudSession> self(this);
    bool renewed = false;
    // The automatic renewal reports nothing: a failure only schedules the next try.
    try {
        auto addressing = m_serverAddress();
        const QString serverAddress = co_await std::move(addressing);
        if (!self)
            co_return;
        auto renewing = refresh(serverAddress, m_deviceId);
        co_await std::move(renewing);
        renewed = true;
    } catch (...) {
    }
    if (!self)
        co_return;
    if (renewed) {
        scheduleRefresh();
        co_return;
    }
    if (m_closed || !canRefresh())
        co_return;
    // After a minute scheduleRefresh computes the delay again, which is 0 near expiry, so the
    // renewal is retried at once.
    m_refreshTimer = m_clock.startTimer(kRetryAfterFailedRenewal, [this] { scheduleRefresh(); });
}

QCoro::Task<> CloudSession::reauthenticate(QString serverAddress, QString deviceId, QString pin, QString userId)
{
    // The automatic renewal is stopped so it cannot race the sign-in.
    m_refreshTimer.reset();
    const QPointer<CloudSession> self(this);
    std::exception_ptr failure;
    try {
        if (m_renewal.running()) {
            // A renewal already underway is waited out, and its failure is ignored because the
            // sign-in replaces it.
            try {
                auto waiting = m_renewal.join({});
                co_await std::move(waiting);
            } catch (...) {
            }
            if (!self)
                co_return;
        }
        HttpRequest request{"POST",
                            QUrl(serverAddress + QStringLiteral("/api/v1/auth/login")),
                            {{"Content-Type", "application/json"}, {"X-Tessaly-Device", deviceId.toUtf8()}},
                            toJsonBytes(Json{{"userId", toStdString(userId)}, {"pin", toStdString(pin)}})};
        auto sending = sendHttp(network(), m_clock, std::move(request), kSignInTimeout);
        const HttpAnswer answer = co_await std::move(sending);
        if (!self)
            throw StateError(QStringLiteral("Sesi pengguna sudah ditutup"));
        if (answer.status != 200)
            throw StateError(QStringLiteral("Verifikasi PIN di server ditolak (HTTP %1)").arg(answer.status));
        auto accepting = acceptCredentials(answer.body, userId);
        co_await std::move(accepting);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        // Whatever the outcome, the automatic renewal then uses this fixed address and device, and
        // the failure is rethrown afterwards.
        m_serverAddress = [serverAddress] { return fixedAddress(serverAddress); };
        m_deviceId = deviceId;
        scheduleRefresh();
    }
    if (failure)
        std::rethrow_exception(failure);
}

void CloudSession::close()
{
    // The expiry times and the network manager are kept, and only the tokens, role and timer go.
    m_closed = true;
    m_refreshTimer.reset();
    m_accessToken.clear();
    m_refreshToken.clear();
    m_role.reset();
}

Json CloudSession::toJson() const
{
    // The role is not written, only the tokens and their expiries as ISO text in UTC.
    return Json{{"accessToken", toStdString(m_accessToken)},
                {"refreshToken", toStdString(m_refreshToken)},
                {"accessExpiresAt", toStdString(toIsoUtc(m_accessExpiresAt))},
                {"refreshExpiresAt", toStdString(toIsoUtc(m_refreshExpiresAt))}};
}

}  // namespace tessaly

#include "moc_cloud_session.cpp"
