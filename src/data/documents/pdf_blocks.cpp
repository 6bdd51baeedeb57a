/*
 * Lays out the blocks of a PDF page. Each block reports its natural width and its height for a
 * given width, and then paints itself into a rectangle of that width. The container blocks
 * (column, row, ruled row, box) ask their children for heights at the same widths they later paint
 * them with, so measuring and painting agree. pdfCellWidths shares a row's width among fixed,
 * natural and flexible cells, and both the row and the ruled row use it, so cell contents and
 * divider lines line up. The free functions at the end are the only way to build blocks, each
 * returning a shared PdfBlockPtr.
 */
#include "data/documents/pdf_blocks.h"

#include "data/documents/qr_code.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>

namespace tessaly {

namespace {

class TextBlock final : public PdfBlock {
public:
    // Newlines become QChar::LineSeparator because QTextLayout breaks lines at that character
    // within one paragraph but does not treat '\n' as a break.
    TextBlock(QString text, PdfTextStyle style)
        : m_text(text.replace(QLatin1Char('\n'), QChar::LineSeparator)), m_style(std::move(style))
    {
    }

    double naturalWidth() const override
    {
        const QFontMetricsF metrics(m_style.font);
        // The natural width is that of the widest explicit line without wrapping, so a row can
        // size a Natural cell to its text.
        double widest = 0;
        for (const QString& line : m_text.split(QChar::LineSeparator))
            widest = std::max(widest, metrics.horizontalAdvance(line));
        return widest;
    }

    double height(double width) const override { return laidOut(width).height; }

    void paint(QPainter& painter, const QRectF& area) const override
    {
        // The layout is reused when the area has the width last measured, so the painted text
        // wraps exactly as its height was computed.
        const Layout& layout = laidOut(area.width());
        painter.save();
        painter.setPen(m_style.colour);
        layout.lines->draw(&painter, area.topLeft());
        painter.restore();
    }

private:
    // The lines are held in a shared_ptr because QTextLayout cannot be copied, which keeps Layout
    // assignable in laidOut.
    struct Layout {
        double width = -1;
        double height = 0;
        std::shared_ptr<QTextLayout> lines;
    };

    // Blocks are measured and then painted at the same width: the last layout is kept for the painting.
    const Layout& laidOut(double width) const
    {
        // Only the most recent width is cached; measuring at another width replaces the layout.
        if (m_layout.width == width && m_layout.lines)
            return m_layout;
        auto lines = std::make_shared<QTextLayout>(m_text, m_style.font);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        option.setUseDesignMetrics(true);
        lines->setTextOption(option);
        lines->beginLayout();
        double y = 0;
        for (QTextLine line = lines->createLine(); line.isValid(); line = lines->createLine()) {
            line.setLineWidth(width);
            // Alignment is applied per line from the space left over. With a width of 100 and a
            // line of 60, a centred line starts at 20 and a right-aligned one at 40.
            const double free = std::max(0.0, width - line.naturalTextWidth());
            double x = 0;
            if (m_style.alignment & Qt::AlignHCenter)
                x = free / 2;
            else if (m_style.alignment & Qt::AlignRight)
                x = free;
            line.setPosition(QPointF(x, y));
            y += line.height();
        }
        lines->endLayout();
        // Empty text lays out no lines, so it is given one line height of its font and still takes
        // vertical space.
        if (y == 0)
            y = QFontMetricsF(m_style.font).height();
        m_layout = {width, y, std::move(lines)};
        return m_layout;
    }

