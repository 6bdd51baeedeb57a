#pragma once

#include "core/json.h"
#include "core/row.h"

#include <QDate>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class Clock;
class LocalDatabase;

// The days a closing covers, as the rows' ISO-8601 texts compare: from the first day's midnight up to, not
// including, the midnight after the last day.
struct ClosingWindow {
    // "2023-11-01"
    QString start;
    // The last day itself, inclusive.
    QString lastDay;
    // The day after the last day: the exclusive end.
    QString endBefore;
};

ClosingWindow closingWindow(const QDate& first, const QDate& last);

// What a closing reads of one branch's window in the local database.
struct ClosingReads {
    // The sales not voided, by time then id: id, occurred_at, cashier_id, payment_method, status, total, tax,
    // discount, subtotal and refund_amount (the sum of the sale's returns, whatever their date).
    QList<Row> sales;
    // Every line of those sales in the same order, then by line id: sale_id, product_name, quantity (left after
    // returns) and unit_price.
    QList<Row> lines;
    // Per product: name, qty, subtotal and hpp (ClosingStore::localClosingItemRows).
    QList<Row> itemRows;
    qint64 expenses = 0;
    qint64 cardFees = 0;
    // Refunds of the branch's returns made in the window, all and those paid in cash.
    qint64 returns = 0;
    qint64 cashRefunds = 0;
    // The opening cash of the shifts open at any time in the window.
    qint64 openingFloat = 0;
    // The cash drawer's entries in the window: type, amount and method.
    QList<Row> cashTransactions;
};

// The refusal when a sale of the window has no line, or a line with quantity left has no cost at sale.
QString missingCostText();

// Reads the window for the branch; fails with missingCostText() (a state error) before reading the rest.
QCoro::Task<ClosingReads> readClosingPeriod(LocalDatabase& database, QString branchId, ClosingWindow window);

// The closing's figures as the JSON object that is stored with the closing and sent to the server, its keys in
// their fixed order, except that receipt_details is left empty: closingSnapshotText writes the sale lines into the
// text. offline: the caller found the server unreachable.
Json closingSnapshot(const ClosingReads& reads, qint64 countedCash, bool offline, const QString& terminalId);

// The snapshot's text as it is stored and sent: the compact JSON text of the snapshot with one object per line of
// the sales in receipt_details (ClosingReads::sales and ClosingReads::lines).
QString closingSnapshotText(const Json& snapshot, const QList<Row>& sales, const QList<Row>& lines);

// The local closing row for the table closings, its figures taken from the snapshot, its text snapshotText.
Row localClosingRow(const QString& id, const QString& branchId, const QString& periodType, const ClosingWindow& window,
                    qint64 countedCash, const QString& actorId, const QString& createdAt, const Json& snapshot,
                    const QString& snapshotText);

// What a local closing record is made of, besides the local database.
struct LocalClosingRequest {
    QString branchId;
    QString actorId;
    // "DAILY" or "MONTHLY".
    QString periodType;
    QDate start;
    // The last day, inclusive.
    QDate end;
    qint64 countedCash = 0;
    // The caller found the server unreachable.
    bool offline = false;
};

// Reads the period, builds the snapshot on the thread pool and stores the record "LOCAL-" + a UUID v4: its id, or
// nothing when the branch already has a closing of this type and start. Fails with missingCostText(), storing
// nothing, when a sold line lacks its cost.
QCoro::Task<std::optional<QString>> storeLocalClosing(LocalDatabase& database, const Clock& clock,
                                                      LocalClosingRequest request);

}  // namespace tessaly
