/*
 * Loads the financial page's data for one branch and period, from the server when it can and from
 * the till's database when it cannot. load and loadLocalFallback each open a new scope with a
 * fresh load number. Every step checks isCurrent against that number after each await, so a newer
 * load or a closed page stops an older load before it writes state. In full mode all server reads
 * run at once, the local stores are read one after another, the lists are combined on the pool and
 * applied, and local closings are laid over the result last. A failed load falls back to local
 * figures under the offline banner, while cashier mode shows local figures first and then fetches
 * only the server's closing archive.
 */
#include "core/async.h"
#include "core/row_json.h"
#include "data/database/closing_store.h"
#include "data/database/finance_store.h"
#include "data/database/local_database.h"
#include "data/database/sales_store.h"
#include "data/sync/sync_service.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_merges.h"
#include "pages/financial/financial_values.h"
#include "workspace/workspace.h"

#include <QDebug>
#include <QUrl>

#include <exception>
#include <memory>
#include <utility>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Shown whenever the page falls back to local figures, both from runLocalFallback and after a
// failed load.
const QString kServerOfflineBanner = QStringLiteral("Server offline · menampilkan data lokal");

QList<Json> financeRowsAsJson(const QList<Row>& rows)
{
    QList<Json> result;
    result.reserve(rows.size());
    for (const Row& row : rows)
        result.append(rowToJson(row));
    return result;
}

// Awaits one central read of a load; a failure is kept (the first one only) and gives the empty value, so that
// every read settles before the load decides.
template <typename T>
QCoro::Task<T> settledRead(QCoro::Task<T> reading, std::shared_ptr<std::exception_ptr> failure)
{
    // The failure slot is shared by every read of one load, so the load sees a single error while
    // each read still yields T{}, which is an empty list or a null JSON value.
    try {
        co_return co_await std::move(reading);
    } catch (...) {
        // Only the first failure is kept, and later ones are dropped.
        if (!*failure)
            *failure = std::current_exception();
    }
    co_return T{};
}

// A read whose failure counts as an empty list.
QCoro::Task<QList<Json>> listOrEmpty(QCoro::Task<QList<Json>> reading)
{
    try {
        co_return co_await std::move(reading);
    } catch (const std::exception& error) {
        qDebug().noquote() << "Finance read failed, shown as empty:" << error.what();
    }
    co_return QList<Json>{};
}

// The central reads of full mode, in the order they are made.
struct CentralFinance {
    QList<Json> cashDrawers;
    QList<Json> expenses;
    QList<Json> expenseCategories;
    QList<Json> customerInvoices;
    QList<Json> supplierBills;
    Json cashFlow;
    Json profitLoss;
    Json position;
    Json ownerDashboard;
    QList<Json> alerts;
    QList<Json> closings;
    QList<Json> ledgerAccounts;
    QList<Json> trialBalance;
    QList<Json> taxRules;
    QList<Json> taxReport;
    QList<Json> budgets;
    QList<Json> cardFees;
    QList<Json> debitNotes;
};

