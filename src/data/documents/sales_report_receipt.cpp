/*
 * Turns a sales report's content into roll report lines and builds them into an 80 mm PDF on a
 * worker thread. salesReportLines has no side effects, so the lines can be checked apart from the
 * PDF. buildSalesReportReceipt moves the content into the task and runs both steps there.
 */
#include "data/documents/sales_report_receipt.h"

#include "core/async.h"
#include "data/documents/receipt_service.h"

namespace tessaly {

QList<RollReportLine> salesReportLines(const SalesReportContent& content)
{
    using Line = RollReportLine;
    const auto text = [&content](const char* indonesian, const char* english) {
        // The texts are decoded as UTF-8 because some hold non-ASCII characters such as "·".
        return QString::fromUtf8(content.english ? english : indonesian);
    };
    QList<Line> lines;
    lines.reserve(content.sales.size() + 9);
    lines << Line::line(text("LAPORAN PENJUALAN (LOKAL)", "SALES REPORT (LOCAL)"), true, 13)
          << Line::line(content.periodStart + QStringLiteral(" s.d. ") + content.periodEnd) << Line::divider();
    // Summed in 64 bits from the same totals the sale lines show, so the revenue line always
    // agrees with them.
    qint64 revenue = 0;
    for (const SalesReportContent::Sale& sale : content.sales) {
        revenue += sale.total;
        lines << Line::line(
            QStringLiteral("%1  %2  %3").arg(sale.occurredAt, sale.paymentMethod, ReceiptService::money(sale.total)));
    }
    lines << Line::divider()
          << Line::line(text("Transaksi: ", "Transactions: ") + QString::number(content.sales.size()))
          << Line::line(text("Omzet: ", "Revenue: ") + ReceiptService::money(revenue), true) << Line::gap(8)
          << Line::line(text("Status: Lokal · Menunggu sinkronisasi", "Status: Local · Pending sync"));
    return lines;
}

QCoro::Task<QByteArray> buildSalesReportReceipt(SalesReportContent content)
{
    auto building =
        runOffThread([content = std::move(content)] { return buildRollReportPdf(salesReportLines(content)); });
    co_return co_await std::move(building);
}

}  // namespace tessaly
