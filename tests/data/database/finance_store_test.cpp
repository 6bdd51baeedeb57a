/*
 * Tests FinanceStore against a database filled by PeriodSalesFixture. The areas covered are
 * default ledger accounts, caching of the server's chart and expense decisions, period figures for
 * sales, cost of goods, approved expenses and trial balance, and saving offline expenses and
 * budgets with their outbox rows. Each test builds its own FinanceFixture and adds rows straight
 * by SQL. It then calls one FinanceStore method through awaitTask and compares what it returns or
 * what the tables hold. Every period call passes the branch, then the end, then the start.
 */
#include "data/database/finance_store.h"
#include "core/timestamp.h"
#include "data/database/sqlite/sqlite_error.h"
#include "database_test_support.h"
#include "period_sales_fixture.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The period is one day and its end is written only to the second;
// periodEndKeepsItsWholeLastSecond shows that rows up to 23:59:59.999999 of that day still fall
// inside it.
const QString kPeriodStart = QStringLiteral("2025-05-02");
const QString kPeriodEnd = QStringLiteral("2025-05-02T23:59:59");

// Builds on PeriodSalesFixture, whose database, exec, rows, count, addSale and addLine the tests
// use; finance is a member, so it is built after the base and its database.
struct FinanceFixture : PeriodSalesFixture {
    FinanceStore finance{database};

    // Clearing the outbox first means every sync_queue check below counts only rows the test
    // itself caused.
    FinanceFixture() { exec(QStringLiteral("DELETE FROM sync_queue")); }

    // Returns each row's id column in order, not its code column, which is why results are
    // compared with ids such as local-ledger-1101.
    QStringList accountCodes(const QList<Row>& accounts)
    {
        QStringList codes;
        for (const Row& account : accounts)
            codes.append(account.text(QStringLiteral("id")));
        return codes;
    }

    // Inserts straight into expenses without going through FinanceStore, with category and actor
    // fixed; the status passed in decides whether the approved total counts the row.
    void addExpense(const QString& id, const QString& occurredAt, const QString& status, qint64 amount,
                    const QString& branchId = kBranch)
    {
        exec(QStringLiteral("INSERT INTO expenses (id, occurred_at, branch_id, category, amount, actor_id, status) "
                            "VALUES (?, ?, ?, 'Listrik', ?, 'USR-001', ?)"),
             {id, occurredAt, branchId, amount, status});
    }

    // Inserts a manual journal for kBranch only; the debit account's debit and the credit
    // account's credit each rise by amount.
    void addJournal(const QString& id, const QString& occurredAt, const QString& debit, const QString& credit,
                    qint64 amount)
    {
        exec(QStringLiteral("INSERT INTO ledger_journals (id, occurred_at, branch_id, reference_type, reference_id, "
                            "debit_account, credit_account, amount, actor_id) VALUES (?, ?, ?, 'MANUAL', 'M-1', ?, "
                            "?, ?, 'USR-001')"),
             {id, occurredAt, kBranch, debit, credit, amount});
    }

    // Cost of goods for kBranch over the one-day period; empty when a cost cannot be worked out,
    // as costOfGoods_data shows.
    std::optional<qint64> costOfGoods()
    {
        return awaitTask(finance.localFinanceCostOfGoods(kBranch, kPeriodEnd, kPeriodStart));
    }

    // A complete offline expense of 250000 dated 2025-05-02 with no receipt; tests copy it and
    // change single fields to see how each reaches the row and the payload.
    OfflineExpense expense(const QString& id)
    {
        return {.id = id,
                .branchId = kBranch,
                .categoryId = QStringLiteral("CAT-1"),
                .categoryName = QStringLiteral("Listrik"),
                .amount = 250'000,
                .description = QStringLiteral("Token listrik"),
                .expenseDate = QStringLiteral("2025-05-02"),
                .receiptUrl = std::nullopt,
                .actorId = QStringLiteral("USR-001")};
    }
};

