#pragma once

#include "core/row.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class Connection;
class LocalDatabase;

// The cash that a shift's drawer should hold at the closing moment: the opening cash, plus the cash taken in by
// the shift's sales (not voided, between opened_at and closedAt inclusive), minus the cash (TUNAI) refunds of the
// shift's cashier in its branch in the same span. shift is a cash_shifts row.
qint64 expectedShiftCash(Connection& connection, const Row& shift, const QString& closedAt);

// Cash shifts of the cashiers on this terminal (cash_shifts), each opening and closing with its audit row and
// its outbox row.
class ShiftStore {
public:
    explicit ShiftStore(LocalDatabase& database);

    // The branch's newest shifts by opened_at (id, cashier_id, opened_at, status), at most `limit`.
    QCoro::Task<QList<Row>> recentShifts(QString branchId, int limit);

    // The open shift of the cashier in the branch, or nothing.
    QCoro::Task<std::optional<Row>> activeShift(QString cashierId, QString branchId);

    // Opens a shift with the cash in the drawer. Fails with "Shift kasir masih terbuka" while the cashier has an
    // open shift in that branch.
    QCoro::Task<> openShift(QString branchId, QString cashierId, qint64 openingCash);

    // Closes the shift (a row as activeShift returned it) with the counted cash and records the difference to the
    // expected cash. Fails with "Shift sudah ditutup" for a row that is not open, "Alasan selisih kas minimal 5
    // karakter" for a difference whose trimmed note is shorter than 5 characters, and "Shift sudah ditutup di
    // jendela lain" when the shift was closed meanwhile. All are StateErrors.
    QCoro::Task<> closeShift(qint64 countedCash, QString note, Row shift);

    // The shifts of the branch whose status, lower-cased, is "open".
    QCoro::Task<qint64> openShiftCount(QString branchId);

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
