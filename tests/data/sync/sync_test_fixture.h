#pragma once

#include "core/app_error.h"
#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/sync/cloud_session.h"
#include "data/sync/sync_service.h"
#include "support/await_task.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

namespace tessaly::testing {

inline const QString kProducts = QStringLiteral("/api/v1/products");
inline const QString kRefresh = QStringLiteral("/api/v1/auth/refresh");

// A device id source that reads the fixture's current id when asked.
inline QCoro::Task<QString> givenDevice(const QString* deviceId)
{
    co_return *deviceId;
}

// A sync service against the fake central server over TLS: a fresh database whose server address is the fake's,
// a session with access token "access-1" (1 h) and refresh token "refresh-1" (30 days), and device "DEV-1".
struct SyncFixture {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    QString deviceId = QStringLiteral("DEV-1");
    std::unique_ptr<CloudSession> session;
    std::unique_ptr<SyncService> sync;

    explicit SyncFixture(const QString& refreshToken = QStringLiteral("refresh-1"));

    QString baseUrl() const { return server.baseUrl().toString(); }
    ServerAddressSource addressSource() const;

    // The answer of a renewal that grants the token for an hour (and the role, when given).
    QByteArray renewalAnswer(const QString& token, const QString& role = {}) const;
    void scriptRenewal(const QString& token, int delayMs = 0);

    // Inserts a pending outbox row created the given number of seconds after a fixed start.
    void insertOutboxRow(const QString& id, const QString& endpoint, const QString& payload,
                         const QString& method = QStringLiteral("POST"), int createdSecond = 0);
    // The row's status, attempts and last error ("" for none).
    struct OutboxState {
        QString status;
        qint64 attempts = 0;
        QString lastError;
    };
    OutboxState outboxState(const QString& id);
    // Every outbox row: transaction_id, endpoint, method, status and payload, in insertion order.
    QList<Row> outboxRows();
    // Points the service at a port where nothing listens: every request fails with a connection error.
    void goOffline();
};

// The message of the task's failure, or "<no failure>".
template <typename T>
QString failureText(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const AppError& error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

// A port on 127.0.0.1 where nothing listens.
quint16 closedPort();

// The names of the request's headers among those the sync client sets, in the order sent.
QList<QByteArray> clientHeaderNames(const FakeRequest& request);

}  // namespace tessaly::testing
