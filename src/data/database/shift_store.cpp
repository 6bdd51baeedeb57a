/*
 * Handles the cash shifts of cashiers. Opening a shift checks that the cashier has no open shift
 * in the branch. It then inserts the row, queues an outbox entry and writes an audit row, all in
 * one transaction. Closing works out the expected drawer cash from sales and cash refunds, and
 * records the counted cash and the difference. It then queues and audits in the same way, inside
 * one transaction. expectedShiftCash takes an open connection, so it runs inside the caller's
 * transaction. The read calls list recent shifts, find the active shift and count open shifts in a
 * branch.
 */
#include "data/database/shift_store.h"

#include "core/app_error.h"
#include "core/timestamp.h"
#include "data/database/audit_writer.h"
#include "data/database/local_database.h"
#include "data/database/outbox_writer.h"
#include "data/database/sqlite/transaction.h"

#include <QUuid>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessaly {

namespace {

// The comparison ignores case, so "tunai" and "Cash" count as cash. Any other method text counts
// as non-cash.
bool isCashMethod(const QString& method)
{
    const QString upper = method.toUpper();
    return upper == QLatin1String("TUNAI") || upper == QLatin1String("CASH");
}

std::optional<Row> findActiveShift(Connection& connection, const QString& cashierId, const QString& branchId)
{
    const QList<Row> rows = connection.query(QStringLiteral("SELECT * FROM cash_shifts WHERE cashier_id = ? AND "
                                                            "status = 'open' AND branch_id = ? LIMIT 1"),
                                             {cashierId, branchId});
    // Only one row is returned, even if several open rows match.
    return rows.isEmpty() ? std::nullopt : std::optional<Row>(rows.first());
}

// The cash one sale put into the drawer. With payment splits: its cash splits less the change they paid back;
// without: paid less change for a cash payment, nothing for any other method.
qint64 saleCashIn(Connection& connection, const Row& sale)
{
    // Change is recorded on the sale itself, not on its splits.
    const qint64 change = sale.integer(QStringLiteral("change_amount"));
    const QList<Row> splits =
        connection.query(QStringLiteral("SELECT method, amount FROM local_sale_payment_splits WHERE sale_id = ?"),
                         {sale.value(QStringLiteral("id"))});
    if (splits.isEmpty()) {
        // For example, a TUNAI sale with paid 100000 and change 15000 adds 85000. The same sale
        // paid by any other method adds 0.
        return isCashMethod(sale.text(QStringLiteral("payment_method"))) ? sale.integer(QStringLiteral("paid")) - change
                                                                         : 0;
    }
    qint64 cashSplits = 0;
    for (const Row& split : splits) {
        if (isCashMethod(split.text(QStringLiteral("method"))))
            cashSplits += split.integer(QStringLiteral("amount"));
    }
    // Change is taken only from the cash splits and is capped there, so the result is never
    // negative. Cash splits of 50000 with change 70000 give 0; with change 20000 they give 30000.
    return cashSplits - std::min(cashSplits, change);
}

}  // namespace

qint64 expectedShiftCash(Connection& connection, const Row& shift, const QString& closedAt)
{
    const QString cashierId = shift.text(QStringLiteral("cashier_id"));
    const QString branchId = shift.text(QStringLiteral("branch_id"));
    const QString openedAt = shift.text(QStringLiteral("opened_at"));

    // The bounds are compared as text and are inclusive at both ends. The span is therefore
    // correct only when occurred_at sorts like the toIsoLocal texts used for opened_at and
    // closedAt.
    const QList<Row> sales = connection.query(
        QStringLiteral("SELECT id, payment_method, paid, change_amount FROM sales_history WHERE cashier_id = ? "
                       "AND branch_id = ? AND status <> 'VOIDED' AND CAST(occurred_at AS TEXT) >= ? "
                       "AND CAST(occurred_at AS TEXT) <= ?"),
        {cashierId, branchId, openedAt, closedAt});
    qint64 cashIn = 0;
    // saleCashIn runs one split query for each sale in the span.
    for (const Row& sale : sales)
        cashIn += saleCashIn(connection, sale);

    // An aggregate always returns one row, so first() has a row to read, and COALESCE turns "no
    // refunds" into 0. Refunds are matched through actor_id against the shift's cashier. Only a
    // refund_method of exactly 'TUNAI' is counted.
    const qint64 refunds =
        connection
            .query(QStringLiteral("SELECT COALESCE(SUM(refund_amount),0) AS refunds FROM sales_returns WHERE "
                                  "actor_id = ? AND branch_id = ? AND refund_method = 'TUNAI' AND occurred_at >= ? "
                                  "AND occurred_at <= ?"),
                   {cashierId, branchId, openedAt, closedAt})
            .first()
            .integer(QStringLiteral("refunds"));

    // For example, opening cash 200000, cash in 850000 and refunds 50000 give 1000000.
    return shift.integer(QStringLiteral("opening_cash")) + cashIn - refunds;
}

ShiftStore::ShiftStore(LocalDatabase& database) : m_database(database) {}

