/*
 * Switches a box layout between a column and a row of equal shares as the widget's width crosses
 * the breakpoint. It starts as a column, and each resize picks the direction and its spacing.
 */
#include "ui/breakpoint_row.h"

#include "ui/theme/theme.h"

#include <QBoxLayout>
#include <QResizeEvent>

namespace tessaly {

BreakpointRow::BreakpointRow(int breakpoint, const QList<QWidget*>& widgets, QWidget* parent)
    : QWidget(parent), m_breakpoint(breakpoint), m_layout(new QBoxLayout(QBoxLayout::TopToBottom, this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(theme::kGrid);
    for (QWidget* widget : widgets)
        m_layout->addWidget(widget, 1);
}

bool BreakpointRow::isSideBySide() const
{
    return m_layout->direction() == QBoxLayout::LeftToRight;
}

void BreakpointRow::resizeEvent(QResizeEvent* event)
{
    // A row exactly as wide as the breakpoint already goes side by side.
    const bool sideBySide = event->size().width() >= m_breakpoint;
    // The layout is touched only when the side changes, and the side-by-side spacing is twice the
    // column's.
    if (sideBySide != isSideBySide()) {
        m_layout->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        m_layout->setSpacing(sideBySide ? 2 * theme::kGrid : theme::kGrid);
    }
    QWidget::resizeEvent(event);
}

}  // namespace tessaly

#include "moc_breakpoint_row.cpp"
