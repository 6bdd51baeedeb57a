#include "data/documents/roll_report_pdf.h"

#include "data/documents/document_fonts.h"
#include "data/documents/pdf_flow.h"

#include <QMarginsF>
#include <QSizeF>

#include <algorithm>

namespace tessaly {

namespace {

constexpr double kRollWidthMillimetres = 80;
constexpr double kRollMarginMillimetres = 5;

PdfBlockPtr rollReportBlock(const RollReportLine& line, const DocumentFonts& fonts)
{
    switch (line.kind) {
        case RollReportLine::Kind::Divider:
            return pdfRule(pt(0.6), Qt::black, pt(4), pt(4));
        case RollReportLine::Kind::Gap:
            return pdfSpace(0, pt(line.points));
        case RollReportLine::Kind::Text:
            break;
    }
    return pdfText(line.text, {fonts.font(line.points, line.bold)});
}

}  // namespace

QByteArray buildRollReportPdf(const QList<RollReportLine>& lines)
{
    const DocumentFonts fonts = DocumentFonts::load();
    QList<PdfBlockPtr> blocks;
    blocks.reserve(lines.size());
    for (const RollReportLine& line : lines)
        blocks.append(rollReportBlock(line, fonts));

    // Measured first, so that the page is exactly as tall as what is painted on it.
    const double contentWidth = mm(kRollWidthMillimetres - 2 * kRollMarginMillimetres);
    double contentHeight = 0;
    for (const PdfBlockPtr& block : std::as_const(blocks))
        contentHeight += block->height(contentWidth);
    // One device unit to spare, so that rounding never pushes the last line onto a page of its own.
    const double pageMillimetres = (contentHeight + 1) * 25.4 / kPdfResolution + 2 * kRollMarginMillimetres;
    const double tallestMillimetres = kRollReportMaxPagePoints * 25.4 / 72.0;

    const double margin = kRollMarginMillimetres * 72.0 / 25.4;
    PdfFlow flow(QSizeF(kRollWidthMillimetres, std::min(pageMillimetres, tallestMillimetres)),
                 QMarginsF(margin, margin, margin, margin));
    for (const PdfBlockPtr& block : std::as_const(blocks))
        flow.add(block);
    return flow.finish();
}

}  // namespace tessaly
