/*
 * Builds the shared environment for sync tests: a fake HTTPS server, a cloud session with fixed
 * tokens, a SyncService tied to the fixture's database and fake clock, and the stored server
 * address. The constructor wires these in order, so the service reads the saved URL and the
 * current device id on each call. Helpers script token renewals, seed and inspect the sync_queue
 * table, and point the service at a dead address to simulate being offline. Free helpers find an
 * unused local port and pick out the client headers a request carried.
 */
#include "sync_test_fixture.h"

#include "data/database/outbox_writer.h"
#include "data/database/settings_store.h"
#include "support/await_task.h"

#include <QTcpServer>

#include <nlohmann/json.hpp>

namespace tessaly::testing {

namespace {

using namespace std::chrono_literals;

// Wraps a value in an already-finished task, matching the async provider signatures the service
// expects.
QCoro::Task<QString> givenText(QString text)
{
    co_return text;
}

}  // namespace

SyncFixture::SyncFixture(const QString& refreshToken)
{
    server.trustInThisProcess();
    session = std::make_unique<CloudSession>(clock, QStringLiteral("access-1"), refreshToken, clock.now() + 1h,
                                             clock.now() + std::chrono::hours(24 * 30));
    sync = std::make_unique<SyncService>(
        database, *session, [this] { return givenText(deviceId); }, clock);
    SettingsStore settings(database);
    // Stored last so the service reads the fake server's address from settings when a call is
    // made.
    awaitTask(settings.saveServerUrl(baseUrl()));
}

ServerAddressSource SyncFixture::addressSource() const
{
    // Captures the address by value when called, so later changes to the base URL do not affect
    // this source.
    return [address = baseUrl()] { return givenText(address); };
}

QByteArray SyncFixture::renewalAnswer(const QString& token, const QString& role) const
{
    // Renewed access expires in 1 hour and the refresh token in 48 hours, both from the fake
    // clock's current time; the new refresh token is "refresh-of-" plus the access token.
    Json answer{{"token", toStdString(token)},
                {"refreshToken", toStdString(QStringLiteral("refresh-of-") + token)},
                {"expiresAt", toStdString(toIsoUtc(clock.now() + 1h))},
                {"refreshExpiresAt", toStdString(toIsoUtc(clock.now() + 48h))}};
    // The role field is written only when a role is given, so callers can test answers that omit
    // it.
    if (!role.isEmpty())
        answer["role"] = toStdString(role);
    return toJsonBytes(answer);
}

void SyncFixture::scriptRenewal(const QString& token, int delayMs)
{
    server.script("POST", QStringLiteral("/api/v1/auth/refresh"),
                  FakeAnswer::json(200, renewalAnswer(token)).withDelay(delayMs));
}

void SyncFixture::insertOutboxRow(const QString& id, const QString& endpoint, const QString& payload,
                                  const QString& method, int createdSecond)
{
    // createdSecond shifts the timestamp from the fake clock, so rows can be given a defined
    // creation order.
    const QString createdAt = outboxCreatedAt(clock.now() + std::chrono::seconds(createdSecond));
    awaitTask(database.run([=](Connection& connection) {
        connection.execute(QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, endpoint, method, "
                                          "status, created_at) VALUES (?, ?, ?, ?, 'pending', ?)"),
                           {id, payload, endpoint, method, createdAt});
    }));
}

SyncFixture::OutboxState SyncFixture::outboxState(const QString& id)
{
    const QList<Row> rows = awaitTask(database.run([id](Connection& connection) {
        // COALESCE turns a null last_error into an empty string so the comparison needs no null
        // case.
        return connection.query(QStringLiteral("SELECT status, attempts, COALESCE(last_error, '') AS last_error "
                                               "FROM sync_queue WHERE transaction_id = ?"),
                                {id});
    }));
    // A missing row yields a default-constructed state rather than failing.
    if (rows.isEmpty())
        return {};
    return {rows.first().text(QStringLiteral("status")), rows.first().integer(QStringLiteral("attempts")),
            rows.first().text(QStringLiteral("last_error"))};
}

QList<Row> SyncFixture::outboxRows()
{
    return awaitTask(database.run([](Connection& connection) {
        // Ordering by rowid returns rows in insertion order.
        return connection.query(
            QStringLiteral("SELECT transaction_id, endpoint, method, status, payload "
                           "FROM sync_queue ORDER BY rowid"));
    }));
}

void SyncFixture::goOffline()
{
    SettingsStore settings(database);
    // The port was free when probed, so a connection to it is expected to be refused.
    awaitTask(settings.saveServerUrl(QStringLiteral("https://127.0.0.1:%1").arg(closedPort())));
}

quint16 closedPort()
{
    QTcpServer probe;
    // Listening without a port asks the system for any free one; closing the probe leaves it with
    // nothing listening.
    probe.listen(QHostAddress::LocalHost);
    const quint16 port = probe.serverPort();
    probe.close();
    return port;
}

QList<QByteArray> clientHeaderNames(const FakeRequest& request)
{
    // Only these header names are reported; names are lowercased, and repeated headers appear once
    // per occurrence in the request's own order.
    static const QList<QByteArray> ours{"content-type",    "x-tessaly-device",  "x-user-session",
                                        "idempotency-key", "x-idempotency-key", "x-sensitive-action-token"};
    QList<QByteArray> names;
    for (const auto& [name, value] : request.headers) {
        if (ours.contains(name.toLower()))
            names.append(name.toLower());
    }
    return names;
}

}  // namespace tessaly::testing
