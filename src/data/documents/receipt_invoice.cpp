// The sales invoice on the 215 × 140 mm sheet (paper code 140).

#include "core/text_format.h"
#include "data/documents/document_fonts.h"
#include "data/documents/pdf_flow.h"
#include "data/documents/receipt_service.h"

#include <QDateTime>
#include <QImage>

namespace tessaly {

namespace {

// The palette: accent for titles, the table's header row and the total amount; muted for secondary
// text; border for the table rules and panel outlines; panel and emphasis as the fills behind the
// billing and loyalty panels and the TOTAL row.
const QColor kAccent(0x35, 0x58, 0x9A);
const QColor kMuted(0x5F, 0x6B, 0x7A);
const QColor kBorder(0xD5, 0xDB, 0xE5);
const QColor kPanel(0xF6, 0xF8, 0xFC);
const QColor kEmphasis(0xEA, 0xF0, 0xFC);

// The item table's columns after the fixed number column share the rest in these proportions.
constexpr double kNumberColumn = 22;
// The shares add up to 7.8, so the product column gets 3.5 / 7.8 ≈ 45 % of the width left after
// the 22-point number column, and the amount column 1.7 / 7.8 ≈ 22 %. The header and every item
// row use these same constants through tableRow, which keeps their columns aligned.
constexpr double kProductShare = 3.5;
constexpr double kQuantityShare = 1.1;
constexpr double kPriceShare = 1.5;
constexpr double kAmountShare = 1.7;

// Only the non-empty parts are joined, so a missing phone or email leaves no stray separator:
// {"0812", ""} gives "0812", and all parts empty give an empty string.
QString joinedNonEmpty(const QStringList& parts, const QString& separator)
{
    QStringList present;
    for (const QString& part : parts) {
        if (!part.isEmpty())
            present.append(part);
    }
    return present.join(separator);
}

// One line of the item table: its cells in the table's columns, each padded, a line in the border colour under it.
PdfBlockPtr tableRow(const QList<PdfBlockPtr>& cells, const QMarginsF& padding, const QColor& background,
                     double lineUnder)
{
    // Every cell of one row gets the same padding. The header passes 5 points top and bottom and
    // the item rows 8, which is the only difference between their cells besides the text style.
    const auto padded = [&padding](const PdfBlockPtr& cell) { return pdfBox(cell, {padding}); };
    // The caller passes exactly five cells in column order: number, product, quantity, price,
    // amount. The number column has a fixed width and the other four share the rest.
    const PdfBlockPtr line = pdfRow({
        PdfCell::fixed(padded(cells[0]), pt(kNumberColumn)),
        PdfCell::flex(padded(cells[1]), kProductShare),
        PdfCell::flex(padded(cells[2]), kQuantityShare),
        PdfCell::flex(padded(cells[3]), kPriceShare),
        PdfCell::flex(padded(cells[4]), kAmountShare),
    });
    // The background fills only the padded row and not the rule under it. The rule's thickness
    // comes from the caller, so the header row and the last item can close the table with a
    // heavier line.
    return pdfColumn({pdfBox(line, {{}, background}), pdfRule(lineUnder, kBorder, 0, 0)});
}

// The sections of the invoice, top to bottom.
class InvoiceLayout {
public:
    // The layout keeps references to the data and the fonts, so it must not outlive them. The
    // number is the sale id in upper case, and it is used both in the header and for the fallback
    // QR code in closingRow.
    InvoiceLayout(const ReceiptData& data, const DocumentFonts& fonts, bool english, QDateTime time)
        : m_data(data), m_fonts(fonts), m_english(english), m_time(std::move(time)), m_number(data.id.toUpper())
    {
    }