    QString m_text;
    PdfTextStyle m_style;
    // m_layout is mutable so that the const height() and paint() can fill the cache.
    mutable Layout m_layout;
};

class SpaceBlock final : public PdfBlock {
public:
    SpaceBlock(double width, double height) : m_width(width), m_height(height) {}
    double naturalWidth() const override { return m_width; }
    double height(double) const override { return m_height; }
    // A space paints nothing; it only takes up its width and height in a row or column.
    void paint(QPainter&, const QRectF&) const override {}

private:
    double m_width;
    double m_height;
};

class RuleBlock final : public PdfBlock {
public:
    RuleBlock(double thickness, QColor colour, double above, double below)
        : m_thickness(thickness), m_colour(colour), m_above(above), m_below(below)
    {
    }
    // A natural width of 0 means a rule never widens a row; it stretches to whatever width it is
    // given.
    double naturalWidth() const override { return 0; }
    // The spacing above and below counts as part of the rule's height, and the bar is painted only
    // in the band between them.
    double height(double) const override { return m_above + m_thickness + m_below; }
    void paint(QPainter& painter, const QRectF& area) const override
    {
        painter.fillRect(QRectF(area.left(), area.top() + m_above, area.width(), m_thickness), m_colour);
    }

private:
    double m_thickness;
    QColor m_colour;
    double m_above;
    double m_below;
};

// The box of the given size centred across the area, never wider than the area.
QRectF centredBox(const QRectF& area, double width, double height)
{
    // For example, in an area 100 wide, a box 60 wide starts 20 in, and a box 120 wide is clamped
    // to 100 and starts at the left edge.
    const double boxWidth = std::min(width, area.width());
    return QRectF(area.left() + (area.width() - boxWidth) / 2, area.top(), boxWidth, height);
}

class ImageBlock final : public PdfBlock {
public:
    ImageBlock(QList<PdfLayer> layers, double width, double height)
        : m_layers(std::move(layers)), m_width(width), m_height(height)
    {
    }
    double naturalWidth() const override { return m_width; }
    double height(double) const override { return m_height; }
    void paint(QPainter& painter, const QRectF& area) const override
    {
        const QRectF box = centredBox(area, m_width, m_height);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const PdfLayer& layer : m_layers) {
            // Each layer is scaled to fit the box while keeping its proportions, then centred. A
            // 200 by 100 image in an 80 by 80 box becomes 80 by 40, placed 20 down.
            QSizeF fitted = QSizeF(layer.image.size());
            fitted.scale(box.size(), Qt::KeepAspectRatio);
            const QRectF target(box.left() + (box.width() - fitted.width()) / 2,
                                box.top() + (box.height() - fitted.height()) / 2, fitted.width(), fitted.height());
            // Opacity is set per layer so that later layers can be drawn translucent over earlier
            // ones; the restore puts the painter's opacity back.
            painter.setOpacity(layer.opacity);
            painter.drawImage(target, layer.image);
        }
        painter.restore();
    }

private:
    QList<PdfLayer> m_layers;
    double m_width;
    double m_height;
};

class QrCodeBlock final : public PdfBlock {
public:
    // The code is encoded once, when the block is built, not at every paint.
    QrCodeBlock(const QString& text, double size, QrErrorCorrection level)
        : m_code(QrCode::encode(text, level)), m_size(size)
    {
    }
    double naturalWidth() const override { return m_size; }
    double height(double) const override { return m_size; }
    void paint(QPainter& painter, const QRectF& area) const override
    {
        constexpr int kQuietModules = 2;
        const QRectF box = centredBox(area, m_size, m_size);
        // Two quiet modules are kept on each side, so the box holds the code's size plus 4
        // modules. A 21-module code in a 100-point box gets modules of 4 points.
        const double module = box.width() / (m_code.size() + 2 * kQuietModules);
        const QPointF origin = box.topLeft() + QPointF(module, module) * kQuietModules;
        // One path for all dark modules, runs of a row joined, so a viewer draws no seams between them.
        QPainterPath dark;
        for (int y = 0; y < m_code.size(); ++y) {
            // x is advanced inside the loop body: past a light module, or to the end of a run of
            // dark ones.
            for (int x = 0; x < m_code.size();) {
                if (!m_code.isDark(x, y)) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < m_code.size() && m_code.isDark(x, y))
                    ++x;
                dark.addRect(
                    QRectF(origin.x() + start * module, origin.y() + y * module, (x - start) * module, module));
            }
        }
        // With the winding fill rule, every added rectangle is filled regardless of how the
        // rectangles touch.
        dark.setFillRule(Qt::WindingFill);
        painter.fillPath(dark, Qt::black);
    }

private:
    QrCode m_code;
    double m_size;
};

class ColumnBlock final : public PdfBlock {
public:
    explicit ColumnBlock(QList<PdfBlockPtr> children) : m_children(std::move(children)) {}
    double naturalWidth() const override
    {
        double widest = 0;
        for (const PdfBlockPtr& child : m_children)
            widest = std::max(widest, child->naturalWidth());
        return widest;
    }
    // A column is as tall as all its children stacked, each measured at the column's full width.
    double height(double width) const override
    {
        double total = 0;
        for (const PdfBlockPtr& child : m_children)
            total += child->height(width);
        return total;
    }
    void paint(QPainter& painter, const QRectF& area) const override
    {
        double y = area.top();
        for (const PdfBlockPtr& child : m_children) {
            // Each child gets a rectangle of its own height at the full width, placed right under
            // the one before.
            const double childHeight = child->height(area.width());
            child->paint(painter, QRectF(area.left(), y, area.width(), childHeight));
            y += childHeight;
        }
    }

private:
    QList<PdfBlockPtr> m_children;
};

