/*
 * Builds the search field with a leading search icon and a trailing clear action, and keeps the
 * clear button shown only while there is text. Esc is handled in two steps: event() claims the
 * ShortcutOverride so window shortcuts on Esc stay quiet, and keyPressEvent then clears through
 * the action.
 */
#include "ui/lists/list_search_field.h"

#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QKeyEvent>
#include <QToolButton>

namespace tessaly {

ListSearchField::ListSearchField(const QString& hint, QWidget* parent)
    : QLineEdit(parent), m_clearAction(new QAction(iconNamed(QStringLiteral("close"), theme::kMutedText), {}, this))
{
    setObjectName(QStringLiteral("listSearch"));
    setPlaceholderText(hint);
    addAction(iconNamed(QStringLiteral("search"), theme::kMutedText), QLineEdit::LeadingPosition);
    m_clearAction->setObjectName(QStringLiteral("clearSearch"));
    m_clearAction->setToolTip(QStringLiteral("Hapus pencarian"));
    addAction(m_clearAction, QLineEdit::TrailingPosition);
    // The field draws its action as a tool button that does not follow the action's visibility by itself.
    for (QToolButton* button : findChildren<QToolButton*>()) {
        if (button->defaultAction() == m_clearAction)
            m_clearButton = button;
    }
    // The visibility lambda below dereferences this button, so the field must have made it during
    // addAction.
    Q_ASSERT(m_clearButton);
    const auto showClearWhileText = [this] {
        m_clearAction->setVisible(!text().isEmpty());
        m_clearButton->setVisible(!text().isEmpty());
    };
    // Run once so a field that starts empty shows no clear button.
    showClearWhileText();
    connect(m_clearAction, &QAction::triggered, this, &QLineEdit::clear);
    connect(this, &QLineEdit::textChanged, this, showClearWhileText);
}

bool ListSearchField::event(QEvent* event)
{
    // Esc clears a field with text before any window shortcut on Esc sees it.
    if (event->type() == QEvent::ShortcutOverride && !text().isEmpty() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        // Accepting the override makes Esc arrive here as a key press instead of firing a
        // shortcut; on an empty field it is left to the window.
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void ListSearchField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
        // Clearing through the action makes Esc and the clear button behave the same.
        m_clearAction->trigger();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace tessaly

#include "moc_list_search_field.cpp"
