/*
 * Implements a wrapping QLayout over a list of items it owns. arrange both measures, for
 * heightForWidth, and places, for setGeometry, so the height reported for a width is the height
 * that width gets when laid out. sizeHint assumes one line; minimumSize is the widest item.
 */
#include "ui/flow_layout.h"

#include <QWidget>

#include <algorithm>

namespace tessaly {

FlowLayout::FlowLayout(int spacing, QWidget* parent) : QLayout(parent)
{
    setSpacing(spacing);
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout()
{
    // Deleting an item does not delete its widget; the items alone belong to the layout.
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void FlowLayout::setLineAlignment(Qt::Alignment alignment)
{
    m_lineAlignment = alignment;
    // Invalidating makes the parent lay the items out again with the new alignment.
    invalidate();
}

void FlowLayout::addItem(QLayoutItem* item)
{
    m_items.append(item);
}

QLayoutItem* FlowLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items.at(index) : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index)
{
    // An index out of range gives null, which also ends the destructor's loop.
    return index >= 0 && index < m_items.size() ? m_items.takeAt(index) : nullptr;
}

int FlowLayout::heightForWidth(int width) const
{
    return arrange(QRect(0, 0, width, 0), false);
}

QSize FlowLayout::minimumSize() const
{
    QSize size;
    for (const QLayoutItem* item : m_items) {
        // Hidden widgets take no space; the minimum is the largest single item, since any item can
        // stand on a line of its own.
        if (!item->isEmpty())
            size = size.expandedTo(item->minimumSize());
    }
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize FlowLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // E.g. spacing 8 and items 40 and 60 wide give 40 + 8 + 60 = 108, plus margins: everything
        // on one line.
        width += (width > 0 ? spacing() : 0) + item->sizeHint().width();
        height = std::max(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void FlowLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    const int gap = spacing();
    // The lines first, then their places: a right-aligned line needs its width before its items are placed.
    struct Line {
        QList<QLayoutItem*> items;
        int width = 0;
        int height = 0;
    };
    QList<Line> lines(1);
    for (QLayoutItem* item : m_items) {
        if (item->isEmpty())
            continue;
        // An item wider than the area is shrunk to the area's width so it fits a line of its own.
        const QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
        Line* line = &lines.last();
        // A new line starts only when the current one already holds an item, so an oversized first
        // item still goes on it, and only the first line can stay empty (when no item is visible).
        if (!line->items.isEmpty() && line->width + gap + size.width() > area.width()) {
            lines.append(Line());
            line = &lines.last();
        }
        line->width += (line->items.isEmpty() ? 0 : gap) + size.width();
        line->height = std::max(line->height, size.height());
        line->items.append(item);
    }
    int y = area.top();
    for (const Line& line : lines) {
        if (line.items.isEmpty())
            continue;
        int x = m_lineAlignment.testFlag(Qt::AlignRight) ? area.right() + 1 - line.width : area.left();
        for (QLayoutItem* item : line.items) {
            const QSize size = item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX));
            if (apply)
                item->setGeometry(QRect(QPoint(x, y + (line.height - size.height()) / 2), size));
            x += size.width() + gap;
        }
        y += line.height + gap;
    }
    const QMargins margins = contentsMargins();
    return y - area.top() - (y > area.top() ? gap : 0) + margins.top() + margins.bottom();
}

}  // namespace tessaly
