// The financial page's closing report, its two receipts and its report exports.

#include "core/clock.h"
#include "core/timestamp.h"
#include "data/database/local_database.h"
#include "data/database/sqlite/connection.h"
#include "data/documents/receipt_service.h"
#include "data/sync/download_watch.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "pages/financial/central_server_need.h"
#include "pages/financial/closing_report_dialog.h"
#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_values.h"
#include "pages/financial/local_receipts.h"
#include "pages/financial/report_download_progress.h"
#include "pages/financial/report_export_rules.h"
#include "pages/reports/report_export_dialog.h"
#include "pages/reports/report_export_options.h"
#include "platform/file_selector.h"
#include "platform/platform_plugins.h"
#include "workspace/workspace.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <exception>
#include <functional>
#include <optional>

namespace tessaly {

namespace {

// The print job's name for a closing receipt.
const QString kClosingReceiptJob = QStringLiteral("Struk tutup buku");
const QString kSalesReportJob = QStringLiteral("Struk laporan penjualan");
// printedNotice compares the reported printer with this name to tell that the system print dialog
// was used.
const QString kDialogPrinterName = QStringLiteral("Dialog cetak");

// A receipt from the server, when what came is a PDF at all.
std::optional<QByteArray> serverPdf(QByteArray bytes)
{
    // Only bytes that start with the PDF header count: an error page or JSON body gives nothing,
    // and the caller builds the local receipt instead.
    return bytes.startsWith("%PDF-") ? std::optional<QByteArray>(std::move(bytes)) : std::nullopt;
}

// The notice of a finished print: the printer it went to, the reminder to pick the till's printer in the dialog,
// or the failure after its prefix.
QString printedNotice(const PrintResult& printed, const QString& sentTo, const QString& failurePrefix)
{
    // A failure is told first; a successful print through the dialog gets the reminder instead of
    // a printer name.
    if (!printed.ok)
        return failurePrefix + printed.error;
    if (printed.printer == kDialogPrinterName)
        return QStringLiteral("Pilih printer kasir pada dialog cetak");
    return sentTo + printed.printer;
}

// What a receipt's printing is called and says.
struct ReceiptJob {
    // The print job's name.
    QString name;
    // The text put before the printer's name once printing is done.
    QString sentTo;
    // The text put before any failure's message.
    QString failurePrefix;
};

// Prints the server's receipt, or on any failure of its download (none asked: at once) the terminal's own, and
// tells how it went while the page is still on its showing. Only the local build's failure and the printing's are
// told; nothing is printed once the page was left.
QCoro::Task<> printServerOrLocalReceipt(FinancialManagementPage& page, std::function<bool()> stillShown,
                                        std::optional<QCoro::Task<QByteArray>> fromServer,
                                        std::function<QCoro::Task<QByteArray>()> buildLocal, ReceiptJob job)
{
    Workspace& workspace = page.workspace();
    std::optional<QByteArray> pdf;
    // No server task is given for local closings, so the local build runs at once.
    if (fromServer) {
        try {
            // Any exception of the download is swallowed here; the terminal's own receipt is built
            // below.
            pdf = serverPdf(co_await std::move(*fromServer));
        } catch (const std::exception&) {
            // The terminal's own receipt serves instead.
        }
        // The page may have changed while the download ran, and nothing may print for a page that
        // was left.
        if (!stillShown())
            co_return;
    }
    QString failure;
    try {
        // The local build runs only when the server gave no PDF.
        if (!pdf) {
            auto building = buildLocal();
            pdf = co_await std::move(building);
        }
    } catch (const std::exception& error) {
        failure = financeFailureText(error);
    }
    if (!stillShown())
        co_return;
    if (!failure.isEmpty()) {
        page.notice(job.failurePrefix + failure);
        co_return;
    }
    // pdf is set here: either the server's bytes were kept or the local build returned, since a
    // failed build left above.
    auto printing = ReceiptService::printPdfBytes(*workspace.plugins().printing, std::move(*pdf), job.name,
                                                  workspace.data().printerSetup);
    const PrintResult printed = co_await std::move(printing);
    if (stillShown())
        page.notice(printedNotice(printed, job.sentTo, job.failurePrefix));
}

}  // namespace

QCoro::Task<> FinancialManagementPage::openClosingReport(Json closing)
{
    const QPointer<FinancialManagementPage> self(this);
    // The visit is recorded before the first await; onSameVisit compares it afterwards so work for
    // a page that was left stops.
    const quint64 visit = m_visit;
    Json snapshot = closingRowSnapshot(closing);
    // A row without its snapshot is read from the local database by id.
    if (!closingRowCarriesSnapshot(closing)) {
        // The closing list leaves the snapshots out; a local closing's is read for its report.
        auto reading = m_workspace.database().run([id = jsonMemberText(closing, "id")](Connection& connection) {
            const QList<Row> rows = connection.query(
                QStringLiteral("SELECT CAST(snapshot AS TEXT) AS snapshot FROM closings WHERE id = ?"), {id});
            // A missing row or a null snapshot yields empty text, which closingSnapshotFromText is
            // given as it is.
            return rows.isEmpty() ? QString()
                                  : rows.first().optionalText(QStringLiteral("snapshot")).value_or(QString());
        });
        const QString stored = co_await std::move(reading);
        if (!onSameVisit(self, visit))
            co_return;
        snapshot = closingSnapshotFromText(stored);
    }
    auto showing = runClosingReportDialog(window(), closing, snapshot, m_branchId, languageCode());
    const bool print = co_await std::move(showing);
    // The dialog answers true when the user asked to print; a page left meanwhile prints nothing.
    if (!print || !onSameVisit(self, visit))
        co_return;
    auto printing = printClosingReceipt(jsonMemberText(closing, "id"));
    co_await std::move(printing);
}

QCoro::Task<> FinancialManagementPage::printClosingReceipt(QString id)
{
    const QPointer<FinancialManagementPage> self(this);
    const quint64 visit = m_visit;
    const QString language = languageCode();
    std::optional<QCoro::Task<QByteArray>> fromServer;
    // Ids starting with "LOCAL-" are closings kept only on this terminal, so no server download is
    // tried.
    if (!id.startsWith(QLatin1String("LOCAL-")))
        fromServer = m_workspace.sync().downloadClosingReceipt(id, language);
    // The builder captures the id and language by value, so they stay valid across awaits.
    auto printing = printServerOrLocalReceipt(
        *this, [self, visit] { return onSameVisit(self, visit); }, std::move(fromServer),
        [&database = m_workspace.database(), id, language] { return localClosingReceipt(database, id, language); },
        {kClosingReceiptJob, QStringLiteral("Struk tutup buku dikirim ke "),
         QStringLiteral("Cetak struk tutup buku gagal: ")});
    co_await std::move(printing);
}

QCoro::Task<> FinancialManagementPage::printSalesReportReceipt()
{
    const QPointer<FinancialManagementPage> self(this);
    const quint64 visit = m_visit;
    const QString language = languageCode();
    // Only the dates of the period go to the server and the local build; the time of day is
    // dropped.
    const QDate start = m_state.periodStart.date();
    const QDate end = m_state.periodEnd.date();
    auto printing = printServerOrLocalReceipt(
        *this, [self, visit] { return onSameVisit(self, visit); },
        m_workspace.sync().downloadSalesReportReceipt(start, end, language),
        [&database = m_workspace.database(), start, end, language] {
            return localSalesReportReceipt(database, start, end, language);
        },
        {kSalesReportJob, QStringLiteral("Struk laporan dikirim ke "), QStringLiteral("Cetak struk gagal: ")});
    co_await std::move(printing);
}

QCoro::Task<> FinancialManagementPage::chooseReportExport(QString initialReport)
{
    // The report comes from the server: say so before the user fills the dialog in.
    if (const std::optional<QString> need =
            centralServerNeed(*this, QStringLiteral("Ekspor laporan"), QStringLiteral("Report export"))) {
        notice(*need);
        co_return;
    }
    const QPointer<FinancialManagementPage> self(this);
    const quint64 visit = m_visit;
    const WorkspaceData& data = m_workspace.data();
    const QString language = languageCode();
    ReportExportDialogOptions options;
    // An empty initial report leaves the dialog's own default.
    if (!initialReport.isEmpty())
        options.initialReport = initialReport;
    // Every label of the dialog passes through financeLabel in the page's language.
    options.translate = [language](const QString& text) { return financeLabel(text, language); };
    auto asking = showReportExportDialog(
        window(), branchLabel(), m_state.periodStart.date(), m_state.periodEnd.date(), m_cashierMode, language,
        reportFilterOptions(data.productList, data.customerList, data.supplierList, m_state.expenseCategories),
        std::move(options));
    const std::optional<ReportExportChoice> choice = co_await std::move(asking);
    if (!choice || !onSameVisit(self, visit))
        co_return;
    ReportExportScope scope;
    // The chosen filters are copied key by key into the scope's detail filters.
    for (const auto& [key, ids] : choice->filters)
        scope.detailFilters.insert(key, ids);
    scope.exportPeriod = choice->range;
    // Report and format are joined as "report:format", which exportReport splits again.
    auto exporting = exportReport(choice->report + QLatin1Char(':') + choice->format, std::move(scope));
    co_await std::move(exporting);
}

QCoro::Task<> FinancialManagementPage::exportReport(QString reportAndFormat, ReportExportScope scope)
{
    const QPointer<FinancialManagementPage> self(this);
    const quint64 visit = m_visit;
    const QString language = languageCode();
    const bool english = language == QLatin1String("en");
    const QString failurePrefix = english ? QStringLiteral("Export failed: ") : QStringLiteral("Ekspor gagal: ");
    // "sales:pdf" gives two parts; "sales", ":pdf" or "a:b:c" are rejected with the notice below.
    const QStringList parts = reportAndFormat.split(QLatin1Char(':'));
    if (parts.size() != 2 || parts.first().isEmpty() || parts.last().isEmpty()) {
        notice(failurePrefix + QStringLiteral("Laporan dan format ekspor wajib dipilih"));
        co_return;
    }
    // The central server is checked here too, so an export that does not come through
    // chooseReportExport is stopped as well.
    if (const std::optional<QString> need =
            centralServerNeed(*this, QStringLiteral("Ekspor laporan"), QStringLiteral("Report export"))) {
        notice(*need);
        co_return;
    }
    const QString report = parts.first();
    const QString format = parts.last();
    const bool receivables = report == QLatin1String("receivables");
    const bool payables = report == QLatin1String("payables");

    ReportExportDating dating;
    dating.report = report;
    // A party export needs both a party id and a receivables or payables report.
    dating.partyExport = !scope.partyId.isEmpty() && (receivables || payables);
    // Rows given in the scope win; otherwise receivables use the customer invoices, payables the
    // supplier bills, and any other report none.
    dating.partyRows = scope.partyRows ? *scope.partyRows
                       : receivables   ? m_state.customerInvoices
                       : payables      ? m_state.supplierBills
                                       : QList<Json>{};
    dating.exportPeriod = scope.exportPeriod;
    dating.periodStart = m_state.periodStart.date();
    dating.periodEnd = m_state.periodEnd.date();
    // Today comes from the workspace clock, not the system's, so reportExportDates sees the same
    // time as the rest of the workspace.
    dating.today = QDateTime::fromMSecsSinceEpoch(epochMillis(m_workspace.clock().now())).date();
    const ReportPeriod dates = reportExportDates(dating);
    SyncService::ReportFilters filters;
    for (auto filter = scope.detailFilters.cbegin(); filter != scope.detailFilters.cend(); ++filter)
        filters.append({filter.key(), filter.value()});

    QByteArray bytes;
    QString failure;
    DownloadWatch watch;
    {
        // The progress lives only in this block, so it is destroyed before any failure notice or
        // save dialog.
        const ReportDownloadProgress progress(window(), watch, language);
        try {
            auto downloading = m_workspace.sync().downloadOperationsReport(
                report, format, m_branchId, filters, dates.start, dates.end, language, scope.partyId, &watch);
            bytes = co_await std::move(downloading);
            // Bytes that do not fit the chosen format are treated as a failure, so nothing is
            // saved.
            if (!reportBytesMatchFormat(bytes, format))
                failure = QStringLiteral("Format laporan dari server tidak valid");
        } catch (const std::exception& error) {
            failure = financeFailureText(error);
        }
    }
    // "Batal" ends the export with nothing written and nothing more said.
    if (watch.isCancelled() || !onSameVisit(self, visit))
        co_return;
    if (!failure.isEmpty()) {
        notice(failurePrefix + failure);
        co_return;
    }
    std::optional<QString> path;
    try {
        // Saving is offered only after a download that matched its format.
        auto saving = m_workspace.plugins().fileSelector->saveFile(
            english ? QStringLiteral("Choose where to save the report")
                    : QStringLiteral("Pilih lokasi penyimpanan laporan"),
            reportExportFileName(report, scope.partyId, dates.start, dates.end, format), bytes, {});
        path = co_await std::move(saving);
    } catch (const std::exception& error) {
        failure = financeFailureText(error);
    }
    if (!onSameVisit(self, visit))
        co_return;
    // A save without a path says nothing; a failure or a saved path is told.
    if (!failure.isEmpty())
        notice(failurePrefix + failure);
    else if (path)
        notice((english ? QStringLiteral("Report saved: ") : QStringLiteral("Laporan tersimpan: ")) + *path);
}

QCoro::Task<> FinancialManagementPage::closeMonthFromCashierTab()
{
    // A closing already running makes this call do nothing.
    if (m_state.closingBusy)
        co_return;
    const QDate end = m_state.periodEnd.date();
    apply([&end](FinancialPageState& state) {
        // The period's end moves to the last day of its month at midnight: an end on the 14th of a
        // 30-day month becomes the 30th, 00:00.
        state.periodEnd = QDateTime(QDate(end.year(), end.month(), end.daysInMonth()), QTime(0, 0));
    });
    // The close runs after the end was moved, so it covers the whole month.
    auto closing = closeBooks(QStringLiteral("MONTHLY"));
    co_await std::move(closing);
}

}  // namespace tessaly
