#pragma once

#include "core/app_error.h"
#include "core/fake_clock.h"
#include "core/json.h"
#include "data/database/local_database.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/temp_data_folder.h"

#include <QList>
#include <QString>

namespace tessaly::testing {

// A fresh database for the master-data store tests, with short ways to look at and arrange its rows.
struct MasterDataFixture {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};

    // The clock's now as the local row form writes it (TZ=Asia/Jakarta).
    QString nowLocal() const { return toIsoLocal(clock.now()); }

    QList<Row> rows(const QString& sql, const QList<SqlValue>& arguments = {})
    {
        return awaitTask(database.run([sql, arguments](Connection& c) { return c.query(sql, arguments); }));
    }

    // The one row the query finds, or an empty row.
    Row firstRow(const QString& sql, const QList<SqlValue>& arguments = {})
    {
        const QList<Row> found = rows(sql, arguments);
        return found.isEmpty() ? Row() : found.first();
    }

    void exec(const QString& sql, const QList<SqlValue>& arguments = {})
    {
        awaitTask(database.run([sql, arguments](Connection& c) { c.execute(sql, arguments); }));
    }

    void script(const QString& sql)
    {
        awaitTask(database.run([sql](Connection& c) { c.executeScript(sql); }));
    }

    qint64 count(const QString& table, const QString& condition = QStringLiteral("1"),
                 const QList<SqlValue>& arguments = {})
    {
        return firstRow(QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(table, condition), arguments)
            .integer(QStringLiteral("n"));
    }

    Row outboxRow(const QString& transactionId)
    {
        return firstRow(QStringLiteral("SELECT * FROM sync_queue WHERE transaction_id = ?"), {transactionId});
    }

    // The payload text of the outbox row, or the empty text when there is none.
    QString outboxPayload(const QString& transactionId)
    {
        const Row row = outboxRow(transactionId);
        return row.isEmpty() ? QString() : row.text(QStringLiteral("payload"));
    }

    void queueRow(const QString& transactionId, const QString& status = QStringLiteral("pending"))
    {
        exec(QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, status, created_at) "
                            "VALUES (?, '{}', ?, '2023-01-01T00:00:00.000Z')"),
             {transactionId, status});
    }

    // Makes every later insert into the table fail as a full disk would, to show that nothing is half-written.
    void failInsertsInto(const QString& table, const QString& when = QStringLiteral("1"))
    {
        script(QStringLiteral("CREATE TRIGGER fail_%1 BEFORE INSERT ON %1 WHEN %2 BEGIN SELECT RAISE(ABORT, "
                              "'database or disk is full'); END;")
                   .arg(table, when));
    }
};

}  // namespace tessaly::testing
