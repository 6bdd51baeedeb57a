// The till receipt on a 58 or 80 mm roll.

#include "core/text_format.h"
#include "data/documents/document_fonts.h"
#include "data/documents/pdf_flow.h"
#include "data/documents/receipt_service.h"

#include <QDateTime>
#include <QImage>

namespace tessaly {

namespace {

// A missing value prints as "0 poin".
QString pointsText(std::optional<qint64> points)
{
    return QString::number(points.value_or(0)) + QStringLiteral(" poin");
}

}  // namespace

void ReceiptService::addRoll(PdfFlow& flow, const ReceiptData& data, const DocumentFonts& fonts, bool narrow,
                             const QImage& logo, const QImage& qris)
{
    // The narrow 58 mm roll uses type one point smaller for body text and item names.
    const double base = narrow ? 8.5 : 9.5;
    const double lineTitle = narrow ? 10 : 11;
    // Secondary lines are one point below the body size.
    const QFont small = fonts.font(base - 1);
    // Each divider is a 0.6-point black rule with 4 points of space above and below.
    const auto divider = [&flow] { flow.add(pdfRule(pt(0.6), Qt::black, pt(4), pt(4))); };
    // A size of 0 means the body size; only the TOTAL row passes a larger one.
    const auto addRow = [&](const QString& label, const QString& value, bool bold = false, double size = 0) {
        flow.add(row(fonts, label, value, bold, size > 0 ? size : base));
    };
    const auto centred = [](const QFont& font) { return PdfTextStyle{font, Qt::black, Qt::AlignHCenter}; };

    // Without a logo nothing is added, so the receipt opens with the company name.
    if (!logo.isNull())
        flow.add(pdfImage(logo, mm(34), mm(20)));
    flow.add(pdfText(data.company.name, centred(fonts.font(narrow ? 15 : 16, true))));
    if (!data.company.address.isEmpty())
        flow.add(pdfText(data.company.address, centred(small)));
    if (!data.company.phone.isEmpty())
        flow.add(pdfText(data.company.phone, centred(small)));
    divider();

    // Only the first 8 characters of the id are printed, as they are; the invoice shows the whole
    // id in upper case.
    addRow(QStringLiteral("No"), data.id.left(8));
    addRow(label(data, QStringLiteral("Tanggal"), QStringLiteral("Date")),
           localTime(data).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    addRow(label(data, QStringLiteral("Cabang"), QStringLiteral("Branch")), data.branchName);
    addRow(label(data, QStringLiteral("Kasir"), QStringLiteral("Cashier")), data.cashierName);
    if (!data.customerName.isEmpty())
        addRow(label(data, QStringLiteral("Pelanggan"), QStringLiteral("Customer")), data.customerName);
    divider();

    // Each item gets its own block: the bold name, then "quantity x price" beside the line's
    // subtotal, then a 3-point space.
    for (const CartItem& line : data.lines) {
        flow.add(pdfColumn({
            pdfText(line.product.name, {fonts.font(lineTitle, true)}),
            row(fonts, shortestDecimal(line.quantity) + QStringLiteral(" x ") + money(line.product.price),
                money(line.subtotal()), false, base),
            pdfSpace(0, pt(3)),
        }));
    }
    divider();

    addRow(QStringLiteral("Subtotal"), money(data.subtotal));
    if (data.discount > 0)
        addRow(label(data, QStringLiteral("Diskon"), QStringLiteral("Discount")),
               QStringLiteral("-") + money(data.discount));
    if (data.tax > 0)
        addRow(QStringLiteral("PPN"), money(data.tax));
    addRow(QStringLiteral("TOTAL"), money(data.total), true, base + 1);
    // The payment method's own label names the amount paid.
    addRow(data.paymentMethod, money(data.paid));
    if (data.change > 0)
        addRow(label(data, QStringLiteral("Kembalian"), QStringLiteral("Change")), money(data.change), true);
    if (!data.paymentDetail.isEmpty())
        flow.add(pdfText(data.paymentDetail, {small}));

    // The loyalty section appears only with a known balance after the sale, and its labels stay
    // Indonesian.
    if (data.pointsAfter) {
        divider();
        addRow(QStringLiteral("Poin sebelumnya"), pointsText(data.pointsBefore));
        addRow(QStringLiteral("Poin diperoleh"), QStringLiteral("+") + pointsText(data.pointsEarned));
        addRow(QStringLiteral("Saldo poin"), pointsText(data.pointsAfter), true);
    }

    // The QRIS image appears only when one is given; unlike the invoice, the roll has no fallback
    // QR code. The merchant name under it is printed only when it is non-empty.
    if (!qris.isNull()) {
        flow.add(pdfSpace(0, pt(4)));
        flow.add(pdfImage(qris, mm(32), mm(32)));
        if (!data.company.qrisMerchantName.isEmpty())
            flow.add(pdfText(data.company.qrisMerchantName, centred(small)));
    }
    if (!data.note.isEmpty())
        flow.add(
            pdfText(label(data, QStringLiteral("Catatan"), QStringLiteral("Note")) + QStringLiteral(": ") + data.note,
                    {small}));
    divider();

    const QString keepReceipt =
        label(data, QStringLiteral("Simpan struk sebagai bukti transaksi. Retur mengikuti kebijakan toko."),
              QStringLiteral("Keep this receipt as proof of purchase. Returns follow store policy."));
    // A company footer comes first, and the keep-your-receipt notice follows it on a new line;
    // without one, only the notice is printed.
    const QString footer = data.company.receiptFooter.isEmpty()
                               ? keepReceipt
                               : data.company.receiptFooter + QLatin1Char('\n') + keepReceipt;
    flow.add(pdfText(footer, centred(fonts.font(base))));
}

}  // namespace tessaly
