// The stock transfer document on a 58 or 80 mm roll.

#include "core/async.h"
#include "data/documents/document_fonts.h"
#include "data/documents/pdf_flow.h"
#include "data/documents/receipt_service.h"
#include "domain/json_reading.h"

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Any width other than 58 gives the 80 mm roll; pages are 200 mm tall.
constexpr int kTransferNarrowRoll = 58;
constexpr int kTransferWideRoll = 80;
constexpr double kTransferPageHeight = 200;
constexpr double kTransferMargin = 4;
const QString kTransferSignatureLine = QStringLiteral("________________");

}  // namespace

QString ReceiptService::stockTransferFieldText(const Json& transfer, const char* key, const QString& fallback)
{
    // Trimmed before the test, so a member that is only spaces falls back too: "  " with the
    // fallback "-" prints "-".
    const QString text = jsonTextOrEmpty(jsonMember(transfer, key)).trimmed();
    return text.isEmpty() ? fallback : text;
}

QCoro::Task<QByteArray> ReceiptService::buildStockTransferDocument(QString printedBy, CompanyProfile company,
                                                                   int paperWidth, Json transfer, Timestamp printedAt)
{
    // Every argument is moved into the task, so the caller's copies may go out of scope before the
    // build ends.
    auto building = runOffThread(
        [printedBy = std::move(printedBy), company = std::move(company), paperWidth, transfer = std::move(transfer),
         printedAt] { return buildStockTransferDocumentNow(printedBy, company, paperWidth, transfer, printedAt); });
    co_return co_await std::move(building);
}

QByteArray ReceiptService::buildStockTransferDocumentNow(const QString& printedBy, const CompanyProfile& company,
                                                         int paperWidth, const Json& transfer, Timestamp printedAt)
{
    const DocumentFonts fonts = DocumentFonts::load();
    const int width = paperWidth == kTransferNarrowRoll ? kTransferNarrowRoll : kTransferWideRoll;
    PdfFlow flow(QSizeF(width, kTransferPageHeight), kTransferMargin);
    const auto centred = [&fonts](const QString& text, double size, bool bold = false) {
        return pdfText(text, {fonts.font(size, bold), Qt::black, Qt::AlignHCenter});
    };
    const auto divider = [] { return pdfRule(pt(0.5), Qt::black, pt(7.75), pt(7.75)); };
    // Missing text fields print "-" and quantities "0". The notes use "" so that their rows can be
    // skipped.
    const auto field = [&transfer](const char* key, const char* fallback = "-") {
        return stockTransferFieldText(transfer, key, QString::fromLatin1(fallback));
    };

    // Read once and used for both the QR code and the line under it, so the printed text always
    // matches what the code encodes; a missing id gives "-".
    const QString id = field("id");
    flow.add(centred(company.name, 12, true));
    flow.add(centred(QStringLiteral("DOKUMEN TRANSFER STOK"), 10, true));
    flow.add(pdfSpace(0, pt(5)));
    flow.add(pdfQrCode(id, pt(52)));
    flow.add(centred(id, 7));
    flow.add(divider());

    // The eight rows come in a fixed order, and each value comes through field with a non-empty
    // fallback, so none is ever empty.
    const QList<std::pair<QString, QString>> rows{
        {QStringLiteral("Status"), field("status")},
        {QStringLiteral("Dari"), field("from_branch_id")},
        {QStringLiteral("Tujuan"), field("to_branch_id")},
        {QStringLiteral("Produk"), field("product_id")},
        {QStringLiteral("Diminta"), field("quantity", "0")},
        {QStringLiteral("Dikirim"), field("dispatched_quantity", "0")},
        {QStringLiteral("Diterima"), field("received_quantity", "0")},
        {QStringLiteral("Selisih"), field("variance_quantity", "0")},
    };
    for (const auto& [label, value] : rows)
        flow.add(row(fonts, label, value));
    const QString note = field("note", "");
    // A note row appears only when the note has text after trimming.
    if (!note.isEmpty())
        flow.add(row(fonts, QStringLiteral("Catatan"), note));
    const QString receiptNote = field("receipt_note", "");
    if (!receiptNote.isEmpty())
        flow.add(row(fonts, QStringLiteral("Catatan terima"), receiptNote));
    flow.add(divider());

    // Who printed and when, in local time as printedTimeText formats it.
    flow.add(row(fonts, QStringLiteral("Dicetak oleh"), printedBy));
    flow.add(row(fonts, QStringLiteral("Waktu cetak"), printedTimeText(printedAt)));
    flow.add(pdfSpace(0, pt(12)));
    // Three signature rows, each a label on the left and a blank line on the right, spaced 8
    // points apart to leave room to sign.
    flow.add(row(fonts, QStringLiteral("Pengirim"), kTransferSignatureLine));
    flow.add(pdfSpace(0, pt(8)));
    flow.add(row(fonts, QStringLiteral("Penerima"), kTransferSignatureLine));
    flow.add(pdfSpace(0, pt(8)));
    flow.add(row(fonts, QStringLiteral("Pemeriksa"), kTransferSignatureLine));
    flow.add(pdfSpace(0, pt(5)));
    // The footer tells the reader to scan the QR code to match the transfer id.
    flow.add(centred(QStringLiteral("Pindai QR untuk mencocokkan ID transfer"), 7));
    return flow.finish();
}

}  // namespace tessaly
