/*
 * Builds the body widget for each tab of the financial management page from the tab index. Most
 * tabs are their own classes. The expenses and budgets tabs are FinanceCardTab instances, each
 * configured with texts, a selector of a state list and a card builder. They are then wired to
 * callbacks that start asynchronous finance tasks. The callbacks capture a QPointer to the page
 * instead of the reference, and the button callbacks return early once that pointer is null. Both
 * tabs share one approve/reject popup, which reports back a code chosen by the caller.
 */
#include "pages/financial/financial_record_tabs.h"

#include "pages/financial/card_fee_tab.h"
#include "pages/financial/cash_register_actions.h"
#include "pages/financial/cash_register_tab.h"
#include "pages/financial/control_tab.h"
#include "pages/financial/expenses_actions.h"
#include "pages/financial/expenses_rules.h"
#include "pages/financial/finance_card_tab.h"
#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/general_ledger_tab.h"
#include "pages/financial/ledger_tab.h"
#include "pages/financial/overview_tab.h"
#include "pages/financial/supplier_debit_notes.h"
#include "pages/financial/tax_tab.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QMenu>
#include <QPushButton>

namespace tessaly {

namespace {

// The menu of "Setujui" and "Tolak" at the position; the choice goes to decide with its code.
void popUpDecisionMenu(FinancialManagementPage& page, const QPoint& position, const QString& approve,
                       const QString& reject, const std::function<void(const QString&)>& decide)
{
    // The menu is parented to the page and deleted when it closes, so each popup removes itself
    // after a choice or a dismissal.
    auto* menu = new QMenu(&page);
    menu->setObjectName(QStringLiteral("financeDecisionMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction* approving = menu->addAction(page.label(QStringLiteral("Setujui")));
    approving->setObjectName(QStringLiteral("decisionApprove"));
    // The codes are captured by value, so one menu serves both expenses ("approve"/"reject") and
    // budgets ("APPROVED"/"REJECTED"). The menu is the context of each connection, so the
    // connections end with the menu.
    QObject::connect(approving, &QAction::triggered, menu, [decide, approve] { decide(approve); });
    QAction* rejecting = menu->addAction(page.label(QStringLiteral("Tolak")));
    rejecting->setObjectName(QStringLiteral("decisionReject"));
    QObject::connect(rejecting, &QAction::triggered, menu, [decide, reject] { decide(reject); });
    // popup does not block. decide runs later, from the triggered signal of the chosen action.
    menu->popup(position);
}

QWidget* expensesTab(FinancialManagementPage& page)
{
    // The description gives the strings the tab shows and its object names. It then gives the
    // selector that reads state.expenses and the expenseCard builder used for each entry.
    auto* tab = new FinanceCardTab(
        page,
        {QStringLiteral("expensesTab"), QStringLiteral("Biaya"),
         QStringLiteral("Pencatatan, persetujuan, bukti, dan pembayaran biaya."), QStringLiteral("receipt_long"),
         QStringLiteral("Biaya"), QStringLiteral("expenseList"), QStringLiteral("Belum ada biaya pada periode ini."),
         [](const FinancialPageState& state) -> const QList<Json>& { return state.expenses; }, expenseCard});
    // A QPointer instead of the reference, so callbacks that run after the page is destroyed see
    // null.
    const QPointer<FinancialManagementPage> alive(&page);
    tab->onAction = [alive] { startFinanceTask(alive, QStringLiteral("record an expense"), createExpense(alive)); };
    // Dispatches on the button code: "receipt" saves the receipt file, "paid" marks the expense
    // paid, and any other code opens the decision menu at the given position.
    tab->onButton = [alive](const Json& expense, const QString& button, const QPoint& position) {
        if (!alive)
            return;
        if (button == QLatin1String("receipt")) {
            startFinanceTask(alive, QStringLiteral("save an expense receipt"),
                             saveExpenseReceipt(alive, expenseReceiptPath(expense)));
        } else if (button == QLatin1String("paid")) {
            startFinanceTask(alive, QStringLiteral("mark an expense paid"),
                             runExpenseAction(alive, expense, QStringLiteral("mark-paid")));
        } else {
            popUpDecisionMenu(*alive, position, QStringLiteral("approve"), QStringLiteral("reject"),
                              [alive, expense](const QString& action) {
                                  startFinanceTask(alive, QStringLiteral("decide on an expense"),
                                                   runExpenseAction(alive, expense, action));
                              });
        }
    };
    auto* addCategory = new QPushButton(QStringLiteral("Tambah pos biaya"));
    addCategory->setObjectName(QStringLiteral("expenseAddCategory"));
    addCategory->setIcon(iconNamed(QStringLiteral("add"), theme::kPrimary));
    theme::setRole(addCategory, "text");
    // The tab is the connection's context, so clicks stop reaching the page once the tab is
    // destroyed.
    QObject::connect(addCategory, &QPushButton::clicked, tab, [alive] {
        startFinanceTask(alive, QStringLiteral("add an expense category"), addFinanceCategory(alive, QString()));
    });
    tab->addUnderHeading(addCategory);
    return tab;
}

QWidget* budgetsTab(FinancialManagementPage& page)
{
    auto* tab = new FinanceCardTab(
        page, {QStringLiteral("budgetsTab"), QStringLiteral("Anggaran & Kontrol Biaya"),
               QStringLiteral("Bandingkan pagu dan realisasi serta kendalikan pelampauan biaya."),
               QStringLiteral("savings"), QStringLiteral("Ajukan Anggaran"), QStringLiteral("budgetList"),
               QStringLiteral("Belum ada anggaran pada periode ini."),
               [](const FinancialPageState& state) -> const QList<Json>& { return state.budgets; }, budgetCard});
    const QPointer<FinancialManagementPage> alive(&page);
    tab->onAction = [alive] { startFinanceTask(alive, QStringLiteral("request a budget"), createBudget(alive)); };
    // The button code is ignored: any button on a budget card opens the decision menu.
    tab->onButton = [alive](const Json& budget, const QString&, const QPoint& position) {
        if (!alive)
            return;
        // Budget decisions send upper-case status codes, which decideBudget receives as the
        // status.
        popUpDecisionMenu(*alive, position, QStringLiteral("APPROVED"), QStringLiteral("REJECTED"),
                          [alive, budget](const QString& status) {
                              startFinanceTask(alive, QStringLiteral("decide on a budget"),
                                               decideBudget(alive, budget, status));
                          });
    };
    return tab;
}

}  // namespace

// The mapping from index to tab is fixed here. Any index outside 0–9 returns nullptr.
QWidget* financialRecordTab(FinancialManagementPage& page, int tab)
{
    switch (tab) {
        case 0:
            return new OverviewTab(page);
        case 1:
            return new CashRegisterTab(page);
        case 2:
            return expensesTab(page);
        case 3:
            // Receivables and payables share LedgerTab with different ledger descriptions. Only
            // payables also gets a supplier debit-note section.
            return new LedgerTab(page, receivablesLedger());
        case 4:
            return new LedgerTab(page, payablesLedger(), new SupplierDebitNoteSection(page));
        case 5:
            return new GeneralLedgerTab(page);
        case 6:
            // The card-fee tab comes from a builder function instead of a class constructor.
            return cardFeeTab(page);
        case 7:
            return new TaxTab(page);
        case 8:
            return budgetsTab(page);
        case 9:
            return new ControlTab(page);
        default:
            return nullptr;
    }
}

}  // namespace tessaly
