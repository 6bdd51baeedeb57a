/*
 * Drives the financial management page against the fake central server and a local database set up
 * through `FinancialFixture`. The load tests check which reads go out and with what queries, and
 * how server rows merge with unsent local rows. They also check how wrong-shaped or failing
 * answers fall back to local figures. The life tests cover cashier mode, loads dropped on hiding
 * or on a branch switch, choosing a period, and resetting on each showing. The frame tests cover
 * the tab bar against the section menu, clamping of the start tab, keyboard focus, translation and
 * retrying.
 */
#include "financial_fixture.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "pages/financial/financial_management_page.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDialog>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// A row without an id gives an empty string.
QStringList idsOf(const QList<Json>& rows)
{
    QStringList ids;
    for (const Json& row : rows)
        ids << QString::fromStdString(row.value("id", std::string()));
    return ids;
}

QString textOf(const Json& row, const char* key)
{
    return QString::fromStdString(row.value(key, std::string()));
}

// Counts requests on the path whatever their method and query string, so a reload shows up as a
// second request.
int requestsTo(const FinancialFixture& f, const QString& path)
{
    return int(f.server.requestsTo(path).size());
}

}  // namespace

class FinancialPageLoadTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The branch id contains a space and an ampersand, so the expected targets prove
    // percent-encoding (%20 and %26). Expenses take the period from the month's first day to today
    // plus the branch, while the position report takes the branch and only today as `asOfDate`.
    void aFullLoadReadsTheEighteenForTheBranchAndPeriod()
    {
        FinancialFixture f;
        f.workspace->update([](WorkspaceData& data) { data.activeBranchId = QStringLiteral("CAB 1&2"); });
        f.open();
        QVERIFY(f.page->state().hasServerData);
        QCOMPARE(f.bannerText(), QString());
        for (const QString& path : FinancialFixture::readPaths())
            QVERIFY2(requestsTo(f, path) == 1, qPrintable(path));
        QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/financial/expenses")).first().target,
                 QStringLiteral("/api/v1/financial/expenses?startDate=2023-11-01&endDate=2023-11-15"
                                "&branchId=CAB%201%262"));
        QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/financial/reports/position")).first().target,
                 QStringLiteral("/api/v1/financial/reports/position?branchId=CAB%201%262&asOfDate=2023-11-15"));
    }

    // Worked numbers: revenue 120000 is (111000 − 11000) + (22000 − 2000), the totals less their
    // tax. The tax report's single row is 11000 + 2000 = 13000, dated at the month's start. Gross
    // and net profit stay null because S-2 has no stored cost. Expenses are E-1's 5000, and the
    // transactions count is the two sales.
    void serverDownShowsTheLocalFiguresWithoutCostAsUnavailable()
    {
        FinancialFixture f;
        f.addSale(QStringLiteral("S-1"), kToday + QStringLiteral("T10:00:00.000"), 111000, 11000, 50000);
        f.addSale(QStringLiteral("S-2"), kToday + QStringLiteral("T11:00:00.000"), 22000, 2000, std::nullopt);
        f.execute(QStringLiteral("INSERT INTO expenses (id, occurred_at, branch_id, category, amount, actor_id, "
                                 "sync_status, status) VALUES ('E-1', ?, 'BRANCH-001', 'Listrik', 5000, 'USR-001', "
                                 "'synced', 'APPROVED')"),
                  {kToday + QStringLiteral("T09:00:00.000")});
        f.serverDown();
        f.open();

        const FinancialPageState& state = f.page->state();
        QCOMPARE(f.bannerText(), QStringLiteral("Server offline · menampilkan data lokal"));
        QVERIFY(!state.hasServerData);
        QVERIFY(state.customerInvoices.isEmpty() && state.supplierBills.isEmpty());
        QVERIFY(state.supplierDebitNotes.isEmpty() && state.cashDrawers.isEmpty());
        QCOMPARE(toJsonText(state.cashFlow),
                 toJsonText(Json({{"daily", Json::array()}, {"unavailable_offline", true}})));
        QCOMPARE(toJsonText(state.profitLoss["revenue"]), toJsonText(Json(120000)));
        QVERIFY(state.profitLoss["gross_profit"].is_null());
        QVERIFY(state.profitLoss["net_profit"].is_null());
        QCOMPARE(toJsonText(state.profitLoss["operating_expenses"]), toJsonText(Json(5000)));
        QCOMPARE(state.taxReport.size(), 1);
        QCOMPARE(toJsonText(state.taxReport.first()["tax"]), toJsonText(Json(13000)));
        QCOMPARE(toJsonText(state.taxReport.first()["date"]), toJsonText(Json(kMonthStart.toStdString())));
        QCOMPARE(toJsonText(state.ownerDashboard["transactions"]), toJsonText(Json(2)));
        QCOMPARE(idsOf(state.expenses), QStringList({"E-1"}));
        QCOMPARE(textOf(state.expenses.first(), "status"), QStringLiteral("APPROVED"));
    }

    // A server answer of the wrong kind is a failed read, never a crash; figures given as text still read.
    void aListThatIsNoListFallsBack()
    {
        FinancialFixture f;
        // One wrong-shaped read among the eighteen is enough for the offline banner.
        f.scriptObject(QStringLiteral("/api/v1/financial/cash-drawers"), Json{{"rows", Json::array()}});
        f.open();
        QCOMPARE(f.bannerText(), QStringLiteral("Server offline · menampilkan data lokal"));
    }

    void anObjectThatIsNoObjectFallsBack()
    {
        FinancialFixture f;
        // The mirror case: an empty array where the profit-and-loss object is expected.
        f.scriptList(QStringLiteral("/api/v1/financial/reports/profit-loss"), {});
        f.open();
        QCOMPARE(f.bannerText(), QStringLiteral("Server offline · menampilkan data lokal"));
    }

    void cardFeesAndDebitNotesFailingCountAsEmpty()
    {
        FinancialFixture f;
        // Unlike the other reads, a failure on these two paths leaves server data in place and
        // shows no banner.
        f.server.script("GET", QStringLiteral("/api/v1/financial/reconciliation/card-fees"), FakeAnswer::reply(500));
        f.server.script("GET", QStringLiteral("/api/v1/financial/supplier-debit-notes"), FakeAnswer::reply(500));
        f.open();
        QCOMPARE(f.bannerText(), QString());
        QVERIFY(f.page->state().hasServerData);
    }

    // FEE-1 is unsent and local only, FEE-2 is unsent and also on the server, and FEE-3 is synced
    // and absent from the server. The expected lists show FEE-2 once, from the server row with the
    // server's acquirer, then the unsent FEE-1. FEE-3 does not appear. Each fee also shows as a
    // PAID expense for its fee amount, with the acquirer in its description.
    void anUnsentLocalCardFeeIsListedOnceAsFeeAndAsPaidExpense()
    {
        FinancialFixture f;
        const QString feeInsert = QStringLiteral(
            "INSERT INTO merchant_card_fees (id, sale_id, branch_id, occurred_at, acquirer, "
            "gross_amount, fee_amount, actor_id, sync_status) VALUES (?, ?, 'BRANCH-001', ?, ?, "
            "100000, ?, 'USR-001', ?)");
        const QString at = kToday + QStringLiteral("T08:00:00.000");
        f.execute(feeInsert, {QStringLiteral("FEE-1"), QStringLiteral("S-1"), at, QStringLiteral("BCA"), 1500,
                              QStringLiteral("pending")});
        f.execute(feeInsert,
                  {QStringLiteral("FEE-2"), QStringLiteral("S-2"), at, QString(), 700, QStringLiteral("pending")});
        f.execute(feeInsert, {QStringLiteral("FEE-3"), QStringLiteral("S-3"), at, QStringLiteral("BNI"), 900,
                              QStringLiteral("synced")});
        f.scriptList(QStringLiteral("/api/v1/financial/reconciliation/card-fees"),
                     {Json{{"id", "FEE-2"}, {"acquirer", "Mandiri"}, {"feeAmount", "700"}, {"occurredAt", "x"}}});
        f.open();

        const FinancialPageState& state = f.page->state();
        QCOMPARE(idsOf(state.cardFees), QStringList({"FEE-2", "FEE-1"}));
        QCOMPARE(idsOf(state.expenses), QStringList({"FEE-2", "FEE-1"}));
        QCOMPARE(textOf(state.expenses.at(0), "description"), QStringLiteral("MDR kartu · Mandiri"));
        QCOMPARE(textOf(state.expenses.at(1), "description"), QStringLiteral("MDR kartu · BCA"));
        QCOMPARE(textOf(state.expenses.at(1), "status"), QStringLiteral("PAID"));
        QCOMPARE(toJsonText(state.expenses.at(1)["amount"]), toJsonText(Json(1500)));
    }

    void expensesKeepTheBranchsOwnAndAddTheUnsent()
    {
        FinancialFixture f;
        const QString insert = QStringLiteral(
            "INSERT INTO expenses (id, occurred_at, branch_id, category, amount, actor_id, sync_status, status) "
            "VALUES (?, ?, 'BRANCH-001', 'Listrik', 1000, 'USR-001', ?, 'PENDING')");
        // The whole last second of the period counts, whatever the stored time's precision.
        f.execute(insert,
                  {QStringLiteral("E-LAST"), kToday + QStringLiteral("T23:59:59.500"), QStringLiteral("pending")});
        f.execute(insert,
                  {QStringLiteral("E-KNOWN"), kToday + QStringLiteral("T08:00:00.000"), QStringLiteral("pending")});
        f.execute(insert,
                  {QStringLiteral("E-SYNCED"), kToday + QStringLiteral("T08:00:00.000"), QStringLiteral("synced")});
        // Server rows may give the branch as `branchId` or `branch_id`. Rows of the other branch
        // and rows with no branch are dropped. The synced local E-SYNCED, missing from the server,
        // is not listed.
        f.scriptList(QStringLiteral("/api/v1/financial/expenses"),
                     {Json{{"id", "E-KNOWN"}, {"branchId", "BRANCH-001"}, {"status", "approved"}, {"amount", 1200}},
                      Json{{"id", "E-OTHER"}, {"branch_id", "BRANCH-002"}}, Json{{"id", "E-NOBRANCH"}}});
        f.open();

        // The server's E-KNOWN comes first and the unsent local E-LAST after it, keeping its own
        // PENDING status.
        QCOMPARE(idsOf(f.page->state().expenses), QStringList({"E-KNOWN", "E-LAST"}));
        QCOMPARE(textOf(f.page->state().expenses.at(1), "status"), QStringLiteral("PENDING"));
        // The server's version of E-KNOWN is written back locally, with the status upper-cased and
        // the server's amount of 1200.
        const QList<Row> known = f.query(QStringLiteral("SELECT status, amount FROM expenses WHERE id = 'E-KNOWN'"));
        QCOMPARE(known.first().text(QStringLiteral("status")), QStringLiteral("APPROVED"));
        QCOMPARE(known.first().integer(QStringLiteral("amount")), 1200);
    }

    void withoutServerAccountsTheDefaultsAreAskedForAndTheChartIsCached()
    {
        FinancialFixture f;
        const QString accounts = QStringLiteral("/api/v1/financial/ledger/accounts");
        // The first read of the chart is empty, which makes the page post for defaults once. The
        // second read then returns ACC-9, and the trial balance is read again as well.
        f.server.script(
            "GET", accounts,
            {FakeAnswer::json(200, "[]"),
             FakeAnswer::json(200, R"([{"id":"ACC-9","code":"1101","name":"Kas","account_type":"ASSET"}])")});
        f.server.script("POST", QStringLiteral("/api/v1/financial/ledger/accounts/defaults"),
                        FakeAnswer::json(200, "{}"));
        f.open();

        QCOMPARE(requestsTo(f, QStringLiteral("/api/v1/financial/ledger/accounts/defaults")), 1);
        QCOMPARE(requestsTo(f, accounts), 2);
        QCOMPARE(requestsTo(f, QStringLiteral("/api/v1/financial/ledger/trial-balance")), 2);
        QCOMPARE(idsOf(f.page->state().ledgerAccounts), QStringList({"ACC-9"}));
        // The chart the server gave is stored in the local table.
        QCOMPARE(f.query(QStringLiteral("SELECT id FROM ledger_accounts")).first().text(QStringLiteral("id")),
                 QStringLiteral("ACC-9"));
    }

    void anEmptyServerTrialBalanceShowsTheLocalOne()
    {
        FinancialFixture f;
        // With the server's trial balance empty, the page builds one from local journals. This
        // single journal debits ACC-1101 with 25000, which comes back as a floating-point figure.
        f.execute(QStringLiteral("INSERT INTO ledger_journals (id, occurred_at, branch_id, reference_type, "
                                 "reference_id, debit_account, credit_account, amount, actor_id) VALUES ('J-1', ?, "
                                 "'BRANCH-001', 'SALE', 'S-1', 'ACC-1101', 'ACC-4101', 25000, 'USR-001')"),
                  {kToday + QStringLiteral("T10:00:00.000")});
        f.open();
        const QList<Json>& trial = f.page->state().trialBalance;
        QCOMPARE(idsOf(trial), QStringList({"ACC-1101"}));
        QCOMPARE(toJsonText(trial.first()["debit"]), toJsonText(Json(25000.0)));
    }

    void aSyncedLocalClosingAndItsServerRowListOnce()
    {
        FinancialFixture f;
        const QString insert = QStringLiteral(
            "INSERT INTO closings (id, branch_id, period_type, period_start, period_end, actor_id, created_at, "
            "sync_status, server_id, document_number, snapshot) VALUES (?, 'BRANCH-001', 'DAILY', ?, ?, 'USR-001', "
            "?, ?, ?, '', '{\"big\":1}')");
        // LOCAL-1 is synced and points at server row SRV-1. LOCAL-2 is pending, with no server id
        // and an empty document number.
        f.execute(insert, {QStringLiteral("LOCAL-1"), kToday, kToday, kToday + QStringLiteral("T20:00:00.000"),
                           QStringLiteral("synced"), QStringLiteral("SRV-1")});
        f.execute(insert, {QStringLiteral("LOCAL-2"), kMonthStart, kMonthStart,
                           kToday + QStringLiteral("T21:00:00.000"), QStringLiteral("pending"), QString()});
        // SRV-X belongs to the other branch and is expected to be left out.
        f.scriptList(QStringLiteral("/api/v1/operations/closings"),
                     {Json{{"id", "SRV-1"}, {"branch_id", "BRANCH-001"}, {"document_number", "TB-001"}},
                      Json{{"id", "SRV-0"}, {"branchId", "BRANCH-001"}, {"document_number", "TB-000"}},
                      Json{{"id", "SRV-X"}, {"branch_id", "BRANCH-002"}}});
        f.open();

        const QList<Json>& closings = f.page->state().closings;
        // SRV-1 is merged into LOCAL-1 rather than listed twice: the local id stays, the server's
        // document number is taken, and the sync status and server id remain while the snapshot is
        // dropped. LOCAL-2, having no document number, shows its id instead.
        QCOMPARE(idsOf(closings), QStringList({"LOCAL-2", "LOCAL-1", "SRV-0"}));
        QCOMPARE(textOf(closings.at(0), "document_number"), QStringLiteral("LOCAL-2"));
        QCOMPARE(textOf(closings.at(1), "document_number"), QStringLiteral("TB-001"));
        QCOMPARE(textOf(closings.at(1), "sync_status"), QStringLiteral("synced"));
        QCOMPARE(textOf(closings.at(1), "server_id"), QStringLiteral("SRV-1"));
        QVERIFY(!closings.at(1).contains("snapshot"));
    }

    void pendingBudgetsJoinTheServerList()
    {
        FinancialFixture f;
        // A pending local budget with amount 900000 and spent 250000 over the whole month.
        f.execute(QStringLiteral("INSERT INTO budgets (id, branch_id, category, period_start, period_end, amount, "
                                 "spent, status, actor_id, sync_status) VALUES ('B-1', 'BRANCH-001', 'Gaji', ?, ?, "
                                 "900000, 250000, 'PENDING', 'USR-001', 'pending')"),
                  {kMonthStart, QStringLiteral("2023-11-30")});
        f.scriptList(QStringLiteral("/api/v1/financial/budgets"), {Json{{"id", "B-SRV"}}});
        f.open();
        const QList<Json>& budgets = f.page->state().budgets;
        QCOMPARE(idsOf(budgets), QStringList({"B-SRV", "B-1"}));
        // The remaining amount is 900000 − 250000 = 650000, and it is classed SAFE.
        QCOMPARE(toJsonText(budgets.at(1)["remaining"]), toJsonText(Json(650000)));
        QCOMPARE(textOf(budgets.at(1), "control_status"), QStringLiteral("SAFE"));
    }

    void aFailingFallbackIsANoticeAndTheFieldsKeepWhatTheyHeld()
    {
        FinancialFixture f;
        f.scriptList(QStringLiteral("/api/v1/financial/expense-categories"), {Json{{"id", "CAT-1"}}});
        f.open();
        QCOMPARE(f.page->state().expenseCategories.size(), 1);
        // After a good first load, the server goes down and the budgets table is dropped, so the
        // local fallback itself fails on the next load.
        f.serverDown();
        f.execute(QStringLiteral("DROP TABLE budgets"));
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        auto* tabs = f.page->findChild<QTabBar*>(QStringLiteral("financialTabs"));
        tabs->setFocus();
        // F5 on the focused tab bar starts a reload, which the test can only send once the window
        // is active.
        QTest::keyClick(tabs, Qt::Key_F5);
        EVENTUALLY_COMPARE(f.actions.notices.size(), 1);
        f.waitForLoad();
        // The failure is reported as a single notice naming budgets, while the page keeps its
        // earlier server data and categories rather than clearing them.
        QVERIFY(f.page->state().hasServerData);
        QCOMPARE(f.page->state().expenseCategories.size(), 1);
        QVERIFY(f.actions.notices.first().contains(QStringLiteral("budgets")));
    }
};

class FinancialPageLifeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cashierModeShowsTheLocalClosingsWithTheArchiveState_data()
    {
        // Per row: the health check's status, the closings archive's status and the banner
        // expected in cashier mode.
        QTest::addColumn<int>("health");
        QTest::addColumn<int>("archive");
        QTest::addColumn<QString>("banner");
        QTest::newRow("offline") << 503 << 200 << QStringLiteral("Offline · menampilkan laporan lokal");
        QTest::newRow("archive failing") << 200 << 500
                                         << QStringLiteral(
                                                "Arsip pusat belum dapat dimuat · menampilkan laporan lokal");
        QTest::newRow("archive read") << 200 << 200 << QString();
    }

    void cashierModeShowsTheLocalClosingsWithTheArchiveState()
    {
        QFETCH(int, health);
        QFETCH(int, archive);
        QFETCH(QString, banner);
        // The cashier role gives cashier mode, which reads the health check and the closings
        // archive but never the expense list.
        FinancialFixture f(QStringLiteral("kasir"));
        f.server.script("GET", QStringLiteral("/actuator/health"), FakeAnswer::json(health, R"({"status":"UP"})"));
        f.server.script("GET", QStringLiteral("/api/v1/operations/closings"),
                        FakeAnswer::json(archive, R"([{"id":"SRV-7","branch_id":"BRANCH-001"}])"));
        f.open();
        QCOMPARE(f.bannerText(), banner);
        QVERIFY(!f.page->state().hasServerData);
        // Server closings are listed only when both the health check and the archive succeed;
        // otherwise no closing is listed, because this local database has none.
        QCOMPARE(idsOf(f.page->state().closings), banner.isEmpty() ? QStringList({"SRV-7"}) : QStringList());
        QCOMPARE(requestsTo(f, QStringLiteral("/api/v1/financial/expenses")), 0);
    }

    void leavingThePageDuringTheReadsChangesNothing()
    {
        FinancialFixture f;
        // The expenses answer is held back for 300 ms so that the page can be hidden while the
        // load is still running.
        f.server.script("GET", QStringLiteral("/api/v1/financial/expenses"),
                        FakeAnswer::json(200, R"([{"id":"E-1","branchId":"BRANCH-001"}])").withDelay(300));
        f.page = new FinancialManagementPage(*f.workspace, f.actions);
        f.window.layout()->addWidget(f.page);
        f.page->show();
        QCoro::Task<> running = f.page->load();
        f.page->hide();
        awaitTask(std::move(running));
        // After the hidden load finishes, its late results are not applied to the state.
        QVERIFY(f.page->state().expenses.isEmpty());
        QVERIFY(!f.page->state().hasServerData);
    }

    void aBranchSwitchDropsTheOlderLoad()
    {
        FinancialFixture f;
        // The first branch's expenses are delayed by 800 ms, so they arrive after the load started
        // by the branch switch has already finished.
        f.server.script("GET",
                        QStringLiteral("/api/v1/financial/expenses?startDate=2023-11-01&endDate=2023-11-15"
                                       "&branchId=BRANCH-001"),
                        FakeAnswer::json(200, R"([{"id":"E-A","branchId":"BRANCH-001"}])").withDelay(800));
        f.server.script("GET",
                        QStringLiteral("/api/v1/financial/expenses?startDate=2023-11-01&endDate=2023-11-15"
                                       "&branchId=BRANCH-002"),
                        FakeAnswer::json(200, R"([{"id":"E-B","branchId":"BRANCH-002"}])"));
        f.page = new FinancialManagementPage(*f.workspace, f.actions);
        f.window.layout()->addWidget(f.page);
        f.page->show();
        QCoro::Task<> older = f.page->load();
        f.workspace->update([](WorkspaceData& data) { data.activeBranchId = QStringLiteral("BRANCH-002"); });
        EVENTUALLY_COMPARE(idsOf(f.page->state().expenses), QStringList({"E-B"}));
        // Once the older load completes, its expenses for the first branch do not overwrite the
        // newer branch's list.
        awaitTask(std::move(older));
        QCOMPARE(idsOf(f.page->state().expenses), QStringList({"E-B"}));
        QCOMPARE(f.page->branchLabel(), QStringLiteral("Cabang Dua"));
    }

    void oneChosenDayIsReadWhole()
    {
        FinancialFixture f;
        f.open();
        runAction(QStringLiteral("choose the period"), f.page->choosePeriod());
        QDialog* dialog = nullptr;
        EVENTUALLY_VERIFY((dialog = f.window.findChild<QDialog*>(QStringLiteral("dateRangeDialog"))) &&
                          dialog->isVisible());
        auto* start = dialog->findChild<QDateEdit*>(QStringLiteral("rangeStart"));
        auto* end = dialog->findChild<QDateEdit*>(QStringLiteral("rangeEnd"));
        // The range ends one day after the clock's today.
        QCOMPARE(start->minimumDate(), QDate(2020, 1, 1));
        QCOMPARE(end->maximumDate(), QDate(2023, 11, 16));
        start->setDate(QDate(2023, 11, 7));
        end->setDate(QDate(2023, 11, 7));
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("rangeChoose")), Qt::LeftButton);
        // Confirming the dialog starts a second load, seen as a second read of cash drawers.
        EVENTUALLY_COMPARE(requestsTo(f, QStringLiteral("/api/v1/financial/cash-drawers")), 2);
        f.waitForLoad();
        // A single chosen day is kept as midnight for both ends and sent as the same start and end
        // date.
        QCOMPARE(f.page->state().periodStart, QDateTime(QDate(2023, 11, 7), QTime(0, 0)));
        QCOMPARE(f.page->state().periodEnd, QDateTime(QDate(2023, 11, 7), QTime(0, 0)));
        QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/financial/taxes/report")).last().target,
                 QStringLiteral("/api/v1/financial/taxes/report?startDate=2023-11-07&endDate=2023-11-07"
                                "&branchId=BRANCH-001"));
    }

    void eachShowingStartsAfreshFromTheInitialValues()
    {
        FinancialFixture f;
        f.open();
        // Tab 4 is chosen before hiding to show that the next showing resets it.
        f.page->setCurrentTab(4);
        f.page->hide();
        f.scriptList(QStringLiteral("/api/v1/financial/expense-categories"), {Json{{"id", "CAT-1"}}});
        f.page->show();
        // Showing again resets the tab to 0 at once, reloads (a second read of categories, now
        // with the new answer) and restores the month-start period.
        QCOMPARE(f.page->currentTab(), 0);
        f.waitForLoad();
        QCOMPARE(f.page->state().expenseCategories.size(), 1);
        QCOMPARE(requestsTo(f, QStringLiteral("/api/v1/financial/expense-categories")), 2);
        QCOMPARE(f.page->state().periodStart, QDateTime(QDate(2023, 11, 1), QTime(0, 0)));
    }
};

class FinancialPageFrameTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theSwitcherFollowsTheWindowWidth_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("tabBar");
        // 1100 is the narrowest width that keeps the tab bar; one pixel less switches to the
        // section menu button.
        QTest::newRow("1100") << QStringLiteral("pemilik") << 1100 << true;
        QTest::newRow("1099") << QStringLiteral("pemilik") << 1099 << false;
        // The cashier's single tab keeps the tab bar even at 640.
        QTest::newRow("cashier 640") << QStringLiteral("kasir") << 640 << true;
    }

    void theSwitcherFollowsTheWindowWidth()
    {
        QFETCH(QString, role);
        QFETCH(int, width);
        QFETCH(bool, tabBar);
        FinancialFixture f(role);
        f.window.resize(width, 768);
        f.open();
        auto* tabs = f.page->findChild<QTabBar*>(QStringLiteral("financialTabs"));
        auto* menu = f.page->findChild<QToolButton*>(QStringLiteral("financialSectionMenu"));
        EVENTUALLY_COMPARE(tabs->isVisible(), tabBar);
        QCOMPARE(menu->isVisible(), !tabBar);
        QCOMPARE(menu->toolTip(), QStringLiteral("Pilih bagian Keuangan"));
        // The default role shows ten tabs, and the cashier only the closing tab.
        QCOMPARE(tabs->count(), role == QLatin1String("kasir") ? 1 : 10);
        if (role == QLatin1String("kasir"))
            QCOMPARE(tabs->tabText(0), QStringLiteral("Tutup Buku"));
    }

    void theSectionMenuGroupsTheTabsAndChoosesOne()
    {
        FinancialFixture f;
        f.window.resize(640, 768);
        f.open();
        auto* button = f.page->findChild<QToolButton*>(QStringLiteral("financialSectionMenu"));
        QMenu* menu = button->menu();
        // The menu is filled on `aboutToShow`, so the signal is emitted by hand before the actions
        // are read.
        Q_EMIT menu->aboutToShow();
        QStringList entries;
        for (QAction* action : menu->actions())
            entries << (action->isEnabled() ? QString() : QStringLiteral("# ")) + action->text();
        QCOMPARE(entries,
                 QStringList({"# Ringkasan", "Ringkasan", "# Kas && Tagihan", "Kas", "Biaya", "Piutang", "Utang",
                              "# Akuntansi", "Buku Besar", "MDR Kartu", "Pajak", "# Kontrol", "Anggaran", "Kontrol"}));
        // Choosing a section selects the same tab index and puts the section's title on the
        // button.
        menu->findChild<QAction*>(QStringLiteral("financialSection6"))->trigger();
        QCOMPARE(f.page->currentTab(), 6);
        QCOMPARE(button->text(), QStringLiteral("MDR Kartu"));
    }

    void theStartTabIsClampedAndAChangeMovesWithoutReload_data()
    {
        QTest::addColumn<int>("initialTab");
        QTest::addColumn<int>("shown");
        // The start tab is clamped to the range 0–9: 12 shows 9, −1 shows 0 and 3 shows 3.
        QTest::newRow("12") << 12 << 9;
        QTest::newRow("-1") << -1 << 0;
        QTest::newRow("3") << 3 << 3;
    }

    void theStartTabIsClampedAndAChangeMovesWithoutReload()
    {
        QFETCH(int, initialTab);
        QFETCH(int, shown);
        FinancialFixture f;
        f.workspace->update([initialTab](WorkspaceData& data) { data.financeTab = initialTab; });
        f.open();
        QCOMPARE(f.page->currentTab(), shown);
        f.workspace->update([](WorkspaceData& data) { data.financeTab = 9; });
        // A later change of the workspace's tab moves the page at once.
        QCOMPARE(f.page->currentTab(), 9);
        QTest::qWait(50);
        // After the wait, cash drawers are still read only once, so the tab change did not reload.
        QCOMPARE(requestsTo(f, QStringLiteral("/api/v1/financial/cash-drawers")), 1);
    }

    void aRoleChangeSwapsTheTabsWithoutReload()
    {
        FinancialFixture f;
        f.open();
        auto* tabs = f.page->findChild<QTabBar*>(QStringLiteral("financialTabs"));
        // A role change coming from the workspace switches to cashier mode with one tab, without a
        // new read.
        f.workspace->update([](WorkspaceData& data) { data.cloudRole = QStringLiteral("kasir"); });
        QVERIFY(f.page->cashierMode());
        QCOMPARE(tabs->count(), 1);
        QTest::qWait(50);
        QCOMPARE(requestsTo(f, QStringLiteral("/api/v1/financial/cash-drawers")), 1);
    }

    void theKeyboardMovesAlongTheTabsAndIntoTheirContent()
    {
        FinancialFixture f;
        f.open();
        f.window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f.window));
        auto* tabs = f.page->findChild<QTabBar*>(QStringLiteral("financialTabs"));
        tabs->setFocus();
        // Two Right presses move from tab 0 to tab 2.
        QTest::keyClick(tabs, Qt::Key_Right);
        QTest::keyClick(tabs, Qt::Key_Right);
        QCOMPARE(f.page->currentTab(), 2);
        QTest::keyClick(tabs, Qt::Key_Tab);
        // The focus goes into the shown tab: its first control.
        QWidget* shown = f.page->findChild<QStackedWidget*>(QStringLiteral("financialViews"))->widget(2);
        QVERIFY(shown->isAncestorOf(QApplication::focusWidget()));
    }

    void englishTranslatesTheButtonButNotTheBanner()
    {
        FinancialFixture f;
        f.serverDown();
        f.open();
        // Posted language-change events are delivered at once, so the texts are read after the
        // switch.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        auto* retry = f.page->findChild<QPushButton*>(QStringLiteral("financialRetry"));
        auto* tabs = f.page->findChild<QTabBar*>(QStringLiteral("financialTabs"));
        const QString retryText = retry->text();
        const QString firstTab = tabs->tabText(5);
        const QString banner = f.bannerText();
        // The texts are captured first and the language is set back before comparing, so a failing
        // comparison does not leave the next test in English.
        AppLocale::instance().setLanguageCode(QStringLiteral("id"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(retryText, QStringLiteral("Try again"));
        QCOMPARE(firstTab, QStringLiteral("General Ledger"));
        QCOMPARE(banner, QStringLiteral("Server offline · menampilkan data lokal"));
        // The language switch did not start a reload.
        QCOMPARE(requestsTo(f, QStringLiteral("/api/v1/financial/cash-drawers")), 1);
    }

    void coba_lagiLoadsAgain()
    {
        FinancialFixture f;
        f.serverDown();
        f.open();
        f.scriptList(QStringLiteral("/api/v1/financial/cash-drawers"), {});
        // Reports and the owner dashboard are scripted as objects and every other read as a list,
        // so that no answer has the wrong shape.
        for (const QString& path : FinancialFixture::readPaths()) {
            if (path.contains(QLatin1String("/reports/")) || path.endsWith(QLatin1String("owner-dashboard")))
                f.scriptObject(path, Json::object());
            else
                f.scriptList(path, {});
        }
        // A non-empty chart avoids the defaults POST, which has no scripted answer here.
        f.scriptList(QStringLiteral("/api/v1/financial/ledger/accounts"), {Json{{"id", "A"}, {"code", "1"}}});
        QTest::mouseClick(f.page->findChild<QPushButton*>(QStringLiteral("financialRetry")), Qt::LeftButton);
        // Pressing the retry button loads again, and a full server load clears the offline banner.
        EVENTUALLY_VERIFY(f.page->state().hasServerData);
        f.waitForLoad();
        QCOMPARE(f.bannerText(), QString());
    }
};

// Registers the three test classes; the moc include is needed because the Q_OBJECT classes are
// declared in this .cpp file.
TESSALY_TEST(FinancialPageLoadTest)
TESSALY_TEST(FinancialPageLifeTest)
TESSALY_TEST(FinancialPageFrameTest)
#include "financial_page_test.moc"
