/*
 * Builds the purchase-order PDF. buildNow decodes the logo, signature and stamp, picks the page
 * sizes for the orientation, and feeds PdfFlow the sections of PurchaseOrderLayout from top to
 * bottom, with the layout's footer on every page. build runs the same work off the calling thread.
 * The layout chooses Indonesian or English labels once from the data's language and reads the
 * data, fonts and sizes by reference, so those must outlive it. The line and document amounts it
 * prints come from the subtotal and total methods defined here.
 */
#include "data/documents/purchasing_document_service.h"

#include "core/async.h"
#include "core/text_format.h"
#include "data/documents/document_fonts.h"
#include "data/documents/document_images.h"
#include "data/documents/pdf_flow.h"

#include <QDateTime>
#include <QImage>
#include <QStringList>

#include <tuple>

namespace tessaly {

namespace {

const QColor kOrderAccent(0x35, 0x58, 0x9A);
const QColor kOrderMuted(0x5F, 0x6B, 0x7A);
const QColor kOrderBorder(0xD5, 0xDB, 0xE5);
const QColor kSupplierPanel(0xF6, 0xF8, 0xFC);
const QColor kTotalFill(0xEA, 0xF0, 0xFC);

// Printed under the signing line in place of a name when names are hidden or the signer has none.
const QString kPlaceholderName = QStringLiteral("(........................)");

// The sizes that differ between the two orientations, in millimetres unless named otherwise.
struct OrderPageSizes {
    QSizeF page;
    double margin;
    double infoColumn;
    double totalsColumn;
    double signatureGapPoints;
    double qrCode;
    double signatureBlock;
    double signingSpace;
};

OrderPageSizes orderPageSizes(bool landscape)
{
    // Landscape is a 215 × 140 mm page with 7 mm margins, wider info and totals columns, a 15 mm
    // QR code and wider but shorter signature blocks. Portrait is 140 × 215 mm with 9 mm margins.
    if (landscape)
        return {QSizeF(215, 140), 7, 72, 60, 3, 15, 34, 7};
    return {QSizeF(140, 215), 9, 55, 53, 13, 20, 23, 13};
}

// The item table: a fixed number column, then the others sharing the rest.
constexpr double kOrderNumberColumn = 20;
// These are the shares of the six columns after the number column, from SKU to subtotal, so
// tableRow needs exactly seven cells. They sum to 8.7, so the product column gets 2.8 / 8.7 of the
// width left after the 20 pt number column.
const QList<double> kOrderColumnShares{1.2, 2.8, 0.8, 1.0, 1.4, 1.5};

// Joins whichever of phone and email are set with " | ". With neither the result is empty, which
// pdfText still draws one line high.
QString documentContactLine(const QString& phone, const QString& email)
{
    QStringList parts;
    for (const QString& part : {phone, email}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    return parts.join(QStringLiteral(" | "));
}

// The sections of the purchase-order document, top to bottom.
class PurchaseOrderLayout {
public:
    // English is chosen only when the language starts with "en" in any case, such as "EN-us". Any
    // other value, empty included, gives Indonesian.
    PurchaseOrderLayout(const PurchasingDocumentData& data, const DocumentFonts& fonts, const OrderPageSizes& sizes)
        : m_data(data), m_fonts(fonts), m_sizes(sizes), m_english(data.language.toLower().startsWith(u"en"))
    {
    }

    PdfBlockPtr titleBlock(const QImage& logo) const
    {
        const CompanyProfile& company = m_data.company;
        // A blank legal name falls back to the trading name, and the legal name gets its own muted
        // line only when it differs.
        const QString legalName = company.legalName.trimmed().isEmpty() ? company.name : company.legalName;
        QList<PdfBlockPtr> lines{text(company.name, 15, true, kOrderAccent)};
        if (legalName != company.name)
            lines.append(text(legalName, 8, false, kOrderMuted));
        if (!company.address.isEmpty())
            lines.append(text(company.address, 7.5));
        lines.append(text(documentContactLine(company.phone, company.email), 7.5));
        if (!company.taxId.isEmpty())
            lines.append(text(QStringLiteral("NPWP: ") + company.taxId, 7.5));
        QList<PdfCell> cells;
        // Without a logo the company column starts at the left edge. With one, a 24 mm box and a 7
        // pt gap come first.
        if (!logo.isNull()) {
            cells.append(PdfCell::fixed(pdfImage(logo, mm(24), mm(20)), mm(24)));
            cells.append(gapCell(7));
        }
        cells.append(PdfCell::flex(pdfColumn(lines)));
        // The title column takes its natural width at the right, and the flexible company column
        // fills what is left.
        cells.append(PdfCell::natural(pdfColumn({
            text(QStringLiteral("PURCHASE ORDER (PO)"), 13, true, kOrderAccent, Qt::AlignRight),
            text(m_data.number, 8, true, Qt::black, Qt::AlignRight),
            text(PurchasingDocumentService::statusLabel(m_data.status, m_english), 8, false, kOrderAccent,
                 Qt::AlignRight),
        })));
        return pdfRow(cells);
    }

    PdfBlockPtr supplierPanel() const
    {
        const Supplier& supplier = m_data.supplier;
        QList<PdfBlockPtr> left{
            text(label(QStringLiteral("PEMASOK"), QStringLiteral("SUPPLIER")), 7, true, kOrderAccent),
            text(supplier.name, 10, true)};
        if (!supplier.address.isEmpty())
            left.append(text(supplier.address, 7.5));
        left.append(text(documentContactLine(supplier.phone, supplier.email), 7.5));
        if (!supplier.taxId.isEmpty())
            left.append(text(QStringLiteral("NPWP: ") + supplier.taxId, 7.5));

        // Missing dates print as "-" through date.
        const auto date = &PurchasingDocumentService::date;
        QList<PdfBlockPtr> info{
            infoRow(label(QStringLiteral("Tanggal"), QStringLiteral("Date")), date(m_data.date)),
            infoRow(label(QStringLiteral("Estimasi tiba"), QStringLiteral("Expected arrival")),
                    date(m_data.expectedAt)),
            infoRow(label(QStringLiteral("Termin"), QStringLiteral("Payment terms")),
                    m_data.paymentTerms.isEmpty() ? QStringLiteral("-") : m_data.paymentTerms),
            infoRow(label(QStringLiteral("Jatuh tempo"), QStringLiteral("Due date")), date(m_data.dueDate)),
            infoRow(label(QStringLiteral("Cabang tujuan"), QStringLiteral("Destination branch")), m_data.branch.name),
        };
        if (!m_data.branch.address.isEmpty())
            info.append(infoRow(label(QStringLiteral("Alamat kirim"), QStringLiteral("Delivery address")),
                                m_data.branch.address));
        // The supplier details flex beside an info column whose width is fixed per orientation.
        // Both sit in a rounded, bordered panel with 7 pt padding.
        return pdfBox(pdfRow({PdfCell::flex(pdfColumn(left)), gapCell(10),
                              PdfCell::fixed(pdfColumn(info), mm(m_sizes.infoColumn))}),
                      {QMarginsF(pt(7), pt(7), pt(7), pt(7)), kSupplierPanel, kOrderBorder, pt(1), pt(4)});
    }

    PdfBlockPtr tableHeader() const
    {
        const auto heading = [this](const QString& indonesian, const QString& english, Qt::Alignment alignment) {
            return text(label(indonesian, english), 6.8, true, Qt::white, alignment);
        };
        // When there are no lines, the header is the table's last row and takes its 1 pt closing
        // line.
        return tableRow({heading(QStringLiteral("NO"), QStringLiteral("NO"), Qt::AlignRight),
                         heading(QStringLiteral("SKU"), QStringLiteral("SKU"), Qt::AlignRight),
                         heading(QStringLiteral("PRODUK"), QStringLiteral("PRODUCT"), Qt::AlignLeft),
                         heading(QStringLiteral("SAT."), QStringLiteral("UNIT"), Qt::AlignRight),
                         heading(QStringLiteral("JUMLAH"), QStringLiteral("QTY"), Qt::AlignRight),
                         heading(QStringLiteral("HARGA"), QStringLiteral("PRICE"), Qt::AlignRight),
                         heading(QStringLiteral("SUBTOTAL"), QStringLiteral("SUBTOTAL"), Qt::AlignRight)},
                        kOrderAccent, m_data.lines.isEmpty());
    }

    PdfBlockPtr tableLine(qsizetype index) const
    {
        const PurchasingDocumentLine& line = m_data.lines.at(index);
        const auto cell = [this](const QString& content, Qt::Alignment alignment = Qt::AlignRight) {
            return text(content, 7.2, false, Qt::black, alignment);
        };
        // Rows are numbered from 1, and only the row of the final line gets the thicker closing
        // line.
        return tableRow(
            {cell(QString::number(index + 1)), cell(line.productId), cell(line.name, Qt::AlignLeft), cell(line.unit),
             cell(quantityText(line.quantity)), cell(formatRupiah(line.unitCost)), cell(formatRupiah(line.subtotal()))},
            Qt::transparent, index + 1 == m_data.lines.size());
    }

    // The notes and terms beside the totals.
    PdfBlockPtr closingRow() const
    {
        QList<PdfBlockPtr> notes{
            text(label(QStringLiteral("CATATAN DAN SYARAT PEMBELIAN"), QStringLiteral("PURCHASE NOTES AND TERMS")), 7,
                 true, kOrderAccent),
            gap(3), text(m_data.note.isEmpty() ? QStringLiteral("-") : m_data.note, 7.5)};
        // The terms paragraph and its 4 pt gap appear only when terms are set, while an empty note
        // prints as "-".
        if (!m_data.terms.isEmpty()) {
            notes.append(gap(4));
            notes.append(text(m_data.terms, 7.5));
        }
        // Charges of 0 or less have no row but still count in the total; a discount is printed negated.
        QList<PdfBlockPtr> totals{totalRow(QStringLiteral("Subtotal"), m_data.subtotal())};
        if (m_data.discount > 0)
            totals.append(totalRow(label(QStringLiteral("Diskon"), QStringLiteral("Discount")), -m_data.discount));
        if (m_data.tax > 0)
            totals.append(totalRow(label(QStringLiteral("PPN"), QStringLiteral("VAT")), m_data.tax));
        if (m_data.shippingCost > 0)
            totals.append(totalRow(label(QStringLiteral("Ongkir"), QStringLiteral("Shipping")), m_data.shippingCost));
        if (m_data.otherCost > 0)
            totals.append(
                totalRow(label(QStringLiteral("Biaya lain"), QStringLiteral("Other charges")), m_data.otherCost));
        totals.append(totalRow(QStringLiteral("TOTAL"), m_data.total(), true));
        const PdfBoxStyle box{QMarginsF(pt(7), pt(7), pt(7), pt(7)), Qt::transparent, kOrderBorder, pt(1), pt(4)};
        // The notes box flexes beside a totals column of fixed width, so long notes wrap rather
        // than push the amounts aside.
        return pdfRow({PdfCell::flex(pdfBox(pdfColumn(notes), box)), gapCell(8),
                       PdfCell::fixed(pdfColumn(totals), mm(m_sizes.totalsColumn))});
    }

    // The QR code of the number and the four signature blocks, spread over the width with equal gaps.
    PdfBlockPtr signatureRow(const QImage& signature, const QImage& stamp) const
    {
        // Each signature block follows a flexible spacer of equal share. The four spaces before
        // the blocks are therefore equal, and the last block ends at the right edge.
        const auto spacer = [] { return PdfCell::flex(pdfSpace(0, 0)); };
        QList<PdfCell> cells{
            PdfCell::fixed(pdfQrCode(m_data.number, mm(m_sizes.qrCode), QrErrorCorrection::Low), mm(m_sizes.qrCode))};
        const QList<std::tuple<QString, QString, QString, QString>> blocks{
            {QStringLiteral("Dibuat"), QStringLiteral("Prepared by"), m_data.preparedName, m_data.preparedTitle},
            {QStringLiteral("Diperiksa"), QStringLiteral("Reviewed by"), m_data.reviewedName, m_data.reviewedTitle},
            {QStringLiteral("Disetujui"), QStringLiteral("Approved by"), m_data.approvedName, m_data.approvedTitle},
            {QStringLiteral("Pemasok"), QStringLiteral("Supplier"), m_data.supplierSignerName,
             m_data.supplierSignerTitle},
        };
        for (qsizetype i = 0; i < blocks.size(); ++i) {
            const auto& [indonesian, english, name, title] = blocks.at(i);
            // Only the approver's block, the third, carries the signature and the stamp. The
            // others get null images and so an empty signing space.
            const bool approved = i == 2;
            cells.append(spacer());
            cells.append(PdfCell::fixed(signatureBlock(label(indonesian, english), name, title,
                                                       approved ? signature : QImage(), approved ? stamp : QImage()),
                                        mm(m_sizes.signatureBlock)));
        }
        // Cells are drawn at the bottom of the row, so the QR code and the blocks end on one line
        // whatever their heights.
        return pdfRow(cells, Qt::AlignBottom);
    }

    PdfBlockPtr footer(int page, int pageCount) const
    {
        // Page 2 of 5 reads "Halaman 2/5" or "Page 2/5".
        const QString counter = label(QStringLiteral("Halaman "), QStringLiteral("Page ")) + QString::number(page) +
                                QLatin1Char('/') + QString::number(pageCount);
        return pdfRow({PdfCell::flex(text(label(QStringLiteral("Dokumen dibuat oleh Tessaly POS"),
                                                QStringLiteral("Document generated by Tessaly POS")),
                                          6.5, false, kOrderMuted)),
                       PdfCell::natural(text(counter, 6.5, false, kOrderMuted, Qt::AlignRight))},
                      Qt::AlignVCenter);
    }

    // The space is square, so the same gap serves as a height in a column and as a width in a row.
    static PdfBlockPtr gap(double points) { return pdfSpace(pt(points), pt(points)); }

private:
    PdfBlockPtr text(const QString& content, double size, bool bold = false, const QColor& colour = Qt::black,
                     Qt::Alignment alignment = Qt::AlignLeft) const
    {
        return pdfText(content, {m_fonts.font(size, bold), colour, alignment});
    }

    static PdfCell gapCell(double points) { return PdfCell::fixed(gap(points), pt(points)); }

    QString label(const QString& indonesian, const QString& english) const { return m_english ? english : indonesian; }

    PdfBlockPtr infoRow(const QString& name, const QString& value) const
    {
        // The label has a fixed 29 mm and the value takes the rest, right-aligned and wrapping
        // there. 2 pt of space follows each pair.
        return pdfColumn({pdfRow({PdfCell::fixed(text(name, 7.5, false, kOrderMuted), mm(29)),
                                  PdfCell::flex(text(value, 8, true, Qt::black, Qt::AlignRight))}),
                          gap(2)});
    }

    // One row of the item table: its padded cells, a 0.5 pt line under it, or 1 pt under the table's last row.
    static PdfBlockPtr tableRow(const QList<PdfBlockPtr>& cells, const QColor& background, bool last)
    {
        // Every cell gets 3 pt at the sides and 5 pt above and below. cells must not be empty,
        // since its first entry becomes the number column.
        const QMarginsF padding(pt(3), pt(5), pt(3), pt(5));
        QList<PdfCell> columns{PdfCell::fixed(pdfBox(cells.first(), {padding}), pt(kOrderNumberColumn))};
        for (qsizetype i = 1; i < cells.size(); ++i)
            columns.append(PdfCell::flex(pdfBox(cells.at(i), {padding}), kOrderColumnShares.at(i - 1)));
        // The background box has no padding and the rule no space above or below, so stacked rows
        // touch and each row's line is the one under it.
        return pdfColumn(
            {pdfBox(pdfRow(columns), {{}, background}), pdfRule(last ? pt(1) : pt(0.5), kOrderBorder, 0, 0)});
    }

    PdfBlockPtr totalRow(const QString& name, qint64 amount, bool highlighted = false) const
    {
        // The TOTAL row uses larger type, an accent-coloured amount and a filled background. The
        // other rows are 8 pt with a bold amount.
        const PdfBlockPtr row = pdfRow({PdfCell::flex(text(name, highlighted ? 10 : 8, highlighted)),
                                        PdfCell::natural(text(formatRupiah(amount), highlighted ? 11 : 8, true,
                                                              highlighted ? kOrderAccent : Qt::black, Qt::AlignRight))},
                                       Qt::AlignVCenter);
        return pdfBox(row, {QMarginsF(pt(5), pt(3), pt(5), pt(3)), highlighted ? kTotalFill : Qt::transparent});
    }

    PdfBlockPtr signatureBlock(const QString& caption, const QString& name, const QString& title,
                               const QImage& signature, const QImage& stamp) const
    {
        const double width = mm(m_sizes.signatureBlock);
        const double space = mm(m_sizes.signingSpace);
        QList<PdfLayer> layers;
        // The stamp goes first so it lies under the signature, at 0.45 opacity so the signature
        // shows through it.
        if (!stamp.isNull())
            layers.append(PdfLayer{stamp, 0.45});
        if (!signature.isNull())
            layers.append(PdfLayer{signature, 1});
        // The name prints only when names are shown and it is set, otherwise the dotted
        // placeholder fills the line. The title line below follows the same switch.
        const bool named = m_data.showSignatoryNames && !name.isEmpty();
        // Without images the signing space is an empty block the size of the image box, so the
        // space is the same with or without images.
        QList<PdfBlockPtr> column{
            text(caption, 7, false, kOrderMuted, Qt::AlignHCenter),
            layers.isEmpty() ? pdfSpace(width, space) : pdfLayeredImages(layers, width, space),
            pdfRule(pt(0.6), Qt::black, 0, 0),
            text(named ? name : kPlaceholderName, 7, false, Qt::black, Qt::AlignHCenter),
        };
        if (m_data.showSignatoryNames && !title.isEmpty())
            column.append(text(title, 6, false, kOrderMuted, Qt::AlignHCenter));
        return pdfColumn(column);
    }

    const PurchasingDocumentData& m_data;
    const DocumentFonts& m_fonts;
    const OrderPageSizes& m_sizes;
    bool m_english;
};

QImage optionalDecodedImage(const std::optional<QByteArray>& bytes, const QString& what)
{
    // An absent image gives a null QImage, which the layout treats as no image.
    return bytes ? decodedImage(*bytes, what) : QImage();
}

}  // namespace

qint64 PurchasingDocumentLine::subtotal() const
{
    // Amounts are rounded per line: 2.5 × 1001 = 2502.5 becomes 2503, and -2502.5 becomes -2503.
    return roundHalfAwayFromZero(quantity * double(unitCost));
}

qint64 PurchasingDocumentData::subtotal() const
{
    // Sums the already-rounded line subtotals, so the subtotal equals the sum of the printed line
    // amounts.
    qint64 sum = 0;
    for (const PurchasingDocumentLine& line : lines)
        sum += line.subtotal();
    return sum;
}

qint64 PurchasingDocumentData::total() const
{
    // The discount subtracts and every charge adds, whatever its sign. For example, 100000 − 5000
    // + 11000 + 0 + 0 = 106000.
    return subtotal() - discount + tax + shippingCost + otherCost;
}

QCoro::Task<QByteArray> PurchasingDocumentService::build(PurchasingDocumentData data, bool landscape)
{
    // The data is moved into the task's closure, so the caller's copy can go away while the PDF is
    // built.
    auto building = runOffThread([data = std::move(data), landscape] { return buildNow(data, landscape); });
    co_return co_await std::move(building);
}

QByteArray PurchasingDocumentService::buildNow(const PurchasingDocumentData& data, bool landscape)
{
    const DocumentFonts fonts = DocumentFonts::load();
    const QImage logo = optionalImageFile(data.company.logoPath);
    const QImage signature = optionalDecodedImage(data.approvedSignatureImage, QStringLiteral("tanda tangan"));
    const QImage stamp = optionalDecodedImage(data.companyStampImage, QStringLiteral("stempel"));
    const OrderPageSizes sizes = orderPageSizes(landscape);
    const PurchaseOrderLayout layout(data, fonts, sizes);
    PdfFlow flow(sizes.page, sizes.margin);
    // The footer reads the layout by reference, and finish draws every footer before buildNow
    // returns, while the layout still exists. It is set before the first add because its height
    // lowers the flow bottom.
    flow.setFooter([&layout](int page, int pageCount) { return layout.footer(page, pageCount); });
    flow.add(layout.titleBlock(logo));
    flow.add(pdfRule(pt(1.5), kOrderAccent, pt(7), pt(7)));
    flow.add(layout.supplierPanel());
    flow.add(PurchaseOrderLayout::gap(7));
    flow.add(layout.tableHeader());
    // Each table line is its own block, so a page break can fall between any two lines but never
    // inside one.
    for (qsizetype i = 0; i < data.lines.size(); ++i)
        flow.add(layout.tableLine(i));
    flow.add(PurchaseOrderLayout::gap(7));
    flow.add(layout.closingRow());
    flow.add(PurchaseOrderLayout::gap(sizes.signatureGapPoints));
    flow.add(layout.signatureRow(signature, stamp));
    return flow.finish();
}

QString PurchasingDocumentService::statusLabel(const QString& status, bool english)
{
    struct StatusText {
        const char* code;
        const char* indonesian;
        const char* english;
    };
    static const StatusText kTexts[] = {
        {"DRAFT", "Draft", "Draft"},
        {"PENDING_APPROVAL", "Menunggu Persetujuan", "Pending Approval"},
        {"APPROVED", "Disetujui", "Approved"},
        {"SENT", "Dikirim", "Sent"},
        {"PARTIAL", "Diterima Sebagian", "Partially Received"},
        {"RECEIVED", "Selesai", "Completed"},
        {"COMPLETED", "Selesai", "Completed"},
        {"CANCELLED", "Dibatalkan", "Cancelled"},
        {"MATCHED", "Sesuai", "Matched"},
        {"VARIANCE", "Ada Selisih", "Variance Found"},
    };
    // Codes match in any case, so "sent" gives Dikirim or Sent. RECEIVED and COMPLETED read the
    // same, and an unknown status is returned as given.
    const QString code = status.toUpper();
    for (const StatusText& text : kTexts) {
        if (code == QLatin1String(text.code))
            return QString::fromUtf8(english ? text.english : text.indonesian);
    }
    return status;
}

QString PurchasingDocumentService::date(std::optional<Timestamp> value)
{
    if (!value)
        return QStringLiteral("-");
    // Shown in the local time zone as a two-digit day, a two-digit month and a four-digit year.
    return QDateTime::fromMSecsSinceEpoch(epochMillis(*value)).toLocalTime().toString(QStringLiteral("dd/MM/yyyy"));
}

}  // namespace tessaly