// branch must already be percent-encoded, as loadCentral does it. start and end go into the query
// as they come.
QCoro::Task<CentralFinance> readCentralFinance(SyncService& sync, QString branch, QString start, QString end)
{
    const QString query = QStringLiteral("startDate=") + start + QStringLiteral("&endDate=") + end +
                          QStringLiteral("&branchId=") + branch;
    const QString ofBranch = QStringLiteral("?branchId=") + branch;
    auto failure = std::make_shared<std::exception_ptr>();
    // Every read starts here, before the first is awaited.
    auto drawers = settledRead(sync.financialList(QStringLiteral("/cash-drawers") + ofBranch), failure);
    auto expenses = settledRead(sync.financialList(QStringLiteral("/expenses?") + query), failure);
    auto categories = settledRead(sync.financialList(QStringLiteral("/expense-categories")), failure);
    auto invoices = settledRead(sync.financialList(QStringLiteral("/customer-invoices") + ofBranch), failure);
    auto bills = settledRead(sync.financialList(QStringLiteral("/supplier-bills") + ofBranch), failure);
    auto cashFlow = settledRead(sync.financialMap(QStringLiteral("/reports/cash-flow?") + query), failure);
    auto profitLoss = settledRead(sync.financialMap(QStringLiteral("/reports/profit-loss?") + query), failure);
    auto position = settledRead(
        sync.financialMap(QStringLiteral("/reports/position") + ofBranch + QStringLiteral("&asOfDate=") + end),
        failure);
    auto dashboard =
        settledRead(sync.operationsMap(QStringLiteral("/owner-dashboard") + ofBranch + QStringLiteral("&startDate=") +
                                       start + QStringLiteral("&endDate=") + end),
                    failure);
    auto alerts = settledRead(sync.operationsList(QStringLiteral("/alerts") + ofBranch), failure);
    auto closings = settledRead(sync.operationsList(QStringLiteral("/closings") + ofBranch), failure);
    auto accounts = settledRead(sync.financialList(QStringLiteral("/ledger/accounts")), failure);
    auto trial = settledRead(sync.financialList(QStringLiteral("/ledger/trial-balance?") + query), failure);
    auto taxRules = settledRead(sync.financialList(QStringLiteral("/taxes/rules") + ofBranch), failure);
    auto taxReport = settledRead(sync.financialList(QStringLiteral("/taxes/report?") + query), failure);
    auto budgets = settledRead(sync.financialList(QStringLiteral("/budgets?") + query), failure);
    // Card fees and debit notes go through listOrEmpty and not through the shared failure, so
    // losing them never sends the page to the local fallback.
    auto cardFees =
        listOrEmpty(sync.financialList(QStringLiteral("/reconciliation/card-fees") + ofBranch +
                                       QStringLiteral("&startDate=") + start + QStringLiteral("&endDate=") + end));
    auto debitNotes = listOrEmpty(sync.financialList(QStringLiteral("/supplier-debit-notes")));

    CentralFinance read;
    // The awaits come in a fixed order, but all reads were started above, so the wait is set by
    // the slowest read rather than by the sum of all of them.
    read.cashDrawers = co_await std::move(drawers);
    read.expenses = co_await std::move(expenses);
    read.expenseCategories = co_await std::move(categories);
    read.customerInvoices = co_await std::move(invoices);
    read.supplierBills = co_await std::move(bills);
    read.cashFlow = co_await std::move(cashFlow);
    read.profitLoss = co_await std::move(profitLoss);
    read.position = co_await std::move(position);
    read.ownerDashboard = co_await std::move(dashboard);
    read.alerts = co_await std::move(alerts);
    read.closings = co_await std::move(closings);
    read.ledgerAccounts = co_await std::move(accounts);
    read.trialBalance = co_await std::move(trial);
    read.taxRules = co_await std::move(taxRules);
    read.taxReport = co_await std::move(taxReport);
    read.budgets = co_await std::move(budgets);
    read.cardFees = co_await std::move(cardFees);
    read.debitNotes = co_await std::move(debitNotes);
    // If any of the sixteen settled reads failed, the whole read fails with the first error, and
    // only after all of them have finished.
    if (*failure)
        std::rethrow_exception(*failure);
    co_return read;
}

// The figures of a period from the local sales, worked out on the pool: a long period holds many sales.
QCoro::Task<OfflineFigures> offlineFiguresOffThread(QList<Row> sales, std::optional<qint64> costOfGoods,
                                                    QList<Json> cardFees, qint64 approvedExpenses, QString startDay)
{
    // The sales, fees and start day are moved into the work, so the coroutine keeps no second copy
    // of a long period's sales.
    auto working = runOffThread([sales = std::move(sales), costOfGoods, cardFees = std::move(cardFees),
                                 approvedExpenses, startDay = std::move(startDay)] {
        return offlineFigures(sales, costOfGoods, cardFees, approvedExpenses, startDay);
    });
    co_return co_await std::move(working);
}

