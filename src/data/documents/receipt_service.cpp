/*
 * Turns a ReceiptData into PDF bytes for a roll or for the invoice sheet, and supplies helpers
 * that the other document builders share. build moves the data into a worker task that runs
 * buildNow. buildNow loads the fonts and images, sizes a PdfFlow from the paper code, lets
 * addLargeInvoicePage or addRoll fill it, and returns finish(). row, money and printedTimeText
 * serve the stock documents too.
 */
#include "data/documents/receipt_service.h"

#include "core/async.h"
#include "core/text_format.h"
#include "data/documents/document_fonts.h"
#include "data/documents/document_images.h"
#include "data/documents/pdf_flow.h"

#include <QDateTime>
#include <QImage>

namespace tessaly {

namespace {

// Paper codes as callers pass them: only 140 and 58 are tested, so any other width falls to the 80
// mm roll.
constexpr int kInvoicePaper = 140;
constexpr int kNarrowRoll = 58;
constexpr int kWideRoll = 80;
constexpr double kRollHeight = 200;
constexpr double kRollMargin = 4;

}  // namespace

QString ReceiptService::money(qint64 amount)
{
    return formatRupiah(amount);
}

QString ReceiptService::paperLabel(int paperWidth, bool landscape)
{
    // Only the invoice code has a named sheet, and landscape is ignored for rolls, so (58, true)
    // gives "58 mm".
    if (paperWidth != kInvoicePaper)
        return QStringLiteral("%1 mm").arg(paperWidth);
    return landscape ? QStringLiteral("21,5 × 14 cm Landscape") : QStringLiteral("14 × 21,5 cm Portrait");
}

QCoro::Task<QByteArray> ReceiptService::build(ReceiptData data, int paperWidth, bool landscape)
{
    // The data is moved into the task, so the caller's copy may go out of scope before the build
    // ends.
    auto building =
        runOffThread([data = std::move(data), paperWidth, landscape] { return buildNow(data, paperWidth, landscape); });
    co_return co_await std::move(building);
}

QByteArray ReceiptService::buildNow(const ReceiptData& data, int paperWidth, bool landscape)
{
    const DocumentFonts fonts = DocumentFonts::load();
    const QImage logo = optionalImageFile(data.company.logoPath);
    // Loaded only when the method is exactly "QRIS"; any other method gets an empty image.
    const QImage qris =
        data.paymentMethod == QLatin1String("QRIS") ? optionalImageFile(data.company.qrisImagePath) : QImage();
    if (paperWidth == kInvoicePaper) {
        PdfFlow flow(landscape ? QSizeF(215, 140) : QSizeF(140, 215), landscape ? 7 : 9);
        addLargeInvoicePage(flow, data, fonts, logo, qris);
        return flow.finish();
    }
    const bool narrow = paperWidth == kNarrowRoll;
    PdfFlow flow(QSizeF(narrow ? kNarrowRoll : kWideRoll, kRollHeight), kRollMargin);
    addRoll(flow, data, fonts, narrow, logo, qris);
    return flow.finish();
}

PdfBlockPtr ReceiptService::row(const DocumentFonts& fonts, const QString& label, const QString& value, bool bold,
                                double fontSize)
{
    const QFont font = fonts.font(fontSize, bold);
    return pdfRow(
        {PdfCell::flex(pdfText(label, {font})), PdfCell::natural(pdfText(value, {font, Qt::black, Qt::AlignRight}))});
}

QString ReceiptService::printedTimeText(Timestamp instant)
{
    return QDateTime::fromMSecsSinceEpoch(epochMillis(instant))
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime ReceiptService::localTime(const ReceiptData& data)
{
    return QDateTime::fromMSecsSinceEpoch(epochMillis(data.time)).toLocalTime();
}

QString ReceiptService::label(const ReceiptData& data, const QString& indonesian, const QString& english)
{
    // Only the language "en" gives English; any other value, including empty, gives Indonesian.
    return ReceiptService::english(data) ? english : indonesian;
}

bool ReceiptService::english(const ReceiptData& data)
{
    return data.language == QLatin1String("en");
}

}  // namespace tessaly