// The width of each cell of a row across the width given.
QList<double> pdfCellWidths(const QList<PdfCell>& cells, double width)
{
    // Fixed cells take their size first. Natural cells get their natural widths, together at most
    // two thirds of the rest when a flexible cell exists, or all of the rest when none does. When
    // the naturals are over that limit, they are all scaled by one factor. Flexible cells share
    // what remains in proportion to their sizes. For example, a width of 300 with a fixed 60, two
    // naturals of 120 and one flex cell: the rest is 240 and the limit 160, so the naturals shrink
    // by 2/3 to 80 each and the flex cell gets 80.
    double fixed = 0;
    double natural = 0;
    double shares = 0;
    QList<double> widths;
    for (const PdfCell& cell : cells) {
        switch (cell.sizing) {
            case PdfCell::Sizing::Fixed:
                widths.append(cell.size);
                fixed += cell.size;
                break;
            case PdfCell::Sizing::Natural:
                widths.append(cell.block->naturalWidth());
                natural += widths.last();
                break;
            case PdfCell::Sizing::Flex:
                widths.append(0);
                shares += cell.size;
                break;
        }
    }
    // When the fixed cells alone exceed the width, the rest is 0, so natural and flexible cells
    // get no width.
    const double rest = std::max(0.0, width - fixed);
    const double naturalLimit = shares > 0 ? rest * 2 / 3 : rest;
    const double narrowing = natural > naturalLimit ? naturalLimit / natural : 1;
    const double flexible = std::max(0.0, rest - natural * narrowing);
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (cells[i].sizing == PdfCell::Sizing::Natural)
            widths[i] *= narrowing;
        else if (cells[i].sizing == PdfCell::Sizing::Flex)
            widths[i] = flexible * cells[i].size / shares;
    }
    return widths;
}

class PdfRowBlock final : public PdfBlock {
public:
    PdfRowBlock(QList<PdfCell> cells, Qt::Alignment vertical) : m_cells(std::move(cells)), m_vertical(vertical) {}

    double naturalWidth() const override
    {
        double total = 0;
        for (const PdfCell& cell : m_cells)
            total += cell.sizing == PdfCell::Sizing::Fixed ? cell.size : cell.block->naturalWidth();
        return total;
    }

    double height(double width) const override
    {
        const QList<double> widths = cellWidths(width);
        double tallest = 0;
        // The row is as tall as its tallest cell, each measured at the width that cell will be
        // painted with.
        for (qsizetype i = 0; i < m_cells.size(); ++i)
            tallest = std::max(tallest, m_cells[i].block->height(widths[i]));
        return tallest;
    }

    void paint(QPainter& painter, const QRectF& area) const override
    {
        const QList<double> widths = cellWidths(area.width());
        const double rowHeight = height(area.width());
        double x = area.left();
        for (qsizetype i = 0; i < m_cells.size(); ++i) {
            const double cellHeight = m_cells[i].block->height(widths[i]);
            // With AlignBottom, shorter cells sit on the row's bottom edge; otherwise they sit at
            // the top. Each cell is given only its own height, not the row's.
            const double y = (m_vertical & Qt::AlignBottom) ? area.top() + rowHeight - cellHeight : area.top();
            m_cells[i].block->paint(painter, QRectF(x, y, widths[i], cellHeight));
            x += widths[i];
        }
    }

private:
    QList<double> cellWidths(double width) const { return pdfCellWidths(m_cells, width); }

    QList<PdfCell> m_cells;
    Qt::Alignment m_vertical;
};

// A row whose cells are framed by lines drawn on their borders, so that rows stacked one under the other share
// their lines instead of doubling them.
class RuledRowBlock final : public PdfBlock {
public:
    // m_row is declared before m_cells, so it is built from cells before cells is moved into
    // m_cells.
    RuledRowBlock(QList<PdfCell> cells, double lineWidth, QColor colour)
        : m_row(std::make_shared<PdfRowBlock>(cells, Qt::AlignTop)),
          m_cells(std::move(cells)),
          m_lineWidth(lineWidth),
          m_colour(colour)
    {
    }

    double naturalWidth() const override { return m_row->naturalWidth(); }
    double height(double width) const override { return m_row->height(width); }

