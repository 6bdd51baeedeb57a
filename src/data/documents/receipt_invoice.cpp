// The sales invoice on the 215 × 140 mm sheet (paper code 140).

#include "core/text_format.h"
#include "data/documents/document_fonts.h"
#include "data/documents/pdf_flow.h"
#include "data/documents/receipt_service.h"

#include <QDateTime>
#include <QImage>

namespace tessaly {

namespace {

const QColor kAccent(0x35, 0x58, 0x9A);
const QColor kMuted(0x5F, 0x6B, 0x7A);
const QColor kBorder(0xD5, 0xDB, 0xE5);
const QColor kPanel(0xF6, 0xF8, 0xFC);
const QColor kEmphasis(0xEA, 0xF0, 0xFC);

// The item table's columns after the fixed number column share the rest in these proportions.
constexpr double kNumberColumn = 22;
constexpr double kProductShare = 3.5;
constexpr double kQuantityShare = 1.1;
constexpr double kPriceShare = 1.5;
constexpr double kAmountShare = 1.7;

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
    const auto padded = [&padding](const PdfBlockPtr& cell) { return pdfBox(cell, {padding}); };
    const PdfBlockPtr line = pdfRow({
        PdfCell::fixed(padded(cells[0]), pt(kNumberColumn)),
        PdfCell::flex(padded(cells[1]), kProductShare),
        PdfCell::flex(padded(cells[2]), kQuantityShare),
        PdfCell::flex(padded(cells[3]), kPriceShare),
        PdfCell::flex(padded(cells[4]), kAmountShare),
    });
    return pdfColumn({pdfBox(line, {{}, background}), pdfRule(lineUnder, kBorder, 0, 0)});
}

}  // namespace

