#pragma once

#include "data/documents/roll_report_pdf.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

// What the sales report receipt that the terminal builds itself from its own ledger prints.
struct SalesReportContent {
    struct Sale {
        QString occurredAt;
        QString paymentMethod;
        qint64 total = 0;
    };
    bool english = false;
    QString periodStart;
    QString periodEnd;
    // In the order they are printed.
    QList<Sale> sales;
};

// The receipt's lines: the title, the period, one line per sale, the count, the revenue (the sum of the totals)
// and the status.
QList<RollReportLine> salesReportLines(const SalesReportContent& content);

// The receipt as an 80 mm roll PDF, built on the thread pool.
QCoro::Task<QByteArray> buildSalesReportReceipt(SalesReportContent content);

}  // namespace tessaly
