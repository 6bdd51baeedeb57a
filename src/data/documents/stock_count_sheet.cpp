// The stock count sheet: an A4 table or one block per product on a receipt roll.

#include "core/async.h"
#include "core/text_format.h"
#include "data/documents/document_fonts.h"
#include "data/documents/pdf_flow.h"
#include "data/documents/receipt_service.h"

#include <QFontMetricsF>

#include <cmath>

namespace tessaly {

namespace {

// Paper codes: 210 chooses the A4 table, 58 the narrow roll, and every other code the 80 mm roll.
constexpr int kSheetA4Paper = 210;
constexpr int kSheetNarrowRoll = 58;
constexpr int kSheetWideRoll = 80;
constexpr double kSheetRollHeight = 200;
constexpr double kSheetRollMargin = 4;
// The A4 margin goes into a QMarginsF, which the roll report builder fills in points, so this is
// 32 points on each side.
constexpr double kSheetA4Margin = 32;
// The size of the A4 sheet's lines that name none: the documents' default text size.
constexpr double kSheetDefaultSize = 12;
// The A4 table's body text and the width of its "No." column, in points.
constexpr double kSheetBodySize = 8;
constexpr double kSheetNumberColumn = 24;
// Products laid out between two calls of the progress callback.
constexpr qsizetype kSheetProgressStep = 256;
// The light grey behind the heading row of the A4 table.
const QColor kSheetHeadingGround(238, 238, 238);
// The blank that a counter writes into for physical stock, variance, reason and the closing
// signatures.
const QString kSheetRollBlank = QStringLiteral("________________");

QString sheetMethodText(bool blind)
{
    return blind ? QStringLiteral("Hitung buta") : QStringLiteral("Dengan stok sistem");
}

QString sheetProductCode(const Product& product)
{
    // A product with no barcode is shown by its id, so every row has some code.
    return product.barcode.isEmpty() ? product.id : product.barcode;
}

void reportSheetProgress(const ReceiptService::SheetProgress& progress, qsizetype done, qsizetype total)
{
    // Calls at every 256th product and at the last one: 600 products give calls at 256, 512 and
    // 600. An empty list gives none, since the loops never run.
    if (progress && (done % kSheetProgressStep == 0 || done == total))
        progress(done);
}

// The table's columns: "No." and the fixed quantity columns at their widths, the texts sharing the rest.
QList<PdfCell> sheetTableCells(const QList<PdfBlockPtr>& cells)
{
    // Takes exactly eight cells in heading order; fewer would be out of range. Fixed widths are
    // No. 24, Unit 33, and Sistem, Fisik and Selisih 42 points each; name, code and note share
    // what is left.
    return {PdfCell::fixed(cells.at(0), pt(kSheetNumberColumn)),
            PdfCell::flex(cells.at(1)),
            PdfCell::flex(cells.at(2)),
            PdfCell::fixed(cells.at(3), pt(33)),
            PdfCell::fixed(cells.at(4), pt(42)),
            PdfCell::fixed(cells.at(5), pt(42)),
            PdfCell::fixed(cells.at(6), pt(42)),
            PdfCell::flex(cells.at(7))};
}

// Holds references to the arguments of buildStockCountSheetNow, so it must not outlive that call.
// The print time is formatted once and the fonts are loaded once, for either layout.
class CountSheetBuilder {
public:
    CountSheetBuilder(const QString& printedBy, bool blind, const QString& branchLabel, const CompanyProfile& company,
                      const QList<Product>& products, Timestamp printedAt,
                      const ReceiptService::SheetProgress& progress)
        : m_printedBy(printedBy),
          m_blind(blind),
          m_branchLabel(branchLabel),
          m_company(company),
          m_products(products),
          m_printedAt(ReceiptService::printedTimeText(printedAt)),
          m_progress(progress),
          m_fonts(DocumentFonts::load())
    {
    }