    // Logo, company and the invoice's title, number and time.
    PdfBlockPtr header(const QImage& logo) const
    {
        const CompanyProfile& company = m_data.company;
        // A legal name that is empty or only spaces falls back to the trading name. The two then
        // compare equal, so the muted second line is skipped.
        const QString legalName = company.legalName.trimmed().isEmpty() ? company.name : company.legalName;
        QList<PdfBlockPtr> lines{text(company.name, 16, true, kAccent)};
        if (legalName != company.name)
            lines.append(text(legalName, 9, false, kMuted));
        if (!company.address.isEmpty())
            lines.append(text(company.address, 8.5));
        // The contact line is added whatever its content; with neither phone nor email its text is
        // empty.
        lines.append(text(joinedNonEmpty({company.phone, company.email}, QStringLiteral("  |  ")), 8.5));
        if (!company.taxId.isEmpty())
            lines.append(text(QStringLiteral("NPWP: ") + company.taxId, 8.5));
        QList<PdfCell> cells;
        // Without a logo, neither the 25 mm logo cell nor its 7-point gap is added, so the company
        // block starts at the left edge.
        if (!logo.isNull()) {
            cells.append(PdfCell::fixed(pdfImage(logo, mm(25), mm(22)), mm(25)));
            cells.append(gapCell(7));
        }
        // The company block takes whatever width is left, and the title block beside it keeps its
        // natural width, aligned right.
        cells.append(PdfCell::flex(pdfColumn(lines)));
        cells.append(gapCell(5));
        cells.append(PdfCell::natural(pdfColumn({
            text(label(QStringLiteral("FAKTUR PENJUALAN"), QStringLiteral("SALES INVOICE")), 14, true, kAccent,
                 Qt::AlignRight),
            gap(3),
            text(m_number, 8.5, false, Qt::black, Qt::AlignRight),
            text(m_time.toString(QStringLiteral("dd/MM/yyyy")) + QStringLiteral("  |  ") +
                     m_time.toString(QStringLiteral("HH:mm")),
                 8.5, false, kMuted, Qt::AlignRight),
        })));
        return pdfRow(cells);
    }

    // Who is billed, and the branch, user and payment method.
    PdfBlockPtr billingPanel() const
    {
        // Each detail is a 25 mm muted name beside a bold value aligned right, followed by a
        // 2-point gap.
        const auto detailRow = [this](const QString& name, const QString& value) {
            return pdfColumn({pdfRow({PdfCell::fixed(text(name, 9.5, false, kMuted), mm(25)),
                                      PdfCell::flex(text(value, 10, true, Qt::black, Qt::AlignRight))}),
                              gap(2)});
        };
        // A sale without a customer is billed to a generic walk-in customer in the chosen
        // language.
        const QString customer = m_data.customerName.isEmpty()
                                     ? label(QStringLiteral("Pelanggan Umum"), QStringLiteral("Walk-in Customer"))
                                     : m_data.customerName;
        // The heading "DITAGIHKAN KEPADA" stays Indonesian in both languages.
        const PdfBlockPtr billed = pdfColumn(
            {text(QStringLiteral("DITAGIHKAN KEPADA"), 8.5, true, kAccent), gap(3), text(customer, 10, true)});
        const PdfBlockPtr details = pdfColumn({
            detailRow(label(QStringLiteral("Cabang"), QStringLiteral("Branch")), m_data.branchName),
            detailRow(QStringLiteral("User"), m_data.cashierName),
            detailRow(label(QStringLiteral("Pembayaran"), QStringLiteral("Payment")), m_data.paymentMethod),
        });
        // The details column is fixed at 55 mm. The whole panel gets 7 points of padding, the
        // panel fill and a 1-point border.
        return pdfBox(pdfRow({PdfCell::flex(billed), gapCell(10), PdfCell::fixed(details, mm(55))}),
                      {QMarginsF(pt(7), pt(7), pt(7), pt(7)), kPanel, kBorder, pt(1), pt(4)});
    }

    // The header cells are white bold on the accent fill, and their captions stay Indonesian in
    // both languages. With no lines, this row's rule is 1 point, because the header then closes
    // the table itself.
    PdfBlockPtr tableHeader() const
    {
        const auto heading = [this](const QString& title, Qt::Alignment alignment) {
            return text(title, 10, true, Qt::white, alignment);
        };
        return tableRow(
            {heading(QStringLiteral("NO"), Qt::AlignRight), heading(QStringLiteral("PRODUK"), Qt::AlignLeft),
             heading(QStringLiteral("QTY"), Qt::AlignRight), heading(QStringLiteral("HARGA"), Qt::AlignRight),
             heading(QStringLiteral("JUMLAH"), Qt::AlignRight)},
            QMarginsF(pt(3), pt(5), pt(3), pt(5)), kAccent, m_data.lines.isEmpty() ? pt(1) : pt(0.5));
    }

    // The line at the index; the last one closes the table with a thicker rule.
    PdfBlockPtr tableLine(qsizetype index) const
    {
        // The index must lie within the lines; at() is used unchecked.
        const CartItem& line = m_data.lines.at(index);
        const auto cell = [this](const QString& content, Qt::Alignment alignment = Qt::AlignRight) {
            return text(content, 12, false, Qt::black, alignment);
        };
        // The number column counts from 1. The quantity is written with its unit, for example "2,5
        // kg". The price column shows the product's price and the amount column the line's
        // subtotal.
        return tableRow({cell(QString::number(index + 1)), cell(line.product.name, Qt::AlignLeft),
                         cell(quantityText(line.quantity) + QLatin1Char(' ') + line.product.unit),
                         cell(ReceiptService::money(line.product.price)), cell(ReceiptService::money(line.subtotal()))},
                        QMarginsF(pt(3), pt(8), pt(3), pt(8)), Qt::transparent,
                        index + 1 == m_data.lines.size() ? pt(1) : pt(0.5));
    }

