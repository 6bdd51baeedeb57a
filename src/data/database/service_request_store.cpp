/*
 * Keeps requests for the service portal that could not be sent, in local_service_requests. Saving
 * writes the PENDING row and its audit entry in one transaction. Reading lists the rows newest
 * first, and marking sets a row to SENT. Each call runs its SQL as one body through the
 * LocalDatabase and finishes when that body has finished.
 */
#include "data/database/service_request_store.h"

#include "data/database/audit_writer.h"
#include "data/database/local_database.h"
#include "data/database/sqlite/transaction.h"

#include <QUuid>

#include <nlohmann/json.hpp>

namespace tessaly {

ServiceRequestStore::ServiceRequestStore(LocalDatabase& database) : m_database(database) {}

QCoro::Task<> ServiceRequestStore::saveLocalServiceRequest(QString actorId, QString endpoint, QString kind,
                                                           Json payload, QString title)
{
    // The id is made before the body runs, so the row's id and the audit's entityId are the same
    // value.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The time is read once, so the row's created_at and the audit's occurredAt match exactly.
    const QString createdAt = toIsoUtc(m_database.clock().now());
    const QString payloadText = toJsonText(payload);
    // The title and endpoint go into the audit's after value as JSON. The endpoint is not stored
    // in the request row.
    Json target = Json::object();
    target["title"] = toStdString(title);
    target["endpoint"] = toStdString(endpoint);
    const AuditFields audit{.occurredAt = createdAt,
                            .actorId = actorId,
                            .branchId = QString(),
                            .action = QStringLiteral("SAVE_LOCAL_SERVICE_REQUEST"),
                            .entityType = kind,
                            .entityId = id,
                            .description = QStringLiteral("Permintaan layanan disimpan untuk dikirim saat online"),
                            .afterValue = toJsonText(target),
                            .reason = QStringLiteral("Koneksi layanan tidak tersedia")};
    // The body captures every value by copy, so nothing it uses refers to this coroutine's locals.
    auto saving = m_database.run([id, kind, title, actorId, payloadText, createdAt, audit](Connection& connection) {
        // The insert and the audit share this transaction. commit is reached only when both have
        // succeeded.
        Transaction transaction(connection);
        connection.execute(QStringLiteral("INSERT INTO local_service_requests (id, kind, title, payload, status, "
                                          "created_at, actor_id) VALUES (?, ?, ?, ?, 'PENDING', ?, ?)"),
                           {id, kind, title, payloadText, createdAt, actorId});
        writeAudit(connection, audit);
        transaction.commit();
    });
    co_await std::move(saving);
}

QCoro::Task<QList<Row>> ServiceRequestStore::localServiceRequests(bool pendingOnly)
{
    auto reading = m_database.run([pendingOnly](Connection& connection) {
        // rowid DESC breaks ties between requests with the same created_at, so the order stays the
        // same from one read to the next.
        return connection.query(pendingOnly ? QStringLiteral("SELECT * FROM local_service_requests WHERE status = "
                                                             "'PENDING' ORDER BY created_at DESC, rowid DESC")
                                            : QStringLiteral("SELECT * FROM local_service_requests ORDER BY "
                                                             "created_at DESC, rowid DESC"));
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> ServiceRequestStore::markLocalServiceRequestSent(QString requestId)
{
    auto marking = m_database.run([requestId](Connection& connection) {
        // There is no status condition, so marking a row that is already SENT leaves it SENT.
        connection.execute(QStringLiteral("UPDATE local_service_requests SET status = 'SENT' WHERE id = ?"),
                           {requestId});
    });
    co_await std::move(marking);
}

}  // namespace tessaly
