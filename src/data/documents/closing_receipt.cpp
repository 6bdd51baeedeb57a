/*
 * Turns a ClosingReceiptContent into the ordered lines of a roll receipt and renders them to PDF
 * bytes with buildRollReportPdf. The line list is built on the calling thread only when
 * closingReceiptLines is called directly; buildClosingReceipt runs both steps through runOffThread
 * and hands back the bytes to the awaiting coroutine.
 */
#include "data/documents/closing_receipt.h"

#include "core/async.h"
#include "data/documents/receipt_service.h"

namespace tessaly {

QList<RollReportLine> closingReceiptLines(const ClosingReceiptContent& content)
{
    using Line = RollReportLine;
    // Each money line is its label, a colon and the amount formatted by ReceiptService::money.
    const auto amount = [](const QString& label, qint64 value) {
        return Line::line(label + QStringLiteral(": ") + ReceiptService::money(value));
    };
    QList<Line> lines;
    // The fixed part of the receipt is 26 lines, so 30 plus one line per payment and per item
    // covers the whole list without regrowth.
    lines.reserve(30 + content.payments.size() + content.items.size());
    lines << Line::line(content.title, true, 13) << Line::line(QStringLiteral("Dokumen: ") + content.documentNumber)
          << Line::line(QStringLiteral("Periode: %1 s.d. %2").arg(content.periodStart, content.periodEnd))
          << Line::line(QStringLiteral("Kasir: ") + content.actorId) << Line::divider()
          << Line::line(content.summaryHeading, true)
          << Line::line(QStringLiteral("Transaksi: %1  ·  Qty: %2")
                            .arg(QString::number(content.transactions), QString::number(content.quantity, 'f', 2)))
          << amount(QStringLiteral("Omzet"), content.revenue) << amount(QStringLiteral("Diskon"), content.discount)
          << amount(QStringLiteral("Retur"), content.returns) << amount(QStringLiteral("Pajak"), content.tax)
          << amount(QStringLiteral("HPP"), content.hpp) << amount(QStringLiteral("Biaya"), content.expenses)
          << Line::gap(5) << Line::line(content.paymentHeading, true);
    for (const ClosingReceiptContent::Payment& payment : content.payments)
        lines << amount(payment.method, payment.amount);
    lines << Line::gap(5) << Line::line(content.itemHeading, true);
    // The item quantity is printed as the text it already is, with no formatting.
    for (const ClosingReceiptContent::Item& item : content.items) {
        lines << Line::line(
            QStringLiteral("%1  x%2  %3").arg(item.name, item.quantity, ReceiptService::money(item.subtotal)));
    }
    lines << Line::divider() << amount(QStringLiteral("Kas seharusnya"), content.expectedCash)
          << amount(QStringLiteral("Kas fisik"), content.countedCash)
          << amount(QStringLiteral("Selisih kas"), content.difference) << Line::divider()
          << Line::line(QStringLiteral("Kasir: ") + QString(20, QLatin1Char('_')))
          << Line::line(QStringLiteral("Supervisor: ") + QString(16, QLatin1Char('_'))) << Line::gap(6)
          << Line::line(QStringLiteral("Status: ") + content.status);
    return lines;
}

QCoro::Task<QByteArray> buildClosingReceipt(ClosingReceiptContent content)
{
    // The content is moved into the closure, so the job owns its own copy while it runs on another
    // thread.
    auto building =
        runOffThread([content = std::move(content)] { return buildRollReportPdf(closingReceiptLines(content)); });
    co_return co_await std::move(building);
}

}  // namespace tessaly
