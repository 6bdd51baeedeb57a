/*
 * Renders the transaction history as an A4 landscape PDF: a company heading, a period band,
 * optional filter and truncation notes, a table of at most kHistoryReportPdfRows rows with a
 * repeated column header, a TOTAL row and a page footer. historyReportPdf first runs sumShownRows,
 * because both the revenue in the band and the TOTAL row read the sums it fills; without it both
 * would show zero. The sums cover only the rows shown and skip voided sales. Layout is handed to
 * PdfFlow, which breaks pages and asks footer for each page's number and the page count.
 */
#include "pages/reports/history_report_pdf.h"

#include "core/text_format.h"
#include "data/documents/document_fonts.h"
#include "data/documents/pdf_blocks.h"
#include "data/documents/pdf_flow.h"
#include "pages/reports/report_filters.h"

#include <algorithm>
#include <array>

namespace tessaly {

namespace {

const QColor kReportBlue(0x35, 0x58, 0x9A);
const QColor kReportGrey(0x61, 0x61, 0x61);
const QColor kReportBand(0xEA, 0xF0, 0xFC);
const QColor kReportShade(0xF6, 0xF8, 0xFC);
const QColor kReportRule(0xBD, 0xBD, 0xBD);

// A4 landscape, in millimetres.
const QSizeF kReportPage(297, 210);

// Relative widths of the eight table columns, in the order of headerCells. kQuantityColumn and
// kTotalColumn index into it for right alignment. A row with more than eight cells would index
// past this array.
constexpr std::array<double, 8> kColumnShares{1.15, 0.72, 0.8, 0.82, 2.15, 0.62, 0.95, 0.88};
constexpr int kQuantityColumn = 5;
constexpr int kTotalColumn = 6;

QString reportPdfText(bool english, const char* indonesian, const char* englishText)
{
    return QString::fromUtf8(english ? englishText : indonesian);
}

class ReportPdfBuilder {
public:
    ReportPdfBuilder(const HistoryExportRows& rows, const HistoryReportHeading& heading)
        : m_rows(rows), m_heading(heading), m_fonts(DocumentFonts::load())
    {
    }

    QByteArray build() const
    {
        PdfFlow flow(kReportPage, QMarginsF(28, 26, 28, 24));
        // The footer is set before any content so that every page gets it.
        flow.setFooter([this](int page, int pages) { return footer(page, pages); });
        addTop(flow);
        // The header is set after the top block, so it repeats above the table's rows but not
        // above the heading.
        flow.setRepeatedHeader(tableRow(headerCells(), true, false));
        const bool english = m_heading.english;
        // Rows beyond the cap are left out; which rows are shown depends on the order of the
        // caller's list.
        const qsizetype shown = std::min(m_rows.rows.size(), kHistoryReportPdfRows);
        for (qsizetype index = 0; index < shown; ++index) {
            const HistoryEntry& entry = m_rows.rows.at(index);
            const QStringList items = visibleItemColumns(entry);
            // Only the first eight characters of the id are printed. Rows alternate shading by
            // index.
            flow.add(
                tableRow({compactReportDate(entry.text(HistoryKey::OccurredAt)), entry.id().left(8),
                          reportCashierName(entry, m_rows.lookups->directory), entry.text(HistoryKey::PaymentMethod),
                          items.at(0), items.at(1), formatRupiah(entry.netTotal()), entry.statusText(english)},
                         false, index % 2 == 1));
        }
        // The TOTAL row continues the alternation from the last body row and is bold.
        flow.add(tableRow({QStringLiteral("TOTAL"), QString(), QString(), QString(), QString(),
                           quantityText(m_shownQuantity), formatRupiah(m_shownRevenue), QString()},
                          false, shown % 2 == 1, true));
        flow.setRepeatedHeader(nullptr);
        return flow.finish();
    }

    void sumShownRows()
    {
        // Uses the same cap as build so that the sums match the printed rows exactly.
        const qsizetype shown = std::min(m_rows.rows.size(), kHistoryReportPdfRows);
        for (qsizetype index = 0; index < shown; ++index) {
            const HistoryEntry& entry = m_rows.rows.at(index);
            if (entry.isVoided())
                continue;
            m_shownQuantity += entry.netItemQuantity();
            m_shownRevenue += entry.netTotal();
        }
    }

private:
    const HistoryExportRows& m_rows;
    const HistoryReportHeading& m_heading;
    DocumentFonts m_fonts;
    double m_shownQuantity = 0;
    qint64 m_shownRevenue = 0;

    PdfBlockPtr text(const QString& content, double size, bool bold = false, const QColor& colour = Qt::black,
                     Qt::Alignment alignment = Qt::AlignLeft) const
    {
        return pdfText(content, {m_fonts.font(size, bold), colour, alignment});
    }