    QByteArray a4() const
    {
        // A4 portrait, 210 × 297 mm; the company, title, branch, clerk, time and method lines come
        // before the table.
        PdfFlow flow(QSizeF(210, 297), QMarginsF(kSheetA4Margin, kSheetA4Margin, kSheetA4Margin, kSheetA4Margin));
        flow.add(text(m_company.name, 15, true));
        flow.add(text(QStringLiteral("LEMBAR STOK OPNAME"), 13, true));
        flow.add(pdfSpace(0, pt(10)));
        flow.add(text(QStringLiteral("Cabang: ") + m_branchLabel + QStringLiteral("    Petugas: ") + m_printedBy,
                      kSheetDefaultSize));
        flow.add(
            text(QStringLiteral("Dicetak: ") + m_printedAt + QStringLiteral("    Metode: ") + sheetMethodText(m_blind),
                 kSheetDefaultSize));
        flow.add(pdfSpace(0, pt(14)));

        const QFont heading = m_fonts.font(8, true);
        // Narrower than the body's padding, so that "No." stays on one line in its 24 points.
        const QMarginsF headingPadding(pt(3), pt(4), pt(3), pt(4));
        QList<PdfBlockPtr> headings;
        for (const char* title : {"No.", "Nama barang", "Barcode/ID", "Unit", "Sistem", "Fisik", "Selisih", "Catatan"})
            headings.append(pdfBox(pdfText(QString::fromLatin1(title), {heading}), {headingPadding}));
        // The heading is the flow's repeated header only while the rows are added. It is cleared
        // right after the last row, so the signature and note lines that follow do not carry it.
        flow.setRepeatedHeader(
            pdfBox(pdfRuledRow(sheetTableCells(headings), pt(0.5), Qt::black), {QMarginsF(), kSheetHeadingGround}));

        const QFont body = m_fonts.font(kSheetBodySize);
        const QMarginsF bodyPadding(pt(6), pt(12), pt(6), pt(12));
        // One blank cell shared by every empty text and by the three write-in columns Fisik,
        // Selisih and Catatan.
        const PdfBlockPtr empty = pdfBox(pdfText(QString(), {body}), {bodyPadding});
        const auto cell = [&](const QString& content) {
            return content.isEmpty() ? empty : pdfBox(pdfText(content, {body}), {bodyPadding});
        };
        // Numbers use the heading's 3-point sides with the body's 12-point top and bottom, which
        // leaves 24 − 3 − 3 = 18 points of room for the digits.
        const QMarginsF numberPadding(headingPadding.left(), pt(12), headingPadding.right(), pt(12));
        const double numberRoom = pt(kSheetNumberColumn) - numberPadding.left() - numberPadding.right();
        for (qsizetype i = 0; i < m_products.size(); ++i) {
            const Product& product = m_products.at(i);
            // In blind mode the Sistem column stays but is left blank, so both modes have the same
            // eight columns.
            flow.add(pdfRuledRow(
                sheetTableCells({pdfBox(numberText(i + 1, numberRoom), {numberPadding}), cell(product.name),
                                 cell(sheetProductCode(product)), cell(product.unit),
                                 cell(m_blind ? QString() : shortestDecimal(product.stock)), empty, empty, empty}),
                pt(0.5), Qt::black));
            // Counts products, not pages: done is i + 1, so the last call reports the full size.
            reportSheetProgress(m_progress, i + 1, m_products.size());
        }
        flow.setRepeatedHeader(nullptr);

        flow.add(pdfSpace(0, pt(24)));
        flow.add(text(QStringLiteral("Dihitung oleh: ____________________    Diperiksa oleh: ____________________"),
                      kSheetDefaultSize));
        flow.add(pdfSpace(0, pt(14)));
        flow.add(text(
            QStringLiteral("Selisih dicatat sebagai usulan penyesuaian dan memerlukan persetujuan sesuai hak akses."),
            8));
        return flow.finish();
    }

