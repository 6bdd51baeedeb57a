/*
 * A search field with a suggestion popup. Each edit calls showSuggestions, which asks the
 * suggestions for their first matches, keeps their positions in m_shown and puts their names into
 * the completer's model. Every choice goes through pick, which maps a list row back to a position,
 * closes the list, writes the name and emits picked. An event filter on the line and on the list
 * takes Enter while the list is open. The line's returnPressed handles Enter only when the list is
 * closed.
 */
#include "pages/purchasing_stock/suggestion_field.h"

#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QCompleter>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStringListModel>
#include <QVBoxLayout>

#include <utility>

namespace tessaly {

namespace {

constexpr int kPopupHeight = 320;

}  // namespace

SuggestionField::SuggestionField(const QString& objectName, const QString& caption, const QString& hint,
                                 SearchSuggestions suggestions, std::function<QString(qsizetype)> nameOf,
                                 QWidget* parent)
    : QWidget(parent), m_suggestions(std::move(suggestions)), m_nameOf(std::move(nameOf))
{
    setObjectName(objectName);
    m_line = new QLineEdit;
    m_line->setObjectName(objectName + QStringLiteral("Input"));
    m_line->setPlaceholderText(hint);
    m_line->addAction(iconNamed(QStringLiteral("search"), theme::kMutedText), QLineEdit::LeadingPosition);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(captionedField(caption, m_line));

    m_names = new QStringListModel(this);
    m_list = new QListView;
    m_list->setObjectName(objectName + QStringLiteral("Suggestions"));
    m_list->setUniformItemSizes(true);
    m_list->setMaximumHeight(kPopupHeight);
    m_completer = new QCompleter(m_names, this);
    // Unfiltered, so the completer shows the model as given; the matching is done by firstMatches.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setPopup(m_list);
    m_completer->setWidget(m_line);
    // Installed after the completer's own filter, so asked before it: the open list sends keys to itself.
    m_list->installEventFilter(this);
    m_line->installEventFilter(this);

    connect(m_line, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_pickedSinceEdit = false;
        Q_EMIT edited();
        showSuggestions(text);
    });
    connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this,
            [this](const QModelIndex& index) { pick(m_shown.value(index.row(), -1)); });
    connect(m_line, &QLineEdit::returnPressed, this, [this] {
        // An Enter after a choice with no edit since goes on untouched, so it cannot replace that
        // choice with the first match.
        if (m_pickedSinceEdit)
            return;
        const QList<qsizetype> first = m_suggestions.firstMatches(m_line->text());
        if (!first.isEmpty())
            pick(first.first());
    });
}

bool SuggestionField::eventFilter(QObject* watched, QEvent* event)
{
    // Only while the list is open; otherwise the key passes on to the line and its returnPressed.
    if (event->type() == QEvent::KeyPress && m_list->isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pickHighlightedOrFirst();
            // Consumed, so neither the line nor the dialog sees this Enter.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// QLineEdit::setText does not emit textEdited, so neither edited() nor the suggestions are
// triggered.
void SuggestionField::setText(const QString& text)
{
    m_line->setText(text);
}

void SuggestionField::showSuggestions(const QString& text)
{
    m_shown = m_suggestions.firstMatches(text);
    QStringList names;
    names.reserve(m_shown.size());
    for (const qsizetype position : std::as_const(m_shown))
        names.append(m_nameOf(position));
    m_names->setStringList(names);
    // With no matches the popup is hidden instead of shown empty.
    if (names.isEmpty()) {
        m_list->hide();
        return;
    }
    // The rectangle covers the whole line, so the popup opens under it at its width.
    m_completer->complete(QRect(0, 0, m_line->width(), m_line->height()));
}

void SuggestionField::pickHighlightedOrFirst()
{
    const QModelIndex highlighted = m_list->currentIndex();
    // With no highlighted row, row 0 is taken; with no matches at all, the value is -1 and nothing
    // is chosen.
    pick(m_shown.value(highlighted.isValid() ? highlighted.row() : 0, -1));
}

void SuggestionField::pick(qsizetype position)
{
    if (position < 0)
        return;
    m_pickedSinceEdit = true;
    m_list->hide();
    m_line->setText(m_nameOf(position));
    Q_EMIT picked(position);
}

}  // namespace tessaly

#include "moc_suggestion_field.cpp"