// The nine default accounts in the code order ensureDefaultLedgerAccounts returns them; each id is
// local-ledger followed by the account's code.
const QStringList kDefaultIds = {"local-ledger-1101", "local-ledger-1102", "local-ledger-1201",
                                 "local-ledger-1301", "local-ledger-2101", "local-ledger-3101",
                                 "local-ledger-4101", "local-ledger-5101", "local-ledger-6101"};

}  // namespace

class FinanceStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The defaults come back ordered by code, and a second call neither adds rows nor restores a
    // renamed account; index 7 is the eighth code, 5101.
    void defaultAccountsComeInCodeOrderOnce()
    {
        FinanceFixture f;
        const QList<Row> accounts = awaitTask(f.finance.ensureDefaultLedgerAccounts());
        QCOMPARE(f.accountCodes(accounts), kDefaultIds);
        QCOMPARE(accounts.at(7), row({{"id", "local-ledger-5101"},
                                      {"code", "5101"},
                                      {"name", "Harga Pokok Penjualan"},
                                      {"type", "EXPENSE"},
                                      {"active", 1}}));
        // Renaming an existing default shows that the next call keeps the rows it finds instead of
        // writing its own values over them.
        f.exec(QStringLiteral("UPDATE ledger_accounts SET name = 'Kas Kecil' WHERE code = '1101'"));

        QCOMPARE(f.accountCodes(awaitTask(f.finance.ensureDefaultLedgerAccounts())), kDefaultIds);
        QCOMPARE(f.count(QStringLiteral("ledger_accounts")), 9);
        QCOMPARE(f.rows(QStringLiteral("SELECT name FROM ledger_accounts WHERE code = '1101'")).first().text("name"),
                 QStringLiteral("Kas Kecil"));
    }

    // An empty chart from the server leaves the defaults alone, while a non-empty one replaces
    // every row with what can be read from its entries.
    void serverChartRemovesTheDefaults()
    {
        FinanceFixture f;
        awaitTask(f.finance.ensureDefaultLedgerAccounts());
        awaitTask(f.finance.cacheLedgerAccounts({}));
        QCOMPARE(f.count(QStringLiteral("ledger_accounts")), 9);

        // Three rows survive these six entries. Ids and codes are trimmed but names are not, and
        // account_type wins over type. A false active becomes 0 while the string false stays
        // active, numbers become text and a null name becomes empty. The blank code, the null and
        // the array entry are dropped.
        awaitTask(f.finance.cacheLedgerAccounts(
            {json(R"({"id":" ACC-1 ","code":" 1-100 ","name":" Kas Besar","account_type":"ASSET","type":"X"})"),
             json(R"({"id":"ACC-2","code":"2-100","name":"Utang","type":"LIABILITY","active":false})"),
             json(R"({"id":"ACC-3","code":"  ","name":"Tanpa kode"})"), json("null"), json(R"(["ACC-4"])"),
             json(R"({"id":5,"code":5000,"name":null,"active":"false"})")}));

        QCOMPARE(
            f.rows(QStringLiteral("SELECT * FROM ledger_accounts ORDER BY id")),
            QList<Row>(
                {row({{"id", "5"}, {"code", "5000"}, {"name", ""}, {"type", ""}, {"active", 1}}),
                 row({{"id", "ACC-1"}, {"code", "1-100"}, {"name", " Kas Besar"}, {"type", "ASSET"}, {"active", 1}}),
                 row({{"id", "ACC-2"}, {"code", "2-100"}, {"name", "Utang"}, {"type", "LIABILITY"}, {"active", 0}})}));
        // Only active accounts are listed, ordered by code, so 1-100 comes before 5000 although id
        // 5 sorts before ACC-1; ACC-2 is left out.
        QCOMPARE(f.accountCodes(awaitTask(f.finance.ledgerAccounts())), QStringList({"ACC-1", "5"}));
        // Eleven is the nine defaults put back plus the two active server accounts.
        QCOMPARE(awaitTask(f.finance.ensureDefaultLedgerAccounts()).size(), 11);
    }

    // Only the branch's journals inside the period count: J-1 at 10:00 is summed, J-2 at the next
    // midnight is not.
    void trialBalanceSumsTheBranchJournalsOfThePeriod()
    {
        FinanceFixture f;
        awaitTask(f.finance.ensureDefaultLedgerAccounts());
        f.addJournal(QStringLiteral("J-1"), QStringLiteral("2025-05-02T10:00:00.000"),
                     QStringLiteral("local-ledger-1102"), QStringLiteral("local-ledger-1101"), 100);
        f.addJournal(QStringLiteral("J-2"), QStringLiteral("2025-05-03T00:00:00.000"),
                     QStringLiteral("local-ledger-1102"), QStringLiteral("local-ledger-1101"), 7);

        // Every account appears, even one without journals, and balance is debit minus credit.
        const QList<Row> balance = awaitTask(f.finance.localTrialBalance(kBranch, kPeriodEnd, kPeriodStart));

        QCOMPARE(balance.size(), 9);
        // Kas was credited 100 by J-1 and never debited, so its balance is 0 minus 100.
        QCOMPARE(balance.at(0), row({{"id", "local-ledger-1101"},
                                     {"code", "1101"},
                                     {"name", "Kas"},
                                     {"account_type", "ASSET"},
                                     {"debit", 0.0},
                                     {"credit", 100.0},
                                     {"balance", -100.0}}));
        QCOMPARE(balance.at(1).real(QStringLiteral("debit")), 100.0);
        QCOMPARE(balance.at(1).real(QStringLiteral("balance")), 100.0);
        // The third account, 1201, had no journal and still shows zeros.
        QCOMPARE(balance.at(2).real(QStringLiteral("debit")), 0.0);
        QCOMPARE(balance.at(2).real(QStringLiteral("balance")), 0.0);
    }

    // Every period figure treats an end given to the second as covering that whole second. Rows at
    // .500, .900 and .999999 past 23:59:59 count, while the next midnight and the previous day's
    // last millisecond do not.
    void periodEndKeepsItsWholeLastSecond()
    {
        FinanceFixture f;
        awaitTask(f.finance.ensureDefaultLedgerAccounts());
        f.addSale(QStringLiteral("S-FIRST"), QStringLiteral("2025-05-02T00:00:00.000"));
        f.addLine(QStringLiteral("S-FIRST"), QStringLiteral("SKU-001"), 1, 10'000, 0, 4'000);
        f.addSale(QStringLiteral("S-LAST"), QStringLiteral("2025-05-02T23:59:59.500"));
        f.addLine(QStringLiteral("S-LAST"), QStringLiteral("SKU-001"), 1, 10'000, 0, 6'000);
        f.addSale(QStringLiteral("S-NEXT"), QStringLiteral("2025-05-03T00:00:00.000"));
        f.addLine(QStringLiteral("S-NEXT"), QStringLiteral("SKU-001"), 1, 10'000, 0, 100);
        f.addSale(QStringLiteral("S-BEFORE"), QStringLiteral("2025-05-01T23:59:59.999"));
        f.addLine(QStringLiteral("S-BEFORE"), QStringLiteral("SKU-001"), 1, 10'000, 0, 100);
        f.addExpense(QStringLiteral("E-LAST"), QStringLiteral("2025-05-02T23:59:59.900Z"), QStringLiteral("PAID"), 500);
        f.addExpense(QStringLiteral("E-NEXT"), QStringLiteral("2025-05-03T00:00:00.000Z"), QStringLiteral("PAID"), 9);
        f.addJournal(QStringLiteral("J-LAST"), QStringLiteral("2025-05-02T23:59:59.999999"),
                     QStringLiteral("local-ledger-1101"), QStringLiteral("local-ledger-4101"), 300);

        QStringList ids;
        for (const Row& sale : awaitTask(f.finance.localFinanceSales(kBranch, kPeriodEnd, kPeriodStart)))
            ids.append(sale.text(QStringLiteral("id")));
        ids.sort();
        QCOMPARE(ids, QStringList({"S-FIRST", "S-LAST"}));
        // Each line has quantity 1 and nothing returned, so the cost is S-FIRST's 4000 plus
        // S-LAST's 6000; the 100 of each sale outside the period is left out.
        QCOMPARE(f.costOfGoods(), 10'000);
        // E-LAST's 500 counts; E-NEXT's 9 falls on the next day.
        QCOMPARE(awaitTask(f.finance.localApprovedExpenseTotal(kBranch, kPeriodEnd, kPeriodStart)), 500);
        QCOMPARE(awaitTask(f.finance.localTrialBalance(kBranch, kPeriodEnd, kPeriodStart)).first().real("debit"),
                 300.0);
    }

    // A voided sale and another branch's sale are dropped, and the refunds of the kept sale are
    // summed into its row.
    void financeSalesLeaveOutVoidedAndOtherBranchesWithTheirRefunds()
    {
        FinanceFixture f;
        f.addSale(QStringLiteral("S-1"), QStringLiteral("2025-05-02T09:00:00.000"));
        f.addSale(QStringLiteral("S-VOID"), QStringLiteral("2025-05-02T09:30:00.000"), QStringLiteral("VOIDED"));
        f.addSale(QStringLiteral("S-OTHER"), QStringLiteral("2025-05-02T10:00:00.000"), QStringLiteral("COMPLETED"),
                  QStringLiteral("BRANCH-002"));
        // Two returns of 4000 each on S-1, so the sale's refund_amount should total 8000.
        for (const char* id : {"R-1", "R-2"}) {
            f.exec(QStringLiteral("INSERT INTO sales_returns (id, occurred_at, sale_id, product_id, quantity, "
                                  "refund_amount, reason, actor_id, branch_id) VALUES (?, '2025-05-02T11:00:00.000', "
                                  "'S-1', 'SKU-001', 1, 4000, 'rusak', 'USR-001', 'BRANCH-001')"),
                   {QString::fromLatin1(id)});
        }

        const QList<Row> sales = awaitTask(f.finance.localFinanceSales(kBranch, kPeriodEnd, kPeriodStart));

        QCOMPARE(sales.size(), 1);
        QCOMPARE(sales.first().text(QStringLiteral("id")), QStringLiteral("S-1"));
        QCOMPARE(sales.first().integer(QStringLiteral("refund_amount")), 8000);
        // refund_amount is added as the last column after the sale's own columns, which start with
        // id.
        QCOMPARE(sales.first().columns().last(), QStringLiteral("refund_amount"));
        QCOMPARE(sales.first().columns().first(), QStringLiteral("id"));
    }

    // Each shape adds rows to the one base sale costOfGoods builds; its line has quantity 3 with 1
    // returned at a cost of 6000, giving 2 × 6000 = 12000.
    void costOfGoods_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<std::optional<qint64>>("cost");
        // With no sales at all the cost is 0, not unknown.
        QTest::newRow("no sales") << 0 << std::optional<qint64>(0);
        QTest::newRow("a sale without a line") << 1 << std::optional<qint64>();
        // A line with quantity still sold but no cost makes the whole figure unknown, while a
        // fully returned line without a cost adds nothing.
        QTest::newRow("a line with quantity left and no cost") << 2 << std::optional<qint64>();
        QTest::newRow("a fully returned line without a cost") << 3 << std::optional<qint64>(12'000);
        QTest::newRow("a voided sale without lines") << 4 << std::optional<qint64>(12'000);
        // 1.5 × 3 = 4.5 rounds to 5 and 2.5 × 1 = 2.5 rounds to 3, giving 12000 + 5 + 3 = 12008;
        // rounding the sum 7 once would give 12007.
        QTest::newRow("halves round away from zero, lines one by one") << 5 << std::optional<qint64>(12'008);
    }

    void costOfGoods()
    {
        QFETCH(int, shape);
        QFETCH(std::optional<qint64>, cost);
        FinanceFixture f;
        const QString at = QStringLiteral("2025-05-02T12:00:00.000");
        // Shape 0 builds nothing; every other shape starts from the base sale S-1 at noon of the
        // period's day.
        if (shape > 0) {
            f.addSale(QStringLiteral("S-1"), at);
            f.addLine(QStringLiteral("S-1"), QStringLiteral("SKU-001"), 3, 10'000, 1, 6'000);
        }
        if (shape == 1)
            f.addSale(QStringLiteral("S-EMPTY"), at);
        if (shape == 2)
            f.addLine(QStringLiteral("S-1"), QStringLiteral("SKU-002"), 2, 5'000, 1, std::nullopt);
        if (shape == 3)
            f.addLine(QStringLiteral("S-1"), QStringLiteral("SKU-002"), 2, 5'000, 2, std::nullopt);
        if (shape == 4)
            f.addSale(QStringLiteral("S-VOID"), at, QStringLiteral("VOIDED"));
        if (shape == 5) {
            f.addLine(QStringLiteral("S-1"), QStringLiteral("SKU-002"), 1.5, 5'000, 0, 3);
            f.addLine(QStringLiteral("S-1"), QStringLiteral("SKU-003"), 2.5, 5'000, 0, 1);
        }
        QCOMPARE(f.costOfGoods(), cost);
    }

    // The expense keeps its own date and takes the time of day it was saved, turned from the
    // clock's local time to UTC. Local 08:15:30.500 is stored as 01:15:30.500Z, seven hours
    // earlier, on each expense's date.
    void offlineExpenseIsStoredAtItsDateWithTheUtcTimeOfSaving()
    {
        FinanceFixture f;
        f.clock.setNow(parseIso(QStringLiteral("2025-05-02T08:15:30.500")));
        awaitTask(f.finance.saveOfflineExpense(f.expense(QStringLiteral("EXP-1"))));
        OfflineExpense second = f.expense(QStringLiteral("EXP-2"));
        // An empty categoryId is left out of the payload altogether, and a receipt replaces the
        // null receiptUrl.
        second.categoryId = QString();
        second.receiptUrl = QStringLiteral("nota-17.jpg");
        second.expenseDate = QStringLiteral("2025-04-30");
        awaitTask(f.finance.saveOfflineExpense(second));

        // categoryName is stored in the category column and description in note; the row starts
        // with status PENDING and sync_status pending.
        QCOMPARE(f.rows(QStringLiteral("SELECT * FROM expenses ORDER BY id")).first(),
                 row({{"id", "EXP-1"},
                      {"occurred_at", "2025-05-02T01:15:30.500Z"},
                      {"branch_id", "BRANCH-001"},
                      {"category", "Listrik"},
                      {"amount", 250000},
                      {"note", "Token listrik"},
                      {"actor_id", "USR-001"},
                      {"sync_status", "pending"},
                      {"status", "PENDING"}}));
        const QList<Row> queued =
            f.rows(QStringLiteral("SELECT transaction_id, endpoint, method, payload FROM sync_queue ORDER BY rowid"));
        QCOMPARE(queued.size(), 2);
        QCOMPARE(queued.first(),
                 row({{"transaction_id", "EXP-1"},
                      {"endpoint", "/api/v1/financial/expenses"},
                      {"method", "POST"},
                      {"payload", R"({"id":"EXP-1","branchId":"BRANCH-001","categoryId":"CAT-1",)"
                                  R"("categoryName":"Listrik","amount":250000,"description":"Token listrik",)"
                                  R"("expenseDate":"2025-05-02","status":"PENDING","receiptUrl":null,"tags":[],)"
                                  R"("createdBy":"USR-001"})"}}));
        QCOMPARE(queued.last().text(QStringLiteral("payload")),
                 QStringLiteral(R"({"id":"EXP-2","branchId":"BRANCH-001","categoryName":"Listrik","amount":250000,)"
                                R"("description":"Token listrik","expenseDate":"2025-04-30","status":"PENDING",)"
                                R"("receiptUrl":"nota-17.jpg","tags":[],"createdBy":"USR-001"})"));
        QCOMPARE(f.rows(QStringLiteral("SELECT occurred_at FROM expenses WHERE id = 'EXP-2'"))
                     .first()
                     .text(QStringLiteral("occurred_at")),
                 QStringLiteral("2025-04-30T01:15:30.500Z"));
    }

    // A second save under a used id throws and leaves both the stored expense and the outbox as
    // they were.
    void secondExpenseWithTheSameIdFailsAndQueuesNothing()
    {
        FinanceFixture f;
        awaitTask(f.finance.saveOfflineExpense(f.expense(QStringLiteral("EXP-1"))));
        OfflineExpense again = f.expense(QStringLiteral("EXP-1"));
        again.amount = 1;
        // Marking the queued row synced lets the check below tell it apart from a new or re-queued
        // row.
        f.exec(QStringLiteral("UPDATE sync_queue SET status = 'synced'"));

        QVERIFY_THROWS_EXCEPTION(SqliteError, awaitTask(f.finance.saveOfflineExpense(again)));

        QCOMPARE(f.rows(QStringLiteral("SELECT status FROM sync_queue")), QList<Row>({row({{"status", "synced"}})}));
        QCOMPARE(f.rows(QStringLiteral("SELECT amount FROM expenses")), QList<Row>({row({{"amount", 250000}})}));
    }

    // The budget row starts with nothing spent and status PENDING, and its upload sends the id as
    // clientRequestId.
    void offlineBudgetIsStoredWithItsUpload()
    {
        FinanceFixture f;
        const OfflineBudget budget{.id = QStringLiteral("BUD-1"),
                                   .branchId = kBranch,
                                   .categoryId = QStringLiteral("CAT-2"),
                                   .categoryName = QStringLiteral("Operasional"),
                                   .periodStart = QStringLiteral("2025-05-01"),
                                   .periodEnd = QStringLiteral("2025-05-31"),
                                   .amount = 3'000'000,
                                   .warningPercent = 80,
                                   .note = QStringLiteral("Mei"),
                                   .actorId = QStringLiteral("USR-001")};
        awaitTask(f.finance.saveOfflineBudget(budget));

        QCOMPARE(f.rows(QStringLiteral("SELECT * FROM budgets")), QList<Row>({row({{"id", "BUD-1"},
                                                                                   {"branch_id", "BRANCH-001"},
                                                                                   {"category", "Operasional"},
                                                                                   {"period_start", "2025-05-01"},
                                                                                   {"period_end", "2025-05-31"},
                                                                                   {"amount", 3000000},
                                                                                   {"spent", 0},
                                                                                   {"status", "PENDING"},
                                                                                   {"actor_id", "USR-001"},
                                                                                   {"sync_status", "pending"}})}));
        QCOMPARE(f.rows(QStringLiteral("SELECT transaction_id, endpoint, payload FROM sync_queue")),
                 QList<Row>({row({{"transaction_id", "BUD-1"},
                                  {"endpoint", "/api/v1/financial/budgets"},
                                  {"payload", R"({"clientRequestId":"BUD-1","branchId":"BRANCH-001",)"
                                              R"("categoryId":"CAT-2","categoryName":"Operasional",)"
                                              R"("periodStart":"2025-05-01","periodEnd":"2025-05-31",)"
                                              R"("amount":3000000,"warningPercent":80,"note":"Mei",)"
                                              R"("createdBy":"USR-001"})"}})}));
        // Saving the same budget a second time throws.
        QVERIFY_THROWS_EXCEPTION(SqliteError, awaitTask(f.finance.saveOfflineBudget(budget)));
    }

    // Server decisions update the status and amount of the branch's local expenses; entries that
    // cannot be read or matched are skipped.
    void expenseDecisionsFollowTheServer()
    {
        FinanceFixture f;
        for (const char* id : {"E-1", "E-2", "E-3", "E-4"})
            f.addExpense(QString::fromLatin1(id), QStringLiteral("2025-05-02T01:00:00.000Z"), QStringLiteral("PENDING"),
                         100);

        // E-1's lowercase status is uppercased and 150000.7 is stored as 150000, and E-2's
        // CANCELLED is not taken. E-3's status is taken but not its text amount, and E-4 belongs
        // to another branch. The bare number, the entry without an id and the numeric status
        // change nothing, E-9 is not created, and both branchId and branch_id are read.
        awaitTask(f.finance.cacheExpenseDecisions(
            {json(R"({"id":"E-1","status":"approved","amount":150000.7,"branchId":"BRANCH-001"})"),
             json(R"({"id":"E-2","status":"CANCELLED","amount":1,"branch_id":"BRANCH-001"})"),
             json(R"({"id":"E-3","status":"paid","amount":"99","branch_id":"BRANCH-001"})"),
             json(R"({"id":"E-4","status":"REJECTED","branchId":"BRANCH-002"})"), json("5"),
             json(R"({"status":"APPROVED","branchId":"BRANCH-001"})"), json(R"({"id":"E-9","status":7})")}));

        QCOMPARE(f.rows(QStringLiteral("SELECT id, status, amount FROM expenses ORDER BY id")),
                 QList<Row>({row({{"id", "E-1"}, {"status", "APPROVED"}, {"amount", 150000}}),
                             row({{"id", "E-2"}, {"status", "PENDING"}, {"amount", 100}}),
                             row({{"id", "E-3"}, {"status", "PAID"}, {"amount", 100}}),
                             row({{"id", "E-4"}, {"status", "PENDING"}, {"amount", 100}})}));
    }

    // APPROVED and PAID expenses of the branch count, 100 + 20 = 120; pending, rejected and
    // another branch's paid expense do not.
    void approvedExpenseTotalCountsApprovedAndPaid()
    {
        FinanceFixture f;
        f.addExpense(QStringLiteral("E-1"), QStringLiteral("2025-05-02T01:00:00.000Z"), QStringLiteral("APPROVED"),
                     100);
        f.addExpense(QStringLiteral("E-2"), QStringLiteral("2025-05-02T02:00:00.000Z"), QStringLiteral("PAID"), 20);
        f.addExpense(QStringLiteral("E-3"), QStringLiteral("2025-05-02T03:00:00.000Z"), QStringLiteral("PENDING"), 3);
        f.addExpense(QStringLiteral("E-4"), QStringLiteral("2025-05-02T04:00:00.000Z"), QStringLiteral("REJECTED"), 4);
        f.addExpense(QStringLiteral("E-5"), QStringLiteral("2025-05-02T05:00:00.000Z"), QStringLiteral("PAID"), 5,
                     QStringLiteral("BRANCH-002"));
        QCOMPARE(awaitTask(f.finance.localApprovedExpenseTotal(kBranch, kPeriodEnd, kPeriodStart)), 120);
        // With the end on the day before the start no expense falls inside, so the total is 0.
        QCOMPARE(awaitTask(
                     f.finance.localApprovedExpenseTotal(kBranch, QStringLiteral("2025-05-01T23:59:59"), kPeriodStart)),
                 0);
    }
};

// Registers the test class; the moc include after it supplies the code Q_OBJECT needs for a class
// declared in this file.
TESSALY_TEST(FinanceStoreTest)
#include "finance_store_test.moc"
