#include "ui/lists/list_search_field.h"

#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QAction>
#include <QKeyEvent>

namespace tessaly {

ListSearchField::ListSearchField(const QString& hint, QWidget* parent)
    : QLineEdit(parent), m_clearAction(new QAction(iconNamed(QStringLiteral("close"), theme::kMutedText), {}, this))
{
    setObjectName(QStringLiteral("listSearch"));
    setPlaceholderText(hint);
    addAction(iconNamed(QStringLiteral("search"), theme::kMutedText), QLineEdit::LeadingPosition);
    m_clearAction->setObjectName(QStringLiteral("clearSearch"));
    m_clearAction->setToolTip(QStringLiteral("Hapus pencarian"));
    m_clearAction->setVisible(false);
    addAction(m_clearAction, QLineEdit::TrailingPosition);
    connect(m_clearAction, &QAction::triggered, this, &QLineEdit::clear);
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_clearAction->setVisible(!text.isEmpty()); });
}

bool ListSearchField::event(QEvent* event)
{
    // Esc clears a field with text before any window shortcut on Esc sees it.
    if (event->type() == QEvent::ShortcutOverride && !text().isEmpty() &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void ListSearchField::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape && !text().isEmpty()) {
        m_clearAction->trigger();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

}  // namespace tessaly

#include "moc_list_search_field.cpp"