    // The payment panel beside the totals.
    PdfBlockPtr paymentAndTotals() const
    {
        // The payment method is printed in large type. The detail and the note appear only when
        // they are non-empty, and the note follows a 5-point gap.
        QList<PdfBlockPtr> payment{text(QStringLiteral("INFORMASI PEMBAYARAN"), 8.5, true, kAccent), gap(4),
                                   text(m_data.paymentMethod, 12, true)};
        if (!m_data.paymentDetail.isEmpty())
            payment.append(text(m_data.paymentDetail, 9));
        if (!m_data.note.isEmpty()) {
            payment.append(gap(5));
            payment.append(
                text(label(QStringLiteral("Catatan"), QStringLiteral("Note")) + QStringLiteral(": ") + m_data.note, 9));
        }
        // In a totals row the name takes the free width and the amount keeps its natural width.
        // The sign goes before the money text, so a discount of 5000 prints as "-" followed by the
        // formatted 5000.
        const auto totalRow = [this](const QString& name, qint64 amount, const QString& sign = {}) {
            return pdfBox(pdfRow({PdfCell::flex(text(name, 10)),
                                  PdfCell::natural(text(sign + ReceiptService::money(amount), 10, true))}),
                          {QMarginsF(pt(4), pt(2.2), pt(4), pt(2.2))});
        };
        // Subtotal, TOTAL and "Dibayar" are always printed. Discount, PPN and change appear only
        // when above 0. "Dibayar" stays Indonesian in both languages.
        QList<PdfBlockPtr> totals{totalRow(QStringLiteral("Subtotal"), m_data.subtotal)};
        if (m_data.discount > 0)
            totals.append(totalRow(label(QStringLiteral("Diskon"), QStringLiteral("Discount")), m_data.discount,
                                   QStringLiteral("-")));
        if (m_data.tax > 0)
            totals.append(totalRow(QStringLiteral("PPN"), m_data.tax));
        // The TOTAL row stands out with more padding, the emphasis fill and a 12-point accent
        // amount.
        totals.append(pdfBox(pdfRow({PdfCell::flex(text(QStringLiteral("TOTAL"), 11, true)),
                                     PdfCell::natural(text(ReceiptService::money(m_data.total), 12, true, kAccent))}),
                             {QMarginsF(pt(4), pt(4), pt(4), pt(4)), kEmphasis}));
        totals.append(totalRow(QStringLiteral("Dibayar"), m_data.paid));
        if (m_data.change > 0)
            totals.append(totalRow(label(QStringLiteral("Kembalian"), QStringLiteral("Change")), m_data.change));
        // The payment panel has a border but no fill, unlike the billing panel.
        const PdfBoxStyle panel{QMarginsF(pt(7), pt(7), pt(7), pt(7)), Qt::transparent, kBorder, pt(1), pt(4)};
        // The totals keep a fixed 56 mm column on the right, and the payment panel fills the rest.
        return pdfRow(
            {PdfCell::flex(pdfBox(pdfColumn(payment), panel)), gapCell(8), PdfCell::fixed(pdfColumn(totals), mm(56))});
    }

    PdfBlockPtr loyaltyPanel() const
    {
        // Missing values print as 0: before 120, earned 15 and after 135 give "120 + 15 = 135
        // poin". The heading and "poin" stay Indonesian.
        const QString balance = QStringLiteral("%1 + %2 = %3 poin")
                                    .arg(m_data.pointsBefore.value_or(0))
                                    .arg(m_data.pointsEarned.value_or(0))
                                    .arg(m_data.pointsAfter.value_or(0));
        return pdfBox(pdfRow({PdfCell::flex(text(QStringLiteral("LOYALITAS PELANGGAN"), 8.5, true, kAccent)),
                              PdfCell::natural(text(balance, 9.5, true))}),
                      {QMarginsF(pt(7), pt(5), pt(7), pt(5)), kPanel, Qt::transparent, 0, pt(4)});
    }