QCoro::Task<QList<Row>> ShiftStore::recentShifts(QString branchId, int limit)
{
    auto reading = m_database.run([branchId, limit](Connection& connection) {
        return connection.query(QStringLiteral("SELECT id, cashier_id, opened_at, status FROM cash_shifts "
                                               "WHERE branch_id = ? ORDER BY opened_at DESC LIMIT ?"),
                                {branchId, qint64(limit)});
    });
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<Row>> ShiftStore::activeShift(QString cashierId, QString branchId)
{
    auto reading = m_database.run(
        [cashierId, branchId](Connection& connection) { return findActiveShift(connection, cashierId, branchId); });
    co_return co_await std::move(reading);
}

QCoro::Task<> ShiftStore::openShift(QString branchId, QString cashierId, qint64 openingCash)
{
    const Clock& clock = m_database.clock();
    // The body reads the time itself, so the timestamps reflect when the body runs, not when
    // openShift was called.
    auto opening = m_database.run([&clock, branchId, cashierId, openingCash](Connection& connection) {
        // Checked in the same body as the insert, so no other opening can slip in between.
        if (findActiveShift(connection, cashierId, branchId))
            throw StateError(QStringLiteral("Shift kasir masih terbuka"));
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const Timestamp now = clock.now();
        // opened_at is stored as local-time text, which is the form expectedShiftCash later
        // compares. The outbox body carries the UTC form instead.
        const QString openedAt = toIsoLocal(now);

        Transaction transaction(connection);
        connection.execute(QStringLiteral("INSERT INTO cash_shifts (id, branch_id, cashier_id, opened_at, "
                                          "opening_cash, status) VALUES (?, ?, ?, ?, ?, 'open')"),
                           {id, branchId, cashierId, openedAt, openingCash});
        // The same id is used for the row, the outbox key "SHIFT-OPEN-<id>" and the audit
        // entityId.
        const Json body{{"id", toStdString(id)},
                        {"branchId", toStdString(branchId)},
                        {"cashierId", toStdString(cashierId)},
                        {"openedAt", toStdString(toIsoUtc(now))},
                        {"openingCash", openingCash}};
        queueSync(connection, clock, QStringLiteral("/api/v1/operations/shifts/open"),
                  QStringLiteral("SHIFT-OPEN-") + id, body);
        writeAudit(connection, {.occurredAt = openedAt,
                                .actorId = cashierId,
                                .branchId = branchId,
                                .action = QStringLiteral("SHIFT_OPEN"),
                                .entityType = QStringLiteral("SHIFT"),
                                .entityId = id,
                                .description = QStringLiteral("Buka shift kasir"),
                                .afterValue = QStringLiteral("modal=%1").arg(openingCash)});
        transaction.commit();
    });
    co_await std::move(opening);
}

QCoro::Task<> ShiftStore::closeShift(qint64 countedCash, QString note, Row shift)
{
    // This check uses the row the caller passed in, which may be out of date. The conditional
    // UPDATE below catches a shift that was closed after the row was read.
    if (shift.optionalText(QStringLiteral("status")) != QStringLiteral("open"))
        throw StateError(QStringLiteral("Shift sudah ditutup"));
    const Clock& clock = m_database.clock();
    auto closing = m_database.run([&clock, countedCash, note, shift](Connection& connection) {
        Transaction transaction(connection);
        const Timestamp now = clock.now();
        const QString closedAt = toIsoLocal(now);
        // The figure is computed inside the transaction with the same closedAt that gets stored,
        // so sales up to the closing moment are counted.
        const qint64 expected = expectedShiftCash(connection, shift, closedAt);
        const qint64 difference = countedCash - expected;
        const QString trimmedNote = note.trimmed();
        // For example, counted 995000 against expected 1000000 gives a difference of -5000. A note
        // of "  ok " trims to 2 characters and fails. A zero difference needs no note.
        if (difference != 0 && trimmedNote.size() < 5)
            throw StateError(QStringLiteral("Alasan selisih kas minimal 5 karakter"));

        const QString id = shift.text(QStringLiteral("id"));
        // The status condition makes the close conditional: changed is 1 only when this call moved
        // the row from open to closed.
        const int changed =
            connection.execute(QStringLiteral("UPDATE cash_shifts SET closed_at = ?, expected_cash = ?, "
                                              "counted_cash = ?, difference = ?, note = ?, status = 'closed' "
                                              "WHERE id = ? AND status = 'open'"),
                               {closedAt, expected, countedCash, difference, trimmedNote, id});
        // Throwing here means commit is never reached, so no outbox or audit row is written for
        // this close.
        if (changed != 1)
            throw StateError(QStringLiteral("Shift sudah ditutup di jendela lain"));
        // Only the counted cash, note and time are sent to the server. The expected cash and the
        // difference stay in the local row and the audit entry.
        const Json body{
            {"countedCash", countedCash}, {"note", toStdString(trimmedNote)}, {"closedAt", toStdString(toIsoUtc(now))}};
        queueSync(connection, clock, QStringLiteral("/api/v1/operations/shifts/%1/close").arg(id),
                  QStringLiteral("SHIFT-CLOSE-") + id, body);
        writeAudit(connection, {.occurredAt = closedAt,
                                .actorId = shift.text(QStringLiteral("cashier_id")),
                                .branchId = shift.text(QStringLiteral("branch_id")),
                                .action = QStringLiteral("SHIFT_CLOSE"),
                                .entityType = QStringLiteral("SHIFT"),
                                .entityId = id,
                                .description = QStringLiteral("Tutup shift kasir"),
                                .beforeValue = QStringLiteral("harus=%1").arg(expected),
                                .afterValue = QStringLiteral("fisik=%1; selisih=%2").arg(countedCash).arg(difference),
                                .reason = trimmedNote});
        transaction.commit();
    });
    co_await std::move(closing);
}

QCoro::Task<qint64> ShiftStore::openShiftCount(QString branchId)
{
    auto counting = m_database.run([branchId](Connection& connection) {
        return connection
            .query(
                QStringLiteral("SELECT COUNT(*) AS n FROM cash_shifts WHERE branch_id = ? AND LOWER(status) = 'open'"),
                {branchId})
            .first()
            .integer(QStringLiteral("n"));
    });
    co_return co_await std::move(counting);
}

}  // namespace tessaly