void ReceiptService::addLargeInvoicePage(PdfFlow& flow, const ReceiptData& data, const DocumentFonts& fonts,
                                         const QImage& logo, const QImage& qris)
{
    const auto text = [&fonts](const QString& content, double size, bool bold = false, const QColor& colour = Qt::black,
                               Qt::Alignment alignment = Qt::AlignLeft) {
        return pdfText(content, {fonts.font(size, bold), colour, alignment});
    };
    const auto gap = [](double points) { return pdfSpace(pt(points), pt(points)); };

    const QDateTime time = localTime(data);
    const QString date = time.toString(QStringLiteral("dd/MM/yyyy"));
    const QString clock = time.toString(QStringLiteral("HH:mm"));
    const QString number = data.id.toUpper();
    const QString legalName = data.company.legalName.trimmed().isEmpty() ? data.company.name : data.company.legalName;

    // Header: logo, company, invoice title.
    QList<PdfBlockPtr> company{text(data.company.name, 16, true, kAccent)};
    if (legalName != data.company.name)
        company.append(text(legalName, 9, false, kMuted));
    if (!data.company.address.isEmpty())
        company.append(text(data.company.address, 8.5));
    company.append(text(joinedNonEmpty({data.company.phone, data.company.email}, QStringLiteral("  |  ")), 8.5));
    if (!data.company.taxId.isEmpty())
        company.append(text(QStringLiteral("NPWP: ") + data.company.taxId, 8.5));
    QList<PdfCell> header;
    if (!logo.isNull()) {
        header.append(PdfCell::fixed(pdfImage(logo, mm(25), mm(22)), mm(25)));
        header.append(PdfCell::fixed(gap(7), pt(7)));
    }
    header.append(PdfCell::flex(pdfColumn(company)));
    header.append(PdfCell::fixed(gap(5), pt(5)));
    header.append(PdfCell::natural(pdfColumn({
        text(label(data, QStringLiteral("FAKTUR PENJUALAN"), QStringLiteral("SALES INVOICE")), 14, true, kAccent,
             Qt::AlignRight),
        gap(3),
        text(number, 8.5, false, Qt::black, Qt::AlignRight),
        text(date + QStringLiteral("  |  ") + clock, 8.5, false, kMuted, Qt::AlignRight),
    })));
    flow.add(pdfRow(header));
    flow.add(pdfRule(pt(1.5), kAccent, pt(7), pt(7)));

    // Billing panel.
    const auto detailRow = [&](const QString& name, const QString& value) {
        return pdfColumn({pdfRow({PdfCell::fixed(text(name, 9.5, false, kMuted), mm(25)),
                                  PdfCell::flex(text(value, 10, true, Qt::black, Qt::AlignRight))}),
                          gap(2)});
    };
    const QString customer = data.customerName.isEmpty()
                                 ? label(data, QStringLiteral("Pelanggan Umum"), QStringLiteral("Walk-in Customer"))
                                 : data.customerName;
    flow.add(pdfBox(
        pdfRow({PdfCell::flex(pdfColumn(
                    {text(QStringLiteral("DITAGIHKAN KEPADA"), 8.5, true, kAccent), gap(3), text(customer, 10, true)})),
                PdfCell::fixed(gap(10), pt(10)),
                PdfCell::fixed(
                    pdfColumn({
                        detailRow(label(data, QStringLiteral("Cabang"), QStringLiteral("Branch")), data.branchName),
                        detailRow(QStringLiteral("User"), data.cashierName),
                        detailRow(label(data, QStringLiteral("Pembayaran"), QStringLiteral("Payment")),
                                  data.paymentMethod),
                    }),
                    mm(55))}),
        {QMarginsF(pt(7), pt(7), pt(7), pt(7)), kPanel, kBorder, pt(1), pt(4)}));
    flow.add(gap(8));

    // Item table; its header row starts every page the table reaches.
    const QMarginsF headerPadding(pt(3), pt(5), pt(3), pt(5));
    const auto heading = [&](const QString& title, Qt::Alignment alignment) {
        return text(title, 10, true, Qt::white, alignment);
    };
    flow.setRepeatedHeader(
        tableRow({heading(QStringLiteral("NO"), Qt::AlignRight), heading(QStringLiteral("PRODUK"), Qt::AlignLeft),
                  heading(QStringLiteral("QTY"), Qt::AlignRight), heading(QStringLiteral("HARGA"), Qt::AlignRight),
                  heading(QStringLiteral("JUMLAH"), Qt::AlignRight)},
                 headerPadding, kAccent, data.lines.isEmpty() ? pt(1) : pt(0.5)));
    const QMarginsF cellPadding(pt(3), pt(8), pt(3), pt(8));
    for (qsizetype i = 0; i < data.lines.size(); ++i) {
        const CartItem& line = data.lines[i];
        const auto cell = [&](const QString& content, Qt::Alignment alignment = Qt::AlignRight) {
            return text(content, 12, false, Qt::black, alignment);
        };
        flow.add(tableRow({cell(QString::number(i + 1)), cell(line.product.name, Qt::AlignLeft),
                           cell(quantityText(line.quantity) + QLatin1Char(' ') + line.product.unit),
                           cell(money(line.product.price)), cell(money(line.subtotal()))},
                          cellPadding, Qt::transparent, i + 1 == data.lines.size() ? pt(1) : pt(0.5)));
    }
    flow.setRepeatedHeader(nullptr);
    flow.add(gap(7));

    // Payment information and totals.
    QList<PdfBlockPtr> payment{text(QStringLiteral("INFORMASI PEMBAYARAN"), 8.5, true, kAccent), gap(4),
                               text(data.paymentMethod, 12, true)};
    if (!data.paymentDetail.isEmpty())
        payment.append(text(data.paymentDetail, 9));
    if (!data.note.isEmpty()) {
        payment.append(gap(5));
        payment.append(
            text(label(data, QStringLiteral("Catatan"), QStringLiteral("Note")) + QStringLiteral(": ") + data.note, 9));
    }
    const auto totalRow = [&](const QString& name, const QString& value) {
        return pdfBox(pdfRow({PdfCell::flex(text(name, 10)), PdfCell::natural(text(value, 10, true))}),
                      {QMarginsF(pt(4), pt(2.2), pt(4), pt(2.2))});
    };
    QList<PdfBlockPtr> totals{totalRow(QStringLiteral("Subtotal"), money(data.subtotal))};
    if (data.discount > 0)
        totals.append(totalRow(label(data, QStringLiteral("Diskon"), QStringLiteral("Discount")),
                               QStringLiteral("-") + money(data.discount)));
    if (data.tax > 0)
        totals.append(totalRow(QStringLiteral("PPN"), money(data.tax)));
    totals.append(pdfBox(pdfRow({PdfCell::flex(text(QStringLiteral("TOTAL"), 11, true)),
                                 PdfCell::natural(text(money(data.total), 12, true, kAccent))}),
                         {QMarginsF(pt(4), pt(4), pt(4), pt(4)), kEmphasis}));
    totals.append(totalRow(QStringLiteral("Dibayar"), money(data.paid)));
    if (data.change > 0)
        totals.append(totalRow(label(data, QStringLiteral("Kembalian"), QStringLiteral("Change")), money(data.change)));
    flow.add(pdfRow({PdfCell::flex(pdfBox(pdfColumn(payment), {QMarginsF(pt(7), pt(7), pt(7), pt(7)), Qt::transparent,
                                                               kBorder, pt(1), pt(4)})),
                     PdfCell::fixed(gap(8), pt(8)), PdfCell::fixed(pdfColumn(totals), mm(56))}));

    if (data.pointsAfter) {
        flow.add(gap(7));
        const QString balance = QStringLiteral("%1 + %2 = %3 poin")
                                    .arg(data.pointsBefore.value_or(0))
                                    .arg(data.pointsEarned.value_or(0))
                                    .arg(*data.pointsAfter);
        flow.add(pdfBox(pdfRow({PdfCell::flex(text(QStringLiteral("LOYALITAS PELANGGAN"), 8.5, true, kAccent)),
                                PdfCell::natural(text(balance, 9.5, true))}),
                        {QMarginsF(pt(7), pt(5), pt(7), pt(5)), kPanel, Qt::transparent, 0, pt(4)}));
    }

    // Closing row: QRIS image or a QR code of the invoice number, the thanks, the signature.
    const PdfBlockPtr square = qris.isNull() ? pdfQrCode(number, mm(22)) : pdfImage(qris, mm(22), mm(22));
    const QString caption = qris.isNull() ? QStringLiteral("Pindai untuk referensi nomor transaksi.")
                                          : QStringLiteral("QRIS: ") + data.company.qrisMerchantName;
    const QString thanks = data.company.receiptFooter.isEmpty()
                               ? label(data, QStringLiteral("Terima kasih atas kepercayaan Anda."),
                                       QStringLiteral("Thank you for your purchase."))
                               : data.company.receiptFooter;
    const PdfBlockPtr closing = pdfColumn({
        text(caption, 8.5, false, kMuted),
        gap(3),
        text(thanks, 10, true),
        text(label(data, QStringLiteral("Simpan faktur ini sebagai bukti transaksi. Retur mengikuti kebijakan toko."),
                   QStringLiteral("Keep this invoice as proof of purchase. Returns follow store policy.")),
             8.5, false, kMuted),
    });
    const PdfBlockPtr signature = pdfColumn({
        pdfSpace(0, mm(18)),
        pdfRule(pt(0.7), Qt::black, 0, 0),
        gap(2),
        text(label(data, QStringLiteral("Penerima / Pelanggan"), QStringLiteral("Recipient / Customer")), 9, false,
             Qt::black, Qt::AlignHCenter),
    });
    flow.add(pdfRow({PdfCell::fixed(square, mm(22)), PdfCell::fixed(gap(7), pt(7)), PdfCell::flex(closing),
                     PdfCell::fixed(gap(8), pt(8)), PdfCell::fixed(signature, mm(37))},
                    Qt::AlignBottom));
}

}  // namespace tessaly
