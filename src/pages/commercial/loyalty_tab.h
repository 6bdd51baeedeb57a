#pragma once

#include "core/json.h"

#include <QStringList>
#include <QWidget>

class QListView;
class QStackedWidget;

namespace tessaly {

class CommercialCardDelegate;
class CommercialCardModel;
class CommercialEmpty;
class CommercialHeading;
class CommercialManagementPage;
struct CommercialCard;

// The loyalty tab ("Loyalitas"): one card per account of the page with its tier, consent and balance, the points
// button (consented accounts only) and the menu of consent and voucher actions.
class LoyaltyTab final : public QWidget {
    Q_OBJECT

public:
    explicit LoyaltyTab(CommercialManagementPage& page, QWidget* parent = nullptr);

    QListView* list() const { return m_list; }
    CommercialCardModel* model() const { return m_model; }

    // The card of an account row.
    static CommercialCard cardOf(const Json& account);
    // The menu's actions for the account: "REVOKE" or "CONSENT", then "VOUCHER" for a consented account.
    static QStringList menuActions(const Json& account);

protected:
    void changeEvent(QEvent* event) override;

private:
    CommercialManagementPage& m_page;
    CommercialHeading* m_heading;
    QStackedWidget* m_content;
    QListView* m_list;
    CommercialCardModel* m_model;
    CommercialCardDelegate* m_delegate;
    CommercialEmpty* m_empty;

    void showAccounts();
    void openMenu(int row, const QPoint& globalPosition);
    void retranslate();
};

}  // namespace tessaly
