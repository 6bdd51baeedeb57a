#pragma once

#include "core/json.h"
#include "core/row.h"
#include "core/timestamp.h"
#include "data/database/sqlite/statement.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tessaly {

class Clock;
class Connection;
struct AuditFields;

// The writes of one import, each statement prepared once and run for every row: the row itself, its uploads, a new
// product's branch stock and the audit entry. They write what upsertRow, queueSync, setBranchStock and writeAudit
// write, inside the import's transaction; a database error passes to the caller and rolls it back.
class MasterDataImportWriter {
public:
    MasterDataImportWriter(Connection& connection, const Clock& clock, QString table);
    ~MasterDataImportWriter();
    MasterDataImportWriter(const MasterDataImportWriter&) = delete;
    MasterDataImportWriter& operator=(const MasterDataImportWriter&) = delete;

    // Every row of an import has the columns of the first.
    void upsertRow(const Row& row);
    void queueSync(const QString& endpoint, const QString& transactionId, const Json& body);
    void setBranchStock(const QString& branchId, const QString& productId, double quantity);
    void writeAudit(const AuditFields& fields);

private:
    // The outbox's created_at of now, formatted once for all rows of the same millisecond.
    const QString& createdAt();

    Connection& m_connection;
    const Clock& m_clock;
    const QString m_table;
    QStringList m_upsertColumns;
    std::unique_ptr<Statement> m_upsert;
    Statement m_queue;
    Statement m_stock;
    Statement m_audit;
    Timestamp m_createdAtInstant;
    QString m_createdAt;
};

}  // namespace tessaly
