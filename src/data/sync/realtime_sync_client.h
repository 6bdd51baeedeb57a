#pragma once

#include "data/sync/cloud_session.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <coroutine>
#include <functional>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace tessaly {

class Clock;
class ClockTimer;

// Follows the central server's change feed: keeps one event stream open and calls onChange for every change
// event, reconnecting after 1 s when the stream ends and after 2, 4, 8, 16 and then every 30 s after failures.
// It has its own network manager, so the held-open stream takes none of the sync client's connections.
class RealtimeSyncClient : public QObject {
    Q_OBJECT

public:
    RealtimeSyncClient(ServerAddressSource serverAddress, QString deviceId, CloudSession& session,
                       std::function<void()> onChange, std::function<void(bool)> onConnectionChanged, Clock& clock,
                       QObject* parent = nullptr);
    ~RealtimeSyncClient() override;

    // Runs the connection loop in the background until stop() or until the session has no access token.
    void start();
    // Ends an open stream, a pending connection or the pause between rounds, and with it the loop.
    void stop();

    // The pause before the next connection after a round that left the attempt count at attempt.
    static std::chrono::seconds reconnectDelay(int attempt);

private:
    enum class RoundEnd { Closed, Reconnect, Failed };
    struct RoundResult {
        bool connected = false;
        RoundEnd end = RoundEnd::Failed;
    };

    ServerAddressSource m_serverAddress;
    QString m_deviceId;
    CloudSession& m_session;
    std::function<void()> m_onChange;
    std::function<void(bool)> m_onConnectionChanged;
    Clock& m_clock;
    bool m_stopped = true;
    bool m_loopRunning = false;
    std::unique_ptr<QNetworkAccessManager> m_client;
    QPointer<QNetworkReply> m_reply;
    // The loop while it pauses between rounds, and the timer that ends the pause.
    std::coroutine_handle<> m_pausedLoop;
    std::unique_ptr<ClockTimer> m_pauseTimer;

    QCoro::Task<> runLoop();
    QCoro::Task<RoundResult> runRound();
    // Suspends the loop until the delay is over or stop() ends the pause.
    struct Pause;
    Pause pause(std::chrono::milliseconds delay);
    void endPause();
    // Connects and reads the stream; returns whether the server accepted the connection.
    QCoro::Task<RoundEnd> connectAndRead(QNetworkAccessManager& client, bool& connected);
    QCoro::Task<> readStream(QNetworkReply* reply);
    void handleLine(const QString& line);
    void notifyConnection(bool connected);
    void closeClient();
};

}  // namespace tessaly
