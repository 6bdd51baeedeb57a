#pragma once

#include "data/documents/qr_code.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QString>

#include <memory>

class QPainter;
class QRectF;

namespace tessaly {

// Documents are drawn in device units of a 720 dpi page: ten units to the point, so every font size of a tenth of
// a point is a whole pixel size and text keeps its exact advances.
constexpr int kPdfResolution = 720;
constexpr double pt(double points)
{
    return points * kPdfResolution / 72.0;
}
constexpr double mm(double millimetres)
{
    return millimetres * kPdfResolution / 25.4;
}

// One piece of a printed document, laid out from the top of the area it is given.
class PdfBlock {
public:
    virtual ~PdfBlock() = default;
    // The width it takes when nothing narrows it: its longest line unwrapped, or its fixed size.
    virtual double naturalWidth() const = 0;
    virtual double height(double width) const = 0;
    virtual void paint(QPainter& painter, const QRectF& area) const = 0;
};
using PdfBlockPtr = std::shared_ptr<const PdfBlock>;

struct PdfTextStyle {
    QFont font;
    QColor colour = Qt::black;
    Qt::Alignment alignment = Qt::AlignLeft;
};

// Text wrapped at word boundaries to the width it is given; an empty text is one empty line high.
PdfBlockPtr pdfText(const QString& text, const PdfTextStyle& style);

// Empty space of a fixed size (a gap in a column, or between the cells of a row).
PdfBlockPtr pdfSpace(double width, double height);

// A horizontal line across the area, with space above and below it.
PdfBlockPtr pdfRule(double thickness, const QColor& colour, double spaceAbove, double spaceBelow);

// A box of a fixed size, centred across the area, holding the image scaled to fit and centred.
PdfBlockPtr pdfImage(const QImage& image, double boxWidth, double boxHeight);

// One image of a stack, drawn at its opacity.
struct PdfLayer {
    QImage image;
    double opacity = 1;
};
// A box as pdfImage's holding the images one over the other, the first at the bottom.
PdfBlockPtr pdfLayeredImages(QList<PdfLayer> layers, double boxWidth, double boxHeight);

// A square of the given size, centred across the area, holding a black QR code of the text with a quiet zone.
PdfBlockPtr pdfQrCode(const QString& text, double size, QrErrorCorrection level = QrErrorCorrection::Medium);

// Children one below the other, each across the whole width.
PdfBlockPtr pdfColumn(QList<PdfBlockPtr> children);

// A cell of a row: its natural width, a fixed width, or a share of the width that is left.
struct PdfCell {
    enum class Sizing { Natural, Fixed, Flex };
    PdfBlockPtr block;
    Sizing sizing = Sizing::Natural;
    double size = 0;  // the width when fixed, the share when flexible

    static PdfCell natural(PdfBlockPtr block) { return {std::move(block), Sizing::Natural, 0}; }
    static PdfCell fixed(PdfBlockPtr block, double width) { return {std::move(block), Sizing::Fixed, width}; }
    static PdfCell flex(PdfBlockPtr block, double share = 1) { return {std::move(block), Sizing::Flex, share}; }
};

// Cells side by side as tall as the tallest, each drawn at the top or at the bottom of the row. Fixed cells get
// their width, natural cells theirs (narrowed together when they would leave flexible cells less than a third of
// the width), and flexible cells share the rest.
PdfBlockPtr pdfRow(QList<PdfCell> cells, Qt::Alignment vertical = Qt::AlignTop);

// A table row: the cells as pdfRow places them at the top, each framed by lines of the width and colour drawn on
// the cell borders, so that stacked rows share their lines.
PdfBlockPtr pdfRuledRow(QList<PdfCell> cells, double lineWidth, const QColor& colour);

struct PdfBoxStyle {
    QMarginsF padding;
    QColor background = Qt::transparent;
    QColor border = Qt::transparent;
    double borderWidth = 0;
    double radius = 0;
};

// The child inside padding, on a background and within a border (either may be transparent).
PdfBlockPtr pdfBox(PdfBlockPtr child, const PdfBoxStyle& style);

}  // namespace tessaly