// The central lists as the page shows them: the branch's own rows, with the till's unsent expenses, budgets and
// card fees added, worked out on the pool (a large shop's lists hold tens of thousands of rows).
QCoro::Task<CentralFinance> combinedOffThread(CentralFinance read, QList<Row> localFees, QList<Row> unsyncedExpenses,
                                              QList<Row> unsyncedBudgets, QList<Json> localTrial, QString branchId)
{
    // Capturing by reference holds because the parameters live in this coroutine's frame, which
    // stays alive until the awaited work returns.
    auto combining = runOffThread([&] {
        CentralFinance lists = std::move(read);
        // Card fees are merged first because the expense list built below turns every merged fee
        // into a paid expense entry.
        lists.cardFees = mergedCardFees(lists.cardFees, financeRowsAsJson(localFees));
        QList<Json> expenses = rowsOfBranch(lists.expenses, branchId, "branchId", "branch_id");
        // The pending check runs against the server's unfiltered expenses, so a local expense
        // whose id the server holds under any branch is not added again.
        expenses += pendingExpenseEntries(financeRowsAsJson(unsyncedExpenses), lists.expenses);
        for (const Json& fee : std::as_const(lists.cardFees))
            expenses.append(cardFeeExpenseEntry(fee));
        lists.expenses = std::move(expenses);
        // Budgets are not narrowed to the branch here; only the pending local ones are appended.
        lists.budgets += pendingBudgetEntries(financeRowsAsJson(unsyncedBudgets), lists.budgets);
        lists.debitNotes = rowsOfBranch(lists.debitNotes, branchId, "branch_id", nullptr);
        lists.closings = rowsOfBranch(lists.closings, branchId, "branch_id", "branchId");
        // The server's trial balance wins, and the one worked out locally is used only when the
        // server returns none.
        if (lists.trialBalance.isEmpty())
            lists.trialBalance = std::move(localTrial);
        return lists;
    });
    co_return co_await std::move(combining);
}

// Puts the new rows in place and lets the old ones go on the pool.
void replaceRows(QList<Json>& field, QList<Json> rows)
{
    releaseOffThread(std::exchange(field, std::move(rows)));
}

}  // namespace

FinancialManagementPage::LoadScope FinancialManagementPage::newLoadScope()
{
    LoadScope scope;
    // Each new scope gets a number higher than any before, and older loads test their own number
    // through isCurrent.
    scope.number = ++m_loadNumber;
    scope.branchId = m_branchId;
    scope.startDay = financeDay(m_state.periodStart);
    scope.endDay = financeDay(m_state.periodEnd);
    // The end day is widened to its last second, so day D becomes DT23:59:59 for the stores that
    // take a timestamp bound.
    scope.endStamp = scope.endDay + QStringLiteral("T23:59:59");
    return scope;
}

QCoro::Task<> FinancialManagementPage::load()
{
    auto running = runLoad(QPointer<FinancialManagementPage>(this), newLoadScope());
    co_await std::move(running);
}

QCoro::Task<> FinancialManagementPage::loadLocalFallback()
{
    auto running = runLocalFallback(QPointer<FinancialManagementPage>(this), newLoadScope());
    co_await std::move(running);
}

QCoro::Task<> FinancialManagementPage::mergeLocalClosings()
{
    // The number is not incremented, so a merge started this way gives way to any later load but
    // does not cancel the load in flight. Only the branch is filled because the closing merge
    // reads no dates.
    LoadScope scope;
    scope.number = m_loadNumber;
    scope.branchId = m_branchId;
    auto running = runMergeLocalClosings(QPointer<FinancialManagementPage>(this), scope);
    co_await std::move(running);
}

QCoro::Task<> FinancialManagementPage::runLoad(QPointer<FinancialManagementPage> page, LoadScope scope)
{
    // The loading flag goes up and any old banner is cleared before either path runs.
    page->apply([](FinancialPageState& state) {
        state.loading = true;
        state.bannerText.clear();
    });
    std::exception_ptr failure;
    try {
        // Cashier mode reads the local data first and takes only the closing archive from the
        // server. Full mode reads everything from the server.
        auto loading = page->m_cashierMode ? loadCashierArchive(page, scope) : loadCentral(page, scope);
        co_await std::move(loading);
    } catch (...) {
        failure = std::current_exception();
    }
    // A failure from a load that is no longer current is dropped, because a newer load owns the
    // state.
    if (failure && isCurrent(page, scope.number)) {
        try {
            // The failure is rethrown only to log its message. A thrown value that is not a
            // std::exception falls back without a log line.
            std::rethrow_exception(failure);
        } catch (const std::exception& error) {
            qDebug().noquote() << "Finance load fell back to local data:" << error.what();
        } catch (...) {
        }
        std::exception_ptr fallbackFailure;
        try {
            auto fallback = runLocalFallback(page, scope);
            co_await std::move(fallback);
        } catch (...) {
            fallbackFailure = std::current_exception();
        }
        // If the local fallback fails as well, the loading flag is cleared and that error passes
        // to whoever awaits load.
        if (fallbackFailure) {
            if (isCurrent(page, scope.number))
                page->apply([](FinancialPageState& state) { state.loading = false; });
            std::rethrow_exception(fallbackFailure);
        }
        if (isCurrent(page, scope.number))
            page->apply([](FinancialPageState& state) { state.bannerText = kServerOfflineBanner; });
    }
    if (isCurrent(page, scope.number))
        page->apply([](FinancialPageState& state) { state.loading = false; });
}

