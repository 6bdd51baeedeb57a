/*
 * Keeps the full text apart from what the label shows and rebuilds the shown text on each change
 * of text, line limit or size. It lays the text out at the label's width and cuts the last allowed
 * line with an ellipsis.
 */
#include "ui/elided_label.h"

#include <QFontMetrics>
#include <QResizeEvent>
#include <QTextLayout>

namespace tessaly {

ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent)
{
    // The ignored horizontal policy lets the label shrink below its text's width; elision then
    // fills whatever width it gets.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void ElidedLabel::setMaximumLines(int lines)
{
    // A limit below one is raised to one, so setMaximumLines(0) shows one elided line.
    m_maximumLines = qMax(1, lines);
    elide();
}

void ElidedLabel::setFullText(const QString& text)
{
    m_fullText = text;
    elide();
}

QSize ElidedLabel::minimumSizeHint() const
{
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    elide();
}

void ElidedLabel::elide()
{
    const int width = qMax(0, contentsRect().width());
    QTextLayout layout(m_fullText, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // With the default limit of 1 this branch is taken at the very first line, so the whole
        // text becomes one elided line.
        if (lines.size() == m_maximumLines - 1) {
            // The last line we have room for takes the rest of the text, cut with an ellipsis.
            lines.append(fontMetrics().elidedText(m_fullText.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        // Lines ended by a wrap drop the spaces at their break before they are joined with
        // newlines.
        lines.append(m_fullText.mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    setText(lines.join(QLatin1Char('\n')));
}

}  // namespace tessaly

#include "moc_elided_label.cpp"
