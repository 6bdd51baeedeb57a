#pragma once

#include "core/json.h"
#include "pages/commercial/commercial_cards.h"

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessaly {

class CommercialCardList;
class FinanceHeading;
class FinancialManagementPage;

// One row of the trial balance: "<code> · <name>", the account type with its debit and credit, the balance.
CommercialCard trialBalanceCard(const Json& row);

// The tab "Buku Besar": the actions on the ledger (a manual journal, the standard accounts, the month lock and the
// year closing) above the trial balance of the period, an item view however long it is.
class GeneralLedgerTab final : public QWidget {
    Q_OBJECT

public:
    explicit GeneralLedgerTab(FinancialManagementPage& page, QWidget* parent = nullptr);

    CommercialCardList* trialBalance() const { return m_rows; }

protected:
    void changeEvent(QEvent* event) override;

private:
    FinancialManagementPage& m_page;
    FinanceHeading* m_heading;
    QPushButton* m_journal;
    QPushButton* m_defaults;
    QLabel* m_defaultsNote;
    QPushButton* m_lock;
    QPushButton* m_closeYear;
    QLabel* m_trialTitle;
    CommercialCardList* m_rows;

    void refresh();
};

}  // namespace tessaly
