#pragma once

#include "core/json.h"

#include <QWidget>

class QListView;
class QPushButton;

namespace tessaly {

class CommercialCardList;
class CommercialCardModel;
class CommercialHeading;
class CommercialManagementPage;
struct CommercialCard;

// The price-rule tab ("Harga"): the button of a new rule, and one card per rule with its scope and period, ending
// with its status chip, or, for a server rule that waits for a decision, the approve and reject buttons.
class PriceRulesTab final : public QWidget {
    Q_OBJECT

public:
    explicit PriceRulesTab(CommercialManagementPage& page, QWidget* parent = nullptr);

    QListView* list() const;
    CommercialCardModel* model() const;
    QPushButton* addButton() const { return m_add; }

    static CommercialCard cardOf(const Json& rule);

protected:
    void changeEvent(QEvent* event) override;

private:
    CommercialManagementPage& m_page;
    QPushButton* m_add;
    CommercialHeading* m_heading;
    CommercialCardList* m_cards;

    void retranslate();
};

}  // namespace tessaly