    void addTop(PdfFlow& flow) const
    {
        const bool english = m_heading.english;
        const CompanyProfile& company = m_heading.company;
        // The company name is always shown. The legal name and address are added only when they
        // are not blank.
        QList<PdfBlockPtr> left{text(company.name, 18, true, kReportBlue)};
        if (!company.legalName.trimmed().isEmpty())
            left.append(text(company.legalName, 8));
        if (!company.address.trimmed().isEmpty())
            left.append(text(company.address, 7.5, false, kReportGrey));
        const PdfBlockPtr right = pdfColumn(
            {text(reportPdfText(english, "LAPORAN PENJUALAN", "SALES REPORT"), 14, true, Qt::black, Qt::AlignRight),
             text(reportPdfText(english, "Dibuat", "Generated") + QLatin1Char(' ') +
                      toIsoLocal(m_heading.generatedAt).left(19).replace(QLatin1Char('T'), QLatin1Char(' ')),
                  7.5, false, kReportGrey, Qt::AlignRight)});
        // The left column is fixed at 390 pt; the title column takes the remaining width.
        flow.add(pdfRow({PdfCell::fixed(pdfColumn(left), pt(390)), PdfCell::flex(right)}));
        flow.add(pdfSpace(0, pt(10)));

        // With no range, the band says that all transactions are covered.
        const QString period =
            m_heading.range
                ? reportPdfText(english, "Periode", "Period") + QStringLiteral(": ") + reportRangeText(*m_heading.range)
                : reportPdfText(english, "Periode: seluruh transaksi", "Period: all transactions");
        const qsizetype shown = std::min(m_rows.rows.size(), kHistoryReportPdfRows);
        // The count is of the shown rows, not of all filtered rows, and the revenue next to it is
        // m_shownRevenue.
        const QString count = QString::number(shown) + QLatin1Char(' ') +
                              reportPdfText(english, "transaksi · Omzet", "transactions · Revenue") + QLatin1Char(' ') +
                              formatRupiah(m_shownRevenue);
        flow.add(pdfBox(
            pdfRow({PdfCell::flex(text(period, 8)), PdfCell::natural(text(count, 9, true, Qt::black, Qt::AlignRight))}),
            {QMarginsF(pt(10), pt(7), pt(10), pt(7)), kReportBand, Qt::transparent, 0, pt(4)}));
        if (!m_heading.filterLabel.isEmpty()) {
            flow.add(pdfSpace(0, pt(5)));
            flow.add(text(QStringLiteral("Filter: ") + m_heading.filterLabel, 7.5, false, kReportGrey));
        }
        // When rows were cut, the note states the full count so the reader knows to use the CSV.
        if (m_rows.rows.size() > kHistoryReportPdfRows) {
            flow.add(pdfSpace(0, pt(5)));
            flow.add(text(reportPdfText(english, "PDF menampilkan 500 transaksi terbaru. Unduh CSV untuk seluruh",
                                        "PDF shows the latest 500 transactions. Download CSV for all") +
                              QLatin1Char(' ') + QString::number(m_rows.rows.size()) + QLatin1Char(' ') +
                              reportPdfText(english, "transaksi", "transactions") + QLatin1Char('.'),
                          7.5));
        }
        flow.add(pdfSpace(0, pt(9)));
    }

    QStringList headerCells() const
    {
        const bool english = m_heading.english;
        return {reportPdfText(english, "Waktu", "Time"),
                reportPdfText(english, "Transaksi", "Transaction"),
                reportPdfText(english, "Kasir", "Cashier"),
                reportPdfText(english, "Pembayaran", "Payment"),
                reportPdfText(english, "Barang", "Items"),
                reportPdfText(english, "Jumlah", "Qty"),
                QStringLiteral("Total"),
                QStringLiteral("Status")};
    }

    PdfBlockPtr tableRow(const QStringList& cells, bool header, bool shaded, bool bold = false) const
    {
        QList<PdfCell> row;
        for (int column = 0; column < cells.size(); ++column) {
            // Only the quantity and total columns are right-aligned in body rows; header cells
            // stay left.
            const bool right = column == kQuantityColumn || column == kTotalColumn;
            const PdfBlockPtr content =
                header ? text(cells.at(column), 9.5, true, Qt::white)
                       : text(cells.at(column), 9, bold, Qt::black, right ? Qt::AlignRight : Qt::AlignLeft);
            row.append(PdfCell::flex(pdfBox(content, {QMarginsF(pt(5), pt(7), pt(5), pt(7))}),
                                     kColumnShares[std::size_t(column)]));
        }
        // The header is white bold text on blue, body rows alternate shade and white, and each
        // cell is padded 5 pt sideways and 7 pt vertically.
        const QColor background = header ? kReportBlue : shaded ? kReportShade : QColor(Qt::white);
        return pdfBox(pdfRow(row), {QMarginsF(), background});
    }

    PdfBlockPtr footer(int page, int pages) const
    {
        const bool english = m_heading.english;
        // Example: page 2 of 5 reads "Page 2 of 5" or "Halaman 2 dari 5".
        const QString pageText = reportPdfText(english, "Halaman", "Page") + QLatin1Char(' ') + QString::number(page) +
                                 QLatin1Char(' ') + reportPdfText(english, "dari", "of") + QLatin1Char(' ') +
                                 QString::number(pages);
        return pdfColumn({pdfSpace(0, pt(6)), pdfRule(pt(0.5), kReportRule, 0, pt(7)),
                          pdfRow({PdfCell::flex(text(QStringLiteral("Tessaly POS · ") + m_heading.company.name, 7,
                                                     false, kReportGrey)),
                                  PdfCell::natural(text(pageText, 7, false, kReportGrey, Qt::AlignRight))})});
    }
};

}  // namespace

QByteArray historyReportPdf(const HistoryExportRows& rows, const HistoryReportHeading& heading)
{
    ReportPdfBuilder builder(rows, heading);
    // Must come before build, which reads m_shownQuantity and m_shownRevenue.
    builder.sumShownRows();
    return builder.build();
}

}  // namespace tessaly
