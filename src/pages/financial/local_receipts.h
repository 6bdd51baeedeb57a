#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

class LocalDatabase;

// The receipts that the financial page builds from this terminal's own records when the server cannot give them.

// The receipt of the local closing record of this id. Fails with "Dokumen tutup lokal tidak ditemukan" when the
// terminal has no such record.
QCoro::Task<QByteArray> localClosingReceipt(LocalDatabase& database, QString closingId, QString languageCode);

// The sales report of the days from start to end (the whole last day, to its last fraction of a second): every
// sale of this terminal's ledger not voided, of any branch, oldest first.
QCoro::Task<QByteArray> localSalesReportReceipt(LocalDatabase& database, QDate start, QDate end, QString languageCode);

}  // namespace tessaly
