#pragma once

#include "pages/purchasing_stock/purchase_suggestions.h"

#include <QWidget>

#include <functional>

class QCompleter;
class QLineEdit;
class QListView;
class QStringListModel;

namespace tessaly {

// A search field of the purchase dialog with its caption: typing offers the first matches of the suggestions under
// the field, each by its name. Choosing one (a click, or Enter, which takes the highlighted or else the first
// suggestion) writes its name into the field and reports its position; every edit of the text reports that the
// choice is dropped. Enter on the open list only chooses: the dialog around the field never sees it. Enter with the
// list closed chooses the first suggestion when nothing was chosen since the last edit, and goes on to the dialog.
class SuggestionField final : public QWidget {
    Q_OBJECT

public:
    SuggestionField(const QString& objectName, const QString& caption, const QString& hint,
                    SearchSuggestions suggestions, std::function<QString(qsizetype)> nameOf, QWidget* parent = nullptr);

    QLineEdit* line() const { return m_line; }
    QListView* suggestionList() const { return m_list; }
    // Writes the text without reporting an edit.
    void setText(const QString& text);

Q_SIGNALS:
    void picked(qsizetype position);
    void edited();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SearchSuggestions m_suggestions;
    std::function<QString(qsizetype)> m_nameOf;
    QLineEdit* m_line;
    QListView* m_list;
    QStringListModel* m_names;
    QCompleter* m_completer;
    QList<qsizetype> m_shown;
    bool m_pickedSinceEdit = false;

    void showSuggestions(const QString& text);
    void pickHighlightedOrFirst();
    void pick(qsizetype position);
};

}  // namespace tessaly