    // The QRIS image or a QR code of the invoice number, the thanks, and the customer's signature.
    PdfBlockPtr closingRow(const QImage& qris) const
    {
        // Without a QRIS image, the same 22 mm square shows a QR code of the upper-cased invoice
        // number, and the caption changes to match.
        const PdfBlockPtr square = qris.isNull() ? pdfQrCode(m_number, mm(22)) : pdfImage(qris, mm(22), mm(22));
        const QString caption = qris.isNull() ? QStringLiteral("Pindai untuk referensi nomor transaksi.")
                                              : QStringLiteral("QRIS: ") + m_data.company.qrisMerchantName;
        // A company receipt footer replaces the default thanks text entirely.
        const QString thanks = m_data.company.receiptFooter.isEmpty()
                                   ? label(QStringLiteral("Terima kasih atas kepercayaan Anda."),
                                           QStringLiteral("Thank you for your purchase."))
                                   : m_data.company.receiptFooter;
        const PdfBlockPtr closing = pdfColumn({
            text(caption, 8.5, false, kMuted),
            gap(3),
            text(thanks, 10, true),
            text(label(QStringLiteral("Simpan faktur ini sebagai bukti transaksi. Retur mengikuti kebijakan toko."),
                       QStringLiteral("Keep this invoice as proof of purchase. Returns follow store policy.")),
                 8.5, false, kMuted),
        });
        // An 18 mm empty space above a 0.7-point line leaves room for the customer to sign.
        const PdfBlockPtr signature = pdfColumn({
            pdfSpace(0, mm(18)),
            pdfRule(pt(0.7), Qt::black, 0, 0),
            gap(2),
            text(label(QStringLiteral("Penerima / Pelanggan"), QStringLiteral("Recipient / Customer")), 9, false,
                 Qt::black, Qt::AlignHCenter),
        });
        // Aligning to the bottom puts the QR square, the closing text and the signature line on a
        // common baseline, whatever their heights.
        return pdfRow({PdfCell::fixed(square, mm(22)), gapCell(7), PdfCell::flex(closing), gapCell(8),
                       PdfCell::fixed(signature, mm(37))},
                      Qt::AlignBottom);
    }

    // A square spacer of the given points. It is static so that addLargeInvoicePage can add gaps
    // between sections.
    static PdfBlockPtr gap(double points) { return pdfSpace(pt(points), pt(points)); }

private:
    // All text on the invoice goes through this helper, so the document fonts set every typeface
    // and only the size and weight vary.
    PdfBlockPtr text(const QString& content, double size, bool bold = false, const QColor& colour = Qt::black,
                     Qt::Alignment alignment = Qt::AlignLeft) const
    {
        return pdfText(content, {m_fonts.font(size, bold), colour, alignment});
    }
    // A fixed-width cell exactly as wide as its gap, used as horizontal spacing in rows.
    static PdfCell gapCell(double points) { return PdfCell::fixed(gap(points), pt(points)); }
    // Picks the English text only when the layout was built for English.
    QString label(const QString& indonesian, const QString& english) const { return m_english ? english : indonesian; }

    const ReceiptData& m_data;
    const DocumentFonts& m_fonts;
    bool m_english;
    QDateTime m_time;
    QString m_number;
};

}  // namespace

// Lays the invoice into the flow top to bottom. Pagination is left to the flow; only the item
// table asks for its header to repeat.
void ReceiptService::addLargeInvoicePage(PdfFlow& flow, const ReceiptData& data, const DocumentFonts& fonts,
                                         const QImage& logo, const QImage& qris)
{
    // The language and the local time are worked out once here and shared by every section.
    const InvoiceLayout invoice(data, fonts, english(data), localTime(data));
    flow.add(invoice.header(logo));
    flow.add(pdfRule(pt(1.5), kAccent, pt(7), pt(7)));
    flow.add(invoice.billingPanel());
    flow.add(InvoiceLayout::gap(8));
    // The table's header row starts every page that the table reaches.
    flow.setRepeatedHeader(invoice.tableHeader());
    for (qsizetype i = 0; i < data.lines.size(); ++i)
        flow.add(invoice.tableLine(i));
    // Clearing the repeated header after the last line keeps it off any page that only the totals
    // and closing rows reach.
    flow.setRepeatedHeader(nullptr);
    flow.add(InvoiceLayout::gap(7));
    flow.add(invoice.paymentAndTotals());
    // The loyalty panel and its gap are added only when a balance after the sale is known.
    if (data.pointsAfter) {
        flow.add(InvoiceLayout::gap(7));
        flow.add(invoice.loyaltyPanel());
    }
    // The closing row follows the previous section directly, with no gap before it.
    flow.add(invoice.closingRow(qris));
}

}  // namespace tessaly
