#include "pages/purchasing_stock/suggestion_field.h"

#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QCompleter>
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
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setPopup(m_list);
    m_completer->setWidget(m_line);

    connect(m_line, &QLineEdit::textEdited, this, [this](const QString& text) {
        m_chosenFromList = false;
        Q_EMIT edited();
        showSuggestions(text);
    });
    connect(m_completer, qOverload<const QModelIndex&>(&QCompleter::activated), this, [this](const QModelIndex& index) {
        m_chosenFromList = true;
        pick(m_shown.value(index.row(), -1));
    });
    // Enter without a highlighted suggestion takes the first one; the completer passes on the Enter that chose one.
    connect(m_line, &QLineEdit::returnPressed, this, [this] {
        if (std::exchange(m_chosenFromList, false))
            return;
        const QList<qsizetype> first = m_suggestions.firstMatches(m_line->text());
        if (!first.isEmpty())
            pick(first.first());
    });
}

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
    if (names.isEmpty()) {
        m_list->hide();
        return;
    }
    m_completer->complete(QRect(0, 0, m_line->width(), m_line->height()));
}

void SuggestionField::pick(qsizetype position)
{
    if (position < 0)
        return;
    m_list->hide();
    m_line->setText(m_nameOf(position));
    Q_EMIT picked(position);
}

}  // namespace tessaly

#include "moc_suggestion_field.cpp"
