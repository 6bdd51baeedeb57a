/*
 * Builds the CSV export of the transaction history: a byte-order mark, a header, one 15-cell line
 * per entry and a TOTAL line. The file is produced either in memory through historyCsv or in
 * blocks through ReportExportService::writeInBlocks, and both paths join the same pieces. Every
 * line begins with its own line break, so the header carries no trailing break and each block or
 * tail can be appended as it is. The cashier-name, sync-status, compact-date and file-name helpers
 * are also used by the PDF report.
 */
#include "pages/reports/history_export.h"

#include "core/text_format.h"
#include "data/files/report_export_service.h"
#include "domain/json_reading.h"

#include <QDate>
#include <QDateTime>

#include <nlohmann/json.hpp>

#include <chrono>

namespace tessaly {

namespace {

QString exportCell(const Json& value)
{
    return ReportExportService::csvCell(value);
}

QString exportTextCell(const QString& text)
{
    return ReportExportService::csvCell(text);
}

void appendCsvLine(QByteArray& out, const QStringList& cells)
{
    out += ReportExportService::csvLineBreak();
    out += ReportExportService::csvLine(cells).toUtf8();
}

}  // namespace

// A cashier_name of "-" is treated like an empty one and falls through to the directory lookup by
// cashier_id.
QString reportCashierName(const HistoryEntry& entry, const ReportDirectory& directory)
{
    const QString named = entry.text(HistoryKey::CashierName).trimmed();
    if (!named.isEmpty() && named != QLatin1String("-"))
        return named;
    const QString id = entry.text(HistoryKey::CashierId);
    return id.isEmpty() ? QStringLiteral("-") : directory.cashierName(id);
}

QString reportSyncStatus(const Json& value, bool english)
{
    if (value.is_null())
        return QStringLiteral("-");
    // Lower-casing first lets "SYNCED" or "Pending" match too; unknown statuses come back
    // lower-cased.
    const QString status = jsonText(value).toLower();
    if (status == QLatin1String("synced"))
        return english ? QStringLiteral("Synced") : QStringLiteral("Tersinkron");
    if (status == QLatin1String("pending"))
        return english ? QStringLiteral("Pending") : QStringLiteral("Tertunda");
    return status;
}

// A parsed instant is shown in local time as "DD/MM/YYYY", a line break and "HH:MM". Unparsable
// text only has its first "T" replaced, so "2024-03-01Tx" gives "2024-03-01 x".
QString compactReportDate(const QString& text)
{
    const std::optional<Timestamp> instant = tryParseIso(text);
    if (!instant) {
        QString unchanged = text;
        const qsizetype separator = unchanged.indexOf(QLatin1Char('T'));
        if (separator >= 0)
            unchanged[separator] = QLatin1Char(' ');
        return unchanged;
    }
    const qint64 seconds = std::chrono::floor<std::chrono::seconds>(*instant).time_since_epoch().count();
    const QDateTime local = QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime);
    const QDate day = local.date();
    return QStringLiteral("%1/%2/%3\n%4:%5")
        .arg(day.day(), 2, 10, QLatin1Char('0'))
        .arg(day.month(), 2, 10, QLatin1Char('0'))
        .arg(day.year())
        .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

QString historyExportFileName(const QString& extension, Timestamp now, bool english)
{
    // The first ten characters of the local ISO stamp are the local date, YYYY-MM-DD.
    const QString day = toIsoLocal(now).left(10);
    return (english ? QStringLiteral("sales-report-") : QStringLiteral("laporan-penjualan-")) + day + QLatin1Char('.') +
           extension;
}

QByteArray historyCsvHeader(bool english)
{
    return english ? QByteArrayLiteral(
                         "Time,Transaction ID,Branch,Cashier,Payment Method,Item Name,Item Quantities,"
                         "Payment Detail,Net Quantity,Discount,Net Amount,Paid,Change,Sale Status,"
                         "Synchronization")
                   : QByteArrayLiteral(
                         "Waktu,ID Transaksi,Cabang,Kasir,Metode Pembayaran,Nama Barang,Kuantitas per "
                         "Barang,Detail Pembayaran,Jumlah Bersih,Diskon,Nilai Bersih,Dibayar,Kembalian,"
                         "Status Penjualan,Sinkronisasi");
}

QByteArray historyCsvLines(const HistoryExportRows& rows, qint64 begin, qint64 end, bool english)
{
    QByteArray out;
    // Reserves about 256 bytes per row to avoid regrowing the buffer for large ranges.
    out.reserve((end - begin) * 256);
    const ReportLookups& lookups = *rows.lookups;
    for (qint64 index = begin; index < end; ++index) {
        const HistoryEntry& entry = rows.rows.at(index);
        // Cells 6 and 7 read items.at(0) and items.at(1), so visibleItemColumns must return at
        // least two entries.
        const QStringList items = visibleItemColumns(entry);
        // The cell order must match historyCsvHeader. The quantity and amount columns use the net
        // rules rather than the raw total.
        appendCsvLine(
            out,
            {exportCell(entry.value(HistoryKey::OccurredAt)), exportCell(entry.value(HistoryKey::Id)),
             exportCell(entry.value(HistoryKey::BranchId)), exportTextCell(reportCashierName(entry, lookups.directory)),
             exportCell(entry.value(HistoryKey::PaymentMethod)), exportTextCell(items.at(0)),
             exportTextCell(items.at(1)), exportCell(entry.value(HistoryKey::PaymentDetail)),
             exportCell(Json(entry.netItemQuantity())), exportCell(entry.value(HistoryKey::Discount)),
             exportCell(Json(entry.netTotal())), exportCell(entry.value(HistoryKey::Paid)),
             exportCell(entry.value(HistoryKey::ChangeAmount)), exportTextCell(entry.statusText(english)),
             exportTextCell(reportSyncStatus(entry.value(HistoryKey::SyncStatus), english))});
    }
    return out;
}

QByteArray historyCsvTotalLine(const QList<HistoryEntry>& rows)
{
    double quantity = 0;
    qint64 discount = 0;
    qint64 net = 0;
    qint64 paid = 0;
    qint64 change = 0;
    // Voided rows are left out of every sum, but the row count is unchanged.
    for (const HistoryEntry& entry : rows) {
        if (entry.isVoided())
            continue;
        quantity += entry.netItemQuantity();
        discount += entry.amount(HistoryKey::Discount);
        net += entry.netTotal();
        paid += entry.amount(HistoryKey::Paid);
        change += entry.amount(HistoryKey::ChangeAmount);
    }
    const QString empty = exportTextCell(QString());
    QStringList cells{exportTextCell(QStringLiteral("TOTAL"))};
    // Seven blanks after TOTAL cover the columns from Transaction ID through Payment Detail, so
    // the sums start under Net Quantity.
    for (int i = 0; i < 7; ++i)
        cells.append(empty);
    // Rounding to three decimals keeps sums of fractional quantities from printing binary residue.
    // The two trailing blanks fill the status and sync columns, making 15 cells.
    cells += {exportCell(Json(roundToDecimals(quantity, 3))),
              exportCell(Json(discount)),
              exportCell(Json(net)),
              exportCell(Json(paid)),
              exportCell(Json(change)),
              empty,
              empty};
    QByteArray out;
    appendCsvLine(out, cells);
    return out;
}

QByteArray historyCsv(const HistoryExportRows& rows, bool english)
{
    // Produces the same bytes as writeHistoryCsv, but all in memory at once.
    QByteArray out = ReportExportService::byteOrderMark() + historyCsvHeader(english);
    out += historyCsvLines(rows, 0, rows.rows.size(), english);
    out += historyCsvTotalLine(rows.rows);
    return out;
}

bool writeHistoryCsv(const QString& path, const HistoryExportRows& rows, bool english, ExportProgress& progress)
{
    const QByteArray head = ReportExportService::byteOrderMark() + historyCsvHeader(english);
    // The TOTAL line needs every row, so it is computed before any block is written.
    const QByteArray tail = historyCsvTotalLine(rows.rows);
    // The lambda captures rows by reference; it runs only inside this call.
    return ReportExportService::writeInBlocks(
        path, head, rows.rows.size(), kHistoryCsvBlockRows,
        [&rows, english](qint64 begin, qint64 end) { return historyCsvLines(rows, begin, end, english); }, tail,
        progress);
}

}  // namespace tessaly
