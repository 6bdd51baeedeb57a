#pragma once

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tessaly {

class Clock;

// What the server answered to a sign-in request: its status and body, or no status when no answer came in time
// or the connection failed.
struct AuthReply {
    std::optional<int> status;
    QByteArray body;
};

// The two requests of the sign-in page that run before any session exists: the sign-in with a PIN, and the
// creation of the owner's account on a server that does not know it yet. They send only Content-Type and
// X-Tessaly-Device; the time limit covers the whole answer. Neither fails: a missing answer is a reply without
// status.
class CloudLoginClient {
public:
    explicit CloudLoginClient(Clock& clock);
    ~CloudLoginClient();

    // POST <server>/api/v1/auth/login with {userId, pin}.
    QCoro::Task<AuthReply> login(QString serverAddress, QString deviceId, QString userId, QString pin,
                                 std::chrono::milliseconds timeout);
    // POST <server>/api/v1/auth/bootstrap with {userId, name, pin}; 201 means the account was created.
    QCoro::Task<AuthReply> bootstrapOwner(QString serverAddress, QString deviceId, QString userId, QString name,
                                          QString pin, std::chrono::milliseconds timeout);

private:
    Clock& m_clock;
    std::unique_ptr<QNetworkAccessManager> m_network;

    QCoro::Task<AuthReply> post(QString url, QString deviceId, QByteArray body, std::chrono::milliseconds timeout);
};

}  // namespace tessaly
