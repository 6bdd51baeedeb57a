#pragma once

#include "core/json.h"

#include <QStringList>
#include <QWidget>

class QListView;

namespace tessaly {

class CommercialCardList;
class CommercialCardModel;
class CommercialHeading;
class CommercialManagementPage;
struct CommercialCard;

// The loyalty tab ("Loyalitas"): one card per account of the page with its tier, consent and balance, the points
// button (consented accounts only) and the menu of consent and voucher actions.
class LoyaltyTab final : public QWidget {
    Q_OBJECT

public:
    explicit LoyaltyTab(CommercialManagementPage& page, QWidget* parent = nullptr);

    QListView* list() const;
    CommercialCardModel* model() const;

    // The card of an account row.
    static CommercialCard cardOf(const Json& account);
    // The menu's actions for the account: "REVOKE" or "CONSENT", then "VOUCHER" for a consented account.
    static QStringList menuActions(const Json& account);

protected:
    void changeEvent(QEvent* event) override;

private:
    CommercialManagementPage& m_page;
    CommercialHeading* m_heading;
    CommercialCardList* m_cards;

    void openMenu(int row, const QPoint& globalPosition);
    void retranslate();
};

}  // namespace tessaly
