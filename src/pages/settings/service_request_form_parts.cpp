/*
 * Builds the small widgets that the support forms share: a tinted note box, an Enter filter for
 * one-line fields, a helper that empties a layout, counter text, and CountedTextArea, a plain-text
 * editor capped at a character count. CountedTextArea's constructor connects the editor's
 * textChanged signal to keepWithinLimit. It also calls it once, so the counter is right before any
 * typing. keepWithinLimit is the one place that cuts the text and refreshes the counter.
 */
#include "pages/settings/service_request_form_parts.h"

#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// Turns Enter in a one-line field into a move to the next field.
class EnterMovesOn final : public QObject {
public:
    using QObject::QObject;

protected:
    // Return and the keypad Enter are both consumed, so neither reaches the dialog's default
    // button. Every other event goes on to the base filter.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (auto* field = qobject_cast<QWidget*>(watched))
                    field->nextInFocusChain()->setFocus(Qt::TabFocusReason);
                // The key is swallowed even when the watched object is not a widget.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

QFrame* tintedNote(const char* objectName, const QString& icon, const QString& text)
{
    auto* box = new QFrame;
    // The same object name is the #id selector in the style sheet. The tint therefore applies to
    // this frame alone and not to the QLabel inside, which is itself a QFrame.
    box->setObjectName(QLatin1String(objectName));
    box->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: #E3EAF7; border-radius: 12px; }").arg(QLatin1String(objectName)));
    auto* layout = new QHBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    // The multiplication comes before the integer division, so an odd grid rounds down once; for
    // example, a grid of 5 gives a spacing of 7.
    layout->setSpacing(theme::kGrid * 3 / 2);
    layout->addWidget(iconLabel(icon, theme::kPrimary, 24), 0, Qt::AlignTop);
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("background: transparent;"));
    layout->addWidget(label, 1);
    return box;
}

void moveOnWithEnter(QLineEdit* field)
{
    // The filter is parented to the field, so it is deleted together with the field.
    field->installEventFilter(new EnterMovesOn(field));
}

void removeListedWidgets(QLayout* layout)
{
    // takeAt(0) returns the first remaining item until the layout is empty and it returns null.
    // Spacers and stretches have no widget, so only their layout items are deleted.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Unparenting takes the widget out of view at once. deleteLater waits for the event
            // loop, so a button whose click started this can finish its signal.
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

QString characterCount(int count, int maximum)
{
    // For example, a count of 12 and a maximum of 500 give "12/500".
    return QStringLiteral("%1/%2").arg(count).arg(maximum);
}

CountedTextArea::CountedTextArea(const char* objectName, int maxCharacters, int minLines, int maxLines, QWidget* parent)
    : QWidget(parent), m_edit(new QPlainTextEdit), m_counter(new QLabel), m_maxCharacters(maxCharacters)
{
    m_edit->setObjectName(QLatin1String(objectName));
    m_edit->setTabChangesFocus(true);
    // Drawn like the one-line fields above it, its text starting at the same left edge.
    m_edit->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; border: 1px solid %2; border-radius: 8px; "
                                         "padding: 4px 8px; } QPlainTextEdit:focus { border: 2px solid %3; "
                                         "padding: 3px 7px; }")
                              .arg(theme::kSurface.name(), theme::kBorder.name(), theme::kPrimary.name()));
    const int line = QFontMetrics(m_edit->font()).lineSpacing();
    // The height adds to the whole lines the frame and the document margin on both sides, plus 8
    // for the 4-pixel top and bottom padding of the style sheet. For example, with a 17-pixel
    // line, a frame of 1 and a margin of 4, three lines give 3*17 + 2*(1+4) + 8 = 69.
    const int frame = 2 * (m_edit->frameWidth() + int(m_edit->document()->documentMargin())) + 8;
    m_edit->setMinimumHeight(minLines * line + frame);
    m_edit->setMaximumHeight(maxLines * line + frame);
    m_counter->setObjectName(QLatin1String(objectName) + QStringLiteral("Counter"));
    theme::setRole(m_counter, "note");
    m_counter->setAlignment(Qt::AlignRight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(m_edit);
    layout->addWidget(m_counter);
    // Every change to the text, typed or pasted, goes through the limit check.
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] { keepWithinLimit(); });
    // Runs once so that the counter shows the empty editor's count from the start.
    keepWithinLimit();
}

QString CountedTextArea::text() const
{
    return m_edit->toPlainText();
}

void CountedTextArea::setHint(const QString& hint)
{
    m_edit->setPlaceholderText(hint);
}

void CountedTextArea::keepWithinLimit()
{
    QString text = m_edit->toPlainText();
    // QString::size counts UTF-16 code units, so a character outside the basic plane counts as two
    // towards the limit.
    if (text.size() > m_maxCharacters) {
        text.truncate(m_maxCharacters);
        // Blocking the editor's signals keeps setPlainText from firing textChanged and calling
        // this method again recursively.
        const QSignalBlocker quiet(m_edit);
        m_edit->setPlainText(text);
        // Replacing the text puts the cursor at the start; moving it to the end lets the user keep
        // typing after the cut text.
        m_edit->moveCursor(QTextCursor::End);
    }
    // The counter is refreshed on every change and shows the cut length when a cut happened.
    m_counter->setText(characterCount(int(text.size()), m_maxCharacters));
}

}  // namespace tessaly
