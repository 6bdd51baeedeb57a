#pragma once

#include "core/json.h"
#include "domain/master_data.h"
#include "pages/financial/ledger_rules.h"

#include <QDate>
#include <QList>
#include <QWidget>

class QFrame;
class QGridLayout;
class QLabel;
class QListView;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace tessaly {

class FinanceEmpty;
class FinanceHeading;
class FinancialManagementPage;
class LedgerDelegate;
class LedgerListModel;
class ListSearchField;

// The tab "Piutang" or "Utang": the branch's invoices or bills grouped per customer or supplier, largest balance
// first, with the totals of all of them, a search, the exports and a new bill, and under each open group its
// figures and bills with the payment button. The whole tab scrolls as one; the groups are one item view.
//
// Keyboard: the search field has the focus when the tab shows; Enter on a group opens or closes it and on an open
// bill records its payment; Tab from the list reaches the buttons of the entry in focus ("Catat pembayaran",
// "Detail", "Rekap").
class LedgerTab final : public QWidget {
    Q_OBJECT

public:
    // extra goes after the groups (the payables' debit notes).
    LedgerTab(FinancialManagementPage& page, const LedgerKind& kind, QWidget* extra = nullptr,
              QWidget* parent = nullptr);
    ~LedgerTab() override;

    ListSearchField* searchField() const { return m_search; }
    QListView* view() const { return m_view; }
    LedgerListModel* model() const { return m_model; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    FinancialManagementPage& m_page;
    const LedgerKind& m_kind;
    FinanceHeading* m_heading;
    QPushButton* m_export;
    QPushButton* m_newBill;
    QFrame* m_summary;
    QGridLayout* m_summaryGrid;
    QList<QLabel*> m_summaryLabels;
    QList<QLabel*> m_summaryValues;
    ListSearchField* m_search;
    FinanceEmpty* m_empty;
    QListView* m_view;
    LedgerListModel* m_model;
    LedgerDelegate* m_delegate;
    QScrollArea* m_scroll;
    QToolButton* m_pay;
    QPushButton* m_detail;
    QPushButton* m_partySummary;
    // What the groups were made of (the rows, the parties they name, the day they are aged by), so that a state
    // change that keeps them leaves them alone.
    QList<Json> m_groupedRows;
    QList<Customer> m_namedCustomers;
    QList<Supplier> m_namedSuppliers;
    QDate m_groupedDay;
    QList<LedgerGroup> m_groups;
    LedgerTotals m_totals;
    bool m_regroup = true;
    int m_summaryColumns = 0;

    void refresh();
    bool groupInputsChanged() const;
    void showGroups();
    // The totals of all rows, or that they need the server while the page shows local data.
    void showSummary();
    void retranslate();
    // The tab's empty text while there are no rows, else "Tagihan tidak ditemukan.".
    QString emptyMessage() const;
    void arrangeSummary();
    void fitList();
    void placeEntryButtons();
    void activate(int item);
    void pay(int item);
    void exportParty(int item, bool summary);
};

}  // namespace tessaly
