#pragma once

#include "data/documents/roll_report_pdf.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

// What the closing receipt that the terminal builds itself prints, every text already in its language.
struct ClosingReceiptContent {
    struct Payment {
        QString method;
        qint64 amount = 0;
    };
    struct Item {
        QString name;
        // The quantity as its plain number text.
        QString quantity;
        qint64 subtotal = 0;
    };

    // "TUTUP HARIAN", "CLOSING MONTHLY".
    QString title;
    QString documentNumber;
    QString periodStart;
    QString periodEnd;
    QString actorId;
    QString summaryHeading;
    QString paymentHeading;
    QString itemHeading;
    qint64 transactions = 0;
    double quantity = 0;
    qint64 revenue = 0;
    qint64 discount = 0;
    qint64 returns = 0;
    qint64 tax = 0;
    qint64 hpp = 0;
    qint64 expenses = 0;
    QList<Payment> payments;
    QList<Item> items;
    qint64 expectedCash = 0;
    qint64 countedCash = 0;
    qint64 difference = 0;
    QString status;
};

// The receipt's lines from the title to the status, in their order.
QList<RollReportLine> closingReceiptLines(const ClosingReceiptContent& content);

// The receipt as an 80 mm roll PDF, built on the thread pool.
QCoro::Task<QByteArray> buildClosingReceipt(ClosingReceiptContent content);

}  // namespace tessaly