QCoro::Task<> FinancialManagementPage::loadCentral(QPointer<FinancialManagementPage> page, LoadScope scope)
{
    SyncService& sync = page->m_workspace.sync();
    LocalDatabase& database = page->m_workspace.database();
    // The branch id goes into every query string, so it is percent-encoded once here. The stores
    // below take the raw id.
    const QString branch = QString::fromUtf8(QUrl::toPercentEncoding(scope.branchId));
    auto reading = readCentralFinance(sync, branch, scope.startDay, scope.endDay);
    CentralFinance read = co_await std::move(reading);
    if (!isCurrent(page, scope.number))
        co_return;

    // The till's own card fees are read only after the server has answered, so an unreachable
    // server fails the load before any local read.
    auto localFeesReading = database.sales().merchantCardFees(scope.branchId, scope.endStamp, scope.startDay);
    QList<Row> localFees = co_await std::move(localFeesReading);
    if (!isCurrent(page, scope.number))
        co_return;

    // When the server has no accounts, the defaults are requested and both accounts and trial
    // balance are read again. These calls are not settled, so a failure here sends runLoad to the
    // local fallback.
    if (read.ledgerAccounts.isEmpty()) {
        auto requesting = sync.financialAction(QStringLiteral("/ledger/accounts/defaults"));
        co_await std::move(requesting);
        if (!isCurrent(page, scope.number))
            co_return;
        const QString query = QStringLiteral("startDate=") + scope.startDay + QStringLiteral("&endDate=") +
                              scope.endDay + QStringLiteral("&branchId=") + branch;
        auto accounts = sync.financialList(QStringLiteral("/ledger/accounts"));
        auto trial = sync.financialList(QStringLiteral("/ledger/trial-balance?") + query);
        read.ledgerAccounts = co_await std::move(accounts);
        read.trialBalance = co_await std::move(trial);
        if (!isCurrent(page, scope.number))
            co_return;
    }
    FinanceStore finance = database.finance();
    // The server's accounts are written to the local store. If the server still lists none, the
    // stored accounts are read back a few steps below.
    auto caching = finance.cacheLedgerAccounts(read.ledgerAccounts);
    co_await std::move(caching);
    if (!isCurrent(page, scope.number))
        co_return;
    auto trialReading = finance.localTrialBalance(scope.branchId, scope.endStamp, scope.startDay);
    // Worked out on every load but used only when the server's trial balance is empty.
    const QList<Json> localTrial = financeRowsAsJson(co_await std::move(trialReading));
    if (!isCurrent(page, scope.number))
        co_return;
    if (read.ledgerAccounts.isEmpty()) {
        auto stored = finance.ledgerAccounts();
        read.ledgerAccounts = financeRowsAsJson(co_await std::move(stored));
        if (!isCurrent(page, scope.number))
            co_return;
    }

    auto pendingReading = finance.unsyncedPeriodExpenses(scope.branchId, scope.endStamp, scope.startDay);
    QList<Row> unsyncedExpenses = co_await std::move(pendingReading);
    if (!isCurrent(page, scope.number))
        co_return;
    auto decisions = finance.cacheExpenseDecisions(read.expenses);
    co_await std::move(decisions);
    if (!isCurrent(page, scope.number))
        co_return;
    // Budgets are bounded by the end day itself, not by the end-of-day stamp the other reads use.
    auto budgetReading = finance.unsyncedPeriodBudgets(scope.branchId, scope.endDay, scope.startDay);
    QList<Row> unsyncedBudgets = co_await std::move(budgetReading);
    if (!isCurrent(page, scope.number))
        co_return;

    // localTrial is copied because it is const; the other lists are moved into the pool work.
    auto combining = combinedOffThread(std::move(read), std::move(localFees), std::move(unsyncedExpenses),
                                       std::move(unsyncedBudgets), localTrial, scope.branchId);
    CentralFinance lists = co_await std::move(combining);
    if (!isCurrent(page, scope.number))
        co_return;
    // Report maps are assigned directly, while each list goes through replaceRows so that the
    // previous rows are released on the pool.
    page->apply([&lists](FinancialPageState& state) {
        state.hasServerData = true;
        replaceRows(state.cashDrawers, std::move(lists.cashDrawers));
        replaceRows(state.expenses, std::move(lists.expenses));
        replaceRows(state.expenseCategories, std::move(lists.expenseCategories));
        replaceRows(state.customerInvoices, std::move(lists.customerInvoices));
        replaceRows(state.supplierBills, std::move(lists.supplierBills));
        replaceRows(state.supplierDebitNotes, std::move(lists.debitNotes));
        state.cashFlow = std::move(lists.cashFlow);
        state.profitLoss = std::move(lists.profitLoss);
        state.position = std::move(lists.position);
        state.ownerDashboard = std::move(lists.ownerDashboard);
        replaceRows(state.alerts, std::move(lists.alerts));
        replaceRows(state.closings, std::move(lists.closings));
        replaceRows(state.ledgerAccounts, std::move(lists.ledgerAccounts));
        replaceRows(state.trialBalance, std::move(lists.trialBalance));
        replaceRows(state.taxRules, std::move(lists.taxRules));
        replaceRows(state.taxReport, std::move(lists.taxReport));
        replaceRows(state.budgets, std::move(lists.budgets));
        replaceRows(state.cardFees, std::move(lists.cardFees));
    });
    // Local closings are laid over the server closings just applied. The same scope is passed, so
    // a newer load stops this step too.
    auto merging = runMergeLocalClosings(page, scope);
    co_await std::move(merging);
}

