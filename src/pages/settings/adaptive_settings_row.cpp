/*
 * Places three widgets in a grid that switches between one row and a stacked arrangement at
 * kBreakpoint width. The constructor wraps the content between two stretches and arranges it for
 * the wide case. resizeEvent re-arranges only when the width crosses the breakpoint. arrange
 * clears earlier placements, column sizes and the gap row before it lays the widgets out again.
 */
#include "pages/settings/adaptive_settings_row.h"

#include <QGridLayout>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace tessaly {

AdaptiveSettingsRow::AdaptiveSettingsRow(QWidget* leading, QWidget* content, QWidget* action, QWidget* parent)
    : QWidget(parent),
      m_leading(leading),
      m_content(new QWidget),
      m_contentLayout(new QVBoxLayout(m_content)),
      m_action(action),
      m_layout(new QGridLayout(this))
{
    m_contentLayout->setContentsMargins(0, 0, 0, 0);
    m_contentLayout->setSpacing(0);
    m_contentLayout->addStretch(1);
    m_contentLayout->addWidget(content);
    m_contentLayout->addStretch(1);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    // Starts in the wide layout to match m_wide's default, so the first resize below 560 is what
    // switches it.
    arrange(true);
}

void AdaptiveSettingsRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Example: a width of 559 is narrow and 560 is wide; resizes that stay on one side change
    // nothing.
    const bool wide = event->size().width() >= kBreakpoint;
    if (wide != m_wide)
        arrange(wide);
}

void AdaptiveSettingsRow::arrange(bool wide)
{
    m_wide = wide;
    m_contentLayout->setStretch(0, wide ? 1 : 0);
    m_layout->removeWidget(m_leading);
    m_layout->removeWidget(m_content);
    m_layout->removeWidget(m_action);
    // Columns 0 to 4 cover both layouts. Resetting all of them stops the wide layout's 16 px gap
    // in column 3 from staying in the narrow one.
    for (int column = 0; column < 5; ++column) {
        m_layout->setColumnMinimumWidth(column, 0);
        m_layout->setColumnStretch(column, 0);
    }
    m_layout->setRowMinimumHeight(1, 0);
    if (wide) {
        m_layout->addWidget(m_leading, 0, 0, Qt::AlignVCenter);
        m_layout->setColumnMinimumWidth(1, 18);
        m_layout->addWidget(m_content, 0, 2);
        m_layout->setColumnStretch(2, 1);
        m_layout->setColumnMinimumWidth(3, 16);
        m_layout->addWidget(m_action, 0, 4, Qt::AlignVCenter);
    } else {
        m_layout->addWidget(m_leading, 0, 0, Qt::AlignTop);
        m_layout->setColumnMinimumWidth(1, 14);
        m_layout->addWidget(m_content, 0, 2);
        m_layout->setColumnStretch(2, 1);
        m_layout->setRowMinimumHeight(1, 16);
        // The action spans columns 0 to 2 in row 2, and row 1 is the 16 px gap.
        m_layout->addWidget(m_action, 2, 0, 1, 3);
    }
    // The parent is told the size hint has changed, since one row and two rows need different
    // heights.
    updateGeometry();
}

}  // namespace tessaly

#include "moc_adaptive_settings_row.cpp"
