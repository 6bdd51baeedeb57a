#pragma once

#include "core/json.h"
#include "pages/commercial/commercial_cards.h"

#include <QList>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;

namespace tessaly {

class CommercialCardList;
class FinanceHeading;
class FinancialManagementPage;
struct FinancialPageState;

// What a list tab of the financial page shows. Texts are Indonesian; those in the label map show in English.
struct FinanceCardTabSpec {
    QString objectName;
    QString title;
    QString subtitle;
    QString icon;
    // The heading's button, with a plus icon; none when empty.
    QString actionText;
    QString listName;
    QString emptyMessage;
    std::function<const QList<Json>&(const FinancialPageState&)> rows;
    std::function<CommercialCard(const Json& row, const QString& languageCode)> card;
};

// A tab of the financial page that lists rows of its state as cards (an item view, so thousands of rows cost only
// what is drawn) under a heading with one button. A click on a card's button, or its choice in the menu that
// Enter opens on a card, goes to onButton.
class FinanceCardTab final : public QWidget {
    Q_OBJECT

public:
    FinanceCardTab(FinancialManagementPage& page, FinanceCardTabSpec spec, QWidget* parent = nullptr);

    // Puts a widget between the heading and the list.
    void addUnderHeading(QWidget* widget);
    CommercialCardList* list() const { return m_list; }

    std::function<void()> onAction;
    std::function<void(const Json& row, const QString& button, const QPoint& globalPosition)> onButton;

protected:
    void changeEvent(QEvent* event) override;

private:
    FinancialManagementPage& m_page;
    FinanceCardTabSpec m_spec;
    FinanceHeading* m_heading;
    QPushButton* m_action;
    CommercialCardList* m_list;

    void refresh();
    void retranslate();
    void openRowMenu(int row);
};

}  // namespace tessaly