QCoro::Task<> FinancialManagementPage::loadCashierArchive(QPointer<FinancialManagementPage> page, LoadScope scope)
{
    // The local figures come first, so the cashier sees them even when the server never answers.
    // runLocalFallback also sets the offline banner.
    auto fallback = runLocalFallback(page, scope);
    co_await std::move(fallback);
    if (!isCurrent(page, scope.number))
        co_return;
    SyncService& sync = page->m_workspace.sync();
    auto checking = sync.checkConnection();
    const bool reachable = co_await std::move(checking);
    if (!isCurrent(page, scope.number))
        co_return;
    // When the server is unreachable the local figures stay, under a banner saying the reports are
    // local.
    if (!reachable) {
        page->apply([](FinancialPageState& state) {
            state.bannerText = QStringLiteral("Offline · menampilkan laporan lokal");
        });
        co_return;
    }
    const QString branch = QString::fromUtf8(QUrl::toPercentEncoding(scope.branchId));
    std::optional<QList<Json>> archive;
    // Only std::exception is caught. On such a failure archive stays empty and the local closings
    // are kept.
    try {
        auto reading = sync.operationsList(QStringLiteral("/closings?branchId=") + branch);
        archive = co_await std::move(reading);
    } catch (const std::exception& error) {
        qDebug().noquote() << "Closing archive not read:" << error.what();
    }
    if (!isCurrent(page, scope.number))
        co_return;
    if (!archive) {
        page->apply([](FinancialPageState& state) {
            state.bannerText = QStringLiteral("Arsip pusat belum dapat dimuat · menampilkan laporan lokal");
        });
        co_return;
    }
    // The archive, narrowed to this branch, replaces the local closings, and the offline banner
    // that the fallback set is cleared.
    page->apply([&](FinancialPageState& state) {
        state.closings = rowsOfBranch(*archive, scope.branchId, "branch_id", "branchId");
        state.bannerText.clear();
    });
    // Local closings are then laid over the archive, so closings not yet sent still show.
    auto merging = runMergeLocalClosings(page, scope);
    co_await std::move(merging);
}

