#pragma once

#include "core/json.h"
#include "core/timestamp.h"
#include "data/sync/http_exchange.h"
#include "data/sync/single_flight.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tessaly {

class Clock;
class ClockTimer;

// Gives the server address at the moment it is needed (the settings may change it between calls).
using ServerAddressSource = std::function<QCoro::Task<QString>()>;

// The signed-in user's session with the central server, in memory only: the access token every request carries,
// the refresh token that renews it, their expiries and the role the server last reported. Renewals are
// single-flight: however many callers ask at once, one renewal request is in flight.
class CloudSession : public QObject {
    Q_OBJECT

public:
    // Both expiries are instants (UTC). An offline sign-in passes empty tokens and the moment of sign-in.
    CloudSession(Clock& clock, QString accessToken, QString refreshToken, Timestamp accessExpiresAt,
                 Timestamp refreshExpiresAt, QObject* parent = nullptr);
    ~CloudSession() override;

    const QString& accessToken() const { return m_accessToken; }
    const QString& refreshToken() const { return m_refreshToken; }
    const std::optional<QString>& role() const { return m_role; }
    Timestamp accessExpiresAt() const { return m_accessExpiresAt; }
    Timestamp refreshExpiresAt() const { return m_refreshExpiresAt; }
    bool isClosed() const { return m_closed; }

    // Content-Type (json only), X-Tessaly-Device, X-User-Session (when a token is held), Idempotency-Key (when a
    // key is given), in this order.
    HttpHeaders headers(const QString& deviceId, const std::optional<QString>& idempotencyKey = std::nullopt,
                        bool json = false) const;

    // A refresh token is held and has not expired.
    bool canRefresh() const;

    // Joins the running renewal or starts one; fails with its error.
    QCoro::Task<> refresh(QString serverAddress, QString deviceId);
    // After a 401: renews unless another caller has already replaced the failing token.
    QCoro::Task<> recoverUnauthorized(QString serverAddress, QString deviceId, QString failingToken);
    // Opens the session again and renews it 300 s before the access token expires, retrying a failed renewal
    // every 60 s while the refresh token is valid.
    void startAutoRefresh(ServerAddressSource serverAddress, QString deviceId);
    // Signs the same user in again on the server with the PIN; the user id of the answer must match.
    QCoro::Task<> reauthenticate(QString serverAddress, QString deviceId, QString pin, QString userId);
    // Forgets the tokens and the role and stops the automatic renewal. An answer still in flight is refused.
    void close();

    Json toJson() const;

    // Called with the session after new credentials are stored, and awaited before the renewal completes.
    std::function<QCoro::Task<>(CloudSession&)> onChanged;

private:
    Clock& m_clock;
    QString m_accessToken;
    QString m_refreshToken;
    Timestamp m_accessExpiresAt;
    Timestamp m_refreshExpiresAt;
    std::optional<QString> m_role;
    bool m_closed = false;
    SingleFlight m_renewal;
    std::unique_ptr<ClockTimer> m_refreshTimer;
    ServerAddressSource m_serverAddress;
    QString m_deviceId;
    std::unique_ptr<QNetworkAccessManager> m_network;

    QNetworkAccessManager& network();
    QCoro::Task<> renewalRequest(QString serverAddress, QString deviceId);
    QCoro::Task<> acceptCredentials(QByteArray body, std::optional<QString> expectedUserId);
    void scheduleRefresh();
    QCoro::Task<> runAutoRefresh();
};

}  // namespace tessaly