    void paint(QPainter& painter, const QRectF& area) const override
    {
        m_row->paint(painter, area);
        // The frame is drawn with a pen centred on the cell borders. A row stacked under another
        // therefore draws its top line over the bottom line of the row above.
        const QRectF frame(area.topLeft(), QSizeF(area.width(), height(area.width())));
        painter.save();
        painter.setPen(QPen(m_colour, m_lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(frame);
        double x = frame.left();
        // Widths come from the same pdfCellWidths call as the inner row's, so the dividers fall
        // exactly on the cell borders.
        const QList<double> widths = pdfCellWidths(m_cells, area.width());
        // Dividers go only between cells; the frame already draws the outer edges.
        for (qsizetype i = 0; i + 1 < widths.size(); ++i) {
            x += widths[i];
            painter.drawLine(QPointF(x, frame.top()), QPointF(x, frame.bottom()));
        }
        painter.restore();
    }

private:
    std::shared_ptr<const PdfRowBlock> m_row;
    QList<PdfCell> m_cells;
    double m_lineWidth;
    QColor m_colour;
};

class BoxBlock final : public PdfBlock {
public:
    BoxBlock(PdfBlockPtr child, PdfBoxStyle style) : m_child(std::move(child)), m_style(std::move(style)) {}

    double naturalWidth() const override
    {
        return m_child->naturalWidth() + m_style.padding.left() + m_style.padding.right();
    }

    double height(double width) const override
    {
        // The child is measured at the width left inside the side padding, and the top and bottom
        // padding are added to its height.
        return m_child->height(innerWidth(width)) + m_style.padding.top() + m_style.padding.bottom();
    }

    void paint(QPainter& painter, const QRectF& area) const override
    {
        const QRectF outline = QRectF(area.topLeft(), QSizeF(area.width(), height(area.width())));
        // The outline is drawn only when the background or the border would be visible.
        if (m_style.background.alpha() > 0 || m_style.border.alpha() > 0) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setBrush(m_style.background.alpha() > 0 ? QBrush(m_style.background) : QBrush(Qt::NoBrush));
            painter.setPen(m_style.border.alpha() > 0 && m_style.borderWidth > 0
                               ? QPen(m_style.border, m_style.borderWidth)
                               : QPen(Qt::NoPen));
            // The outline is drawn inset by half the border width, so the pen, which straddles the
            // path, stays inside the area.
            const double inset = m_style.borderWidth / 2;
            painter.drawRoundedRect(outline.adjusted(inset, inset, -inset, -inset), m_style.radius, m_style.radius);
            painter.restore();
        }
        // The child paints inside the outline with the padding removed, which is the same inner
        // width it was measured at.
        m_child->paint(painter, outline.marginsRemoved(m_style.padding));
    }

private:
    double innerWidth(double width) const
    {
        return std::max(0.0, width - m_style.padding.left() - m_style.padding.right());
    }

    PdfBlockPtr m_child;
    PdfBoxStyle m_style;
};

}  // namespace

PdfBlockPtr pdfText(const QString& text, const PdfTextStyle& style)
{
    return std::make_shared<TextBlock>(text, style);
}

PdfBlockPtr pdfSpace(double width, double height)
{
    return std::make_shared<SpaceBlock>(width, height);
}

PdfBlockPtr pdfRule(double thickness, const QColor& colour, double spaceAbove, double spaceBelow)
{
    return std::make_shared<RuleBlock>(thickness, colour, spaceAbove, spaceBelow);
}

PdfBlockPtr pdfImage(const QImage& image, double boxWidth, double boxHeight)
{
    // A single image is a one-layer list, so it is fitted and centred the same way as layered
    // images.
    return pdfLayeredImages({PdfLayer{image}}, boxWidth, boxHeight);
}

PdfBlockPtr pdfLayeredImages(QList<PdfLayer> layers, double boxWidth, double boxHeight)
{
    return std::make_shared<ImageBlock>(std::move(layers), boxWidth, boxHeight);
}

PdfBlockPtr pdfQrCode(const QString& text, double size, QrErrorCorrection level)
{
    return std::make_shared<QrCodeBlock>(text, size, level);
}

PdfBlockPtr pdfColumn(QList<PdfBlockPtr> children)
{
    return std::make_shared<ColumnBlock>(std::move(children));
}

PdfBlockPtr pdfRow(QList<PdfCell> cells, Qt::Alignment vertical)
{
    return std::make_shared<PdfRowBlock>(std::move(cells), vertical);
}

PdfBlockPtr pdfRuledRow(QList<PdfCell> cells, double lineWidth, const QColor& colour)
{
    // The cells are kept twice inside the ruled row: once in its inner row and once to place the
    // divider lines.
    return std::make_shared<RuledRowBlock>(std::move(cells), lineWidth, colour);
}

PdfBlockPtr pdfBox(PdfBlockPtr child, const PdfBoxStyle& style)
{
    return std::make_shared<BoxBlock>(std::move(child), style);
}

}  // namespace tessaly