QCoro::Task<> FinancialManagementPage::runLocalFallback(QPointer<FinancialManagementPage> page, LoadScope scope)
{
    LocalDatabase& database = page->m_workspace.database();
    FinanceStore finance = database.finance();
    // One read after another; the page may go between any two.
    auto accountsReading = finance.ledgerAccounts();
    const QList<Json> accounts = financeRowsAsJson(co_await std::move(accountsReading));
    if (!isCurrent(page, scope.number))
        co_return;
    auto trialReading = finance.localTrialBalance(scope.branchId, scope.endStamp, scope.startDay);
    const QList<Json> trial = financeRowsAsJson(co_await std::move(trialReading));
    if (!isCurrent(page, scope.number))
        co_return;
    auto closingsReading = database.closings().branchClosings(scope.branchId);
    const QList<Json> closings = financeRowsAsJson(co_await std::move(closingsReading));
    if (!isCurrent(page, scope.number))
        co_return;
    // Sales and their cost of goods feed offlineFigures. An empty cost leaves gross and net profit
    // null.
    auto salesReading = finance.localFinanceSaleAmounts(scope.branchId, scope.endStamp, scope.startDay);
    QList<Row> sales = co_await std::move(salesReading);
    if (!isCurrent(page, scope.number))
        co_return;
    auto costReading = finance.localFinanceCostOfGoods(scope.branchId, scope.endStamp, scope.startDay);
    const std::optional<qint64> costOfGoods = co_await std::move(costReading);
    if (!isCurrent(page, scope.number))
        co_return;
    auto expensesReading = finance.periodExpenses(scope.branchId, scope.endStamp, scope.startDay);
    const QList<Json> expenseRows = financeRowsAsJson(co_await std::move(expensesReading));
    if (!isCurrent(page, scope.number))
        co_return;
    // Budgets take the end day here as well, not the end-of-day stamp.
    auto budgetsReading = finance.periodBudgets(scope.branchId, scope.endDay, scope.startDay);
    const QList<Json> budgetRows = financeRowsAsJson(co_await std::move(budgetsReading));
    if (!isCurrent(page, scope.number))
        co_return;
    auto feesReading = database.sales().merchantCardFees(scope.branchId, scope.endStamp, scope.startDay);
    const QList<Json> cardFees = financeRowsAsJson(co_await std::move(feesReading));
    if (!isCurrent(page, scope.number))
        co_return;
    // The store's approved expense total is added to the card fees as operating expenses inside
    // offlineFigures.
    auto approvedReading = finance.localApprovedExpenseTotal(scope.branchId, scope.endStamp, scope.startDay);
    const qint64 approved = co_await std::move(approvedReading);
    if (!isCurrent(page, scope.number))
        co_return;
    auto working = offlineFiguresOffThread(std::move(sales), costOfGoods, cardFees, approved, scope.startDay);
    const OfflineFigures figures = co_await std::move(working);
    if (!isCurrent(page, scope.number))
        co_return;

    QList<Json> expenses;
    expenses.reserve(expenseRows.size() + cardFees.size());
    // Local expenses come first and one paid entry per card fee follows, so fee entries come last,
    // as in full mode.
    for (const Json& expense : expenseRows)
        expenses.append(localExpenseEntry(expense));
    for (const Json& fee : cardFees)
        expenses.append(cardFeeExpenseEntry(fee));
    QList<Json> budgets;
    budgets.reserve(budgetRows.size());
    for (const Json& budget : budgetRows)
        budgets.append(localBudgetEntry(budget));
    page->apply([&](FinancialPageState& state) {
        // There is no local source for invoices, bills, debit notes or cash drawers, so they are
        // emptied rather than left over from a server load. Expense categories, tax rules, alerts
        // and position are not touched and keep whatever an earlier load set.
        state.customerInvoices.clear();
        state.supplierBills.clear();
        state.supplierDebitNotes.clear();
        state.cashDrawers.clear();
        state.expenses = std::move(expenses);
        state.budgets = std::move(budgets);
        state.cardFees = cardFees;
        state.ledgerAccounts = accounts;
        state.trialBalance = trial;
        state.hasServerData = false;
        // Closings here are the local rows as stored, without any server merge.
        state.closings = closings;
        // The tax report is the single period row that offlineFigures builds.
        state.taxReport = {figures.taxReportRow};
        state.cashFlow = figures.cashFlow;
        state.profitLoss = figures.profitLoss;
        state.ownerDashboard = figures.ownerDashboard;
        state.bannerText = kServerOfflineBanner;
    });
}

QCoro::Task<> FinancialManagementPage::runMergeLocalClosings(QPointer<FinancialManagementPage> page, LoadScope scope)
{
    auto reading = page->m_workspace.database().closings().branchClosings(scope.branchId);
    const QList<Json> local = financeRowsAsJson(co_await std::move(reading));
    // Nothing is merged when the till holds no closings for the branch.
    if (!isCurrent(page, scope.number) || local.isEmpty())
        co_return;
    // The merge reads state.closings at the moment it applies, so it lays the local rows over
    // whichever list the caller put there, either the server list or the archive.
    page->apply([&local](FinancialPageState& state) { state.closings = closingsWithLocal(state.closings, local); });
}

}  // namespace tessaly