    QByteArray roll(int width) const
    {
        // The width is 58 or 80 mm as the caller chose, and pages are 200 mm tall like the receipt
        // rolls.
        PdfFlow flow(QSizeF(width, kSheetRollHeight), kSheetRollMargin);
        flow.add(text(m_company.name, 12, true, Qt::AlignHCenter));
        flow.add(text(QStringLiteral("LEMBAR STOK OPNAME"), 10, true, Qt::AlignHCenter));
        flow.add(pdfSpace(0, pt(4)));
        flow.add(row(QStringLiteral("Cabang"), m_branchLabel));
        flow.add(row(QStringLiteral("Petugas"), m_printedBy));
        flow.add(row(QStringLiteral("Dicetak"), m_printedAt));
        flow.add(row(QStringLiteral("Metode"), sheetMethodText(m_blind)));
        // Drawn with 7.75 points above and below, the same divider the transfer document draws.
        flow.add(pdfRule(pt(0.5), Qt::black, pt(7.75), pt(7.75)));
        for (qsizetype i = 0; i < m_products.size(); ++i) {
            const Product& product = m_products.at(i);
            // Each product starts with its bold numbered name at 8 points, then a 7-point line of
            // code, category and unit joined by "·".
            QList<PdfBlockPtr> lines{text(QString::number(i + 1) + QStringLiteral(". ") + product.name, 8, true),
                                     text(sheetProductCode(product) + QStringLiteral(" · ") + product.category +
                                              QStringLiteral(" · ") + product.unit,
                                          7)};
            // Blind mode drops this row entirely rather than blanking it, so blind blocks are one
            // row shorter.
            if (!m_blind) {
                lines.append(row(QStringLiteral("Stok sistem"),
                                 shortestDecimal(product.stock) + QLatin1Char(' ') + product.unit));
            }
            for (const char* label : {"Stok fisik", "Selisih", "Alasan/paraf"})
                lines.append(row(QString::fromLatin1(label), kSheetRollBlank));
            // A rule with tighter spacing closes each product, so neighbouring blocks stay apart
            // on the roll.
            lines.append(pdfRule(pt(0.5), Qt::black, pt(3.25), pt(3.25)));
            flow.add(pdfColumn(std::move(lines)));
            reportSheetProgress(m_progress, i + 1, m_products.size());
        }
        flow.add(pdfSpace(0, pt(10)));
        flow.add(row(QStringLiteral("Dihitung oleh"), kSheetRollBlank));
        flow.add(row(QStringLiteral("Diperiksa oleh"), kSheetRollBlank));
        flow.add(pdfSpace(0, pt(4)));
        flow.add(text(QStringLiteral("Dokumen audit Tessaly POS"), 7, false, Qt::AlignHCenter));
        return flow.finish();
    }

private:
    const QString& m_printedBy;
    bool m_blind;
    const QString& m_branchLabel;
    const CompanyProfile& m_company;
    const QList<Product>& m_products;
    QString m_printedAt;
    const ReceiptService::SheetProgress& m_progress;
    DocumentFonts m_fonts;

    PdfBlockPtr text(const QString& content, double size, bool bold = false,
                     Qt::Alignment alignment = Qt::AlignLeft) const
    {
        return pdfText(content, {m_fonts.font(size, bold), Qt::black, alignment});
    }

    PdfBlockPtr row(const QString& label, const QString& value) const
    {
        // The same layout as the receipts' rows, at their default 7 points and regular weight.
        return ReceiptService::row(m_fonts, label, value);
    }

    // The running number on one line within the room of its column: at the body's 8 points while it fits, else
    // as much smaller as it needs (from 10,000 on).
    PdfBlockPtr numberText(qsizetype number, double room) const
    {
        const QString digits = QString::number(number);
        double size = kSheetBodySize;
        const double advance = QFontMetricsF(m_fonts.font(size)).horizontalAdvance(digits);
        // A little short of the room, so that rounding in the layout never breaks the line.
        const double fits = room * 0.97;
        if (advance > fits)
            size = std::floor(size * fits / advance * 10) / 10;
        return pdfText(digits, {m_fonts.font(size)});
    }
};

}  // namespace

QCoro::Task<QByteArray> ReceiptService::buildStockCountSheet(QString printedBy, bool blind, QString branchLabel,
                                                             CompanyProfile company, int paper, QList<Product> products,
                                                             Timestamp printedAt, SheetProgress progress)
{
    // Every argument is moved into the task, so the worker owns them for the whole build, and
    // progress is therefore called on the worker thread.
    auto building = runOffThread([printedBy = std::move(printedBy), blind, branchLabel = std::move(branchLabel),
                                  company = std::move(company), paper, products = std::move(products), printedAt,
                                  progress = std::move(progress)] {
        return buildStockCountSheetNow(printedBy, blind, branchLabel, company, paper, products, printedAt, progress);
    });
    co_return co_await std::move(building);
}

QByteArray ReceiptService::buildStockCountSheetNow(const QString& printedBy, bool blind, const QString& branchLabel,
                                                   const CompanyProfile& company, int paper,
                                                   const QList<Product>& products, Timestamp printedAt,
                                                   const SheetProgress& progress)
{
    const CountSheetBuilder builder(printedBy, blind, branchLabel, company, products, printedAt, progress);
    // 210 gives A4 and 58 the narrow roll; any other code, such as 100, gives the 80 mm roll.
    if (paper == kSheetA4Paper)
        return builder.a4();
    return builder.roll(paper == kSheetNarrowRoll ? kSheetNarrowRoll : kSheetWideRoll);
}

}  // namespace tessaly
