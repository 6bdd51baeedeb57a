/*
 * Keeps the financial page's offline data in the local database: the ledger chart, offline
 * expenses and budgets, the server's expense decisions and the period figures. Every public method
 * hands one closure to LocalDatabase::run and awaits its result. Writes wrap their statements in a
 * Transaction and commit last, so a throwing statement skips the commit. Offline expenses and
 * budgets are inserted with sync_status 'pending', and their upload is queued by queueSync inside
 * the same transaction. Period queries keep occurred_at at or after start and below
 * inclusiveEndBound(end).
 */
#include "data/database/finance_store.h"

#include "core/clock.h"
#include "core/timestamp.h"
#include "data/database/local_database.h"
#include "data/database/outbox_writer.h"
#include "data/database/period_sales.h"
#include "data/database/sqlite/transaction.h"
#include "domain/json_reading.h"

#include <QHash>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

// One row of the built-in chart; the three Latin-1 literals become QStrings through fromLatin1
// when inserted.
struct DefaultAccount {
    const char* code;
    const char* name;
    const char* type;
};

// Each default's id is kLocalAccountPrefix plus its code, e.g. "local-ledger-1101", which is the
// pattern cacheLedgerAccounts deletes once a server chart arrives.
const DefaultAccount kDefaultAccounts[] = {
    {"1101", "Kas", "ASSET"},
    {"1102", "Bank", "ASSET"},
    {"1201", "Piutang Usaha", "ASSET"},
    {"1301", "Persediaan", "ASSET"},
    {"2101", "Utang Usaha", "LIABILITY"},
    {"3101", "Modal", "EQUITY"},
    {"4101", "Penjualan", "REVENUE"},
    {"5101", "Harga Pokok Penjualan", "EXPENSE"},
    {"6101", "Biaya Operasional", "EXPENSE"},
};

// Accounts made on the terminal; they give way to the server's chart.
const QString kLocalAccountPrefix = QStringLiteral("local-ledger-");

// Matched after toUpper, so a server status of "approved" is accepted as APPROVED.
const QStringList kExpenseStatuses = {QStringLiteral("PENDING"), QStringLiteral("APPROVED"), QStringLiteral("REJECTED"),
                                      QStringLiteral("PAID")};

// Shared by ledgerAccounts, ensureDefaultLedgerAccounts and localTrialBalance; rows with active
// other than 1 never appear, even when journals name them.
QList<Row> activeAccounts(Connection& connection)
{
    return connection.query(QStringLiteral("SELECT * FROM ledger_accounts WHERE active = 1 ORDER BY code"));
}

void storeServerAccount(Connection& connection, const Json& account)
{
    // Both values are trimmed, so an id or code of only spaces counts as empty and the account is
    // skipped.
    const QString id = jsonTextOrEmpty(jsonMember(account, "id")).trimmed();
    const QString code = jsonTextOrEmpty(jsonMember(account, "code")).trimmed();
    if (id.isEmpty() || code.isEmpty())
        return;
    // Stored inactive only when the member is the boolean false; a missing member, null, 0 or the
    // text "false" all store active = 1.
    const Json& active = jsonMember(account, "active");
    // INSERT OR REPLACE swaps out whatever row this one conflicts with, so sending an account
    // again overwrites its earlier copy.
    connection.execute(
        QStringLiteral("INSERT OR REPLACE INTO ledger_accounts (id, code, name, type, active) VALUES (?, ?, ?, ?, ?)"),
        {id, code, jsonTextOrEmpty(jsonMember(account, "name")),
         jsonTextOrEmpty(jsonMemberOr(account, "account_type", "type")),
         qint64(active.is_boolean() && !active.get<bool>() ? 0 : 1)});
}

// A server amount with any fraction cut off; nothing when it is no number.
std::optional<qint64> truncatedAmount(const Json& value)
{
    // Strings, null and objects yield nullopt; applyExpenseDecision then leaves the stored amount
    // alone.
    if (!value.is_number())
        return std::nullopt;
    // 2^53 is the bound within which every integer is exact in a double; clamping also keeps the
    // cast to qint64 in range. Example: 1e20 becomes 9007199254740992.
    constexpr double limit = double(qint64(1) << 53);
    // nlohmann::json holds a parsed non-negative integer as unsigned, so 1500 takes the double
    // path (exact below 2^53); only negative integers or ones built as signed return directly.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<qint64>();
    // trunc cuts toward zero: 1500.75 gives 1500 and -2.9 gives -2.
    return qint64(std::clamp(std::trunc(value.get<double>()), -limit, limit));
}

// The branch's sales of the period that are not voided, with the given columns (of sales_history s) and
// refund_amount, the sum of their returns. idx_sales_history_branch_period holds status, total, tax and id, so a
// read of just those columns walks that index alone instead of a table row per sale.
QList<Row> financeSalesOfPeriod(Connection& connection, const QString& columns, const QString& branchId,
                                const QString& end, const QString& start)
{
    // columns is spliced into the SQL text, so it must be a trusted column list; both callers pass
    // fixed strings. COALESCE turns a sale without returns into refund_amount 0. Note the
    // parameter order is end then start while the SQL binds start first.
    return connection.query(QStringLiteral("SELECT %1, (SELECT COALESCE(SUM(r.refund_amount), 0) FROM sales_returns r "
                                           "WHERE r.sale_id = s.id) AS refund_amount FROM sales_history s "
                                           "WHERE s.branch_id = ? AND s.occurred_at >= ? AND s.occurred_at < ? "
                                           "AND s.status <> 'VOIDED'")
                                .arg(columns),
                            {branchId, start, inclusiveEndBound(end)});
}

// Runs inside cacheExpenseDecisions' transaction, once per element; an id unknown locally matches
// no row and changes nothing.
void applyExpenseDecision(Connection& connection, const Json& expense)
{
    const QString id = jsonTextOrEmpty(jsonMember(expense, "id"));
    const QString status = jsonTextOrEmpty(jsonMember(expense, "status")).toUpper();
    // An empty id or a status outside kExpenseStatuses leaves the row untouched.
    if (id.isEmpty() || !kExpenseStatuses.contains(status))
        return;
    // The branch must match too, so a decision for another branch's expense of the same id changes
    // nothing.
    const QString branchId = jsonTextOrEmpty(jsonMemberOr(expense, "branchId", "branch_id"));
    // With a numeric amount, status and the truncated amount are written together; otherwise only
    // the status changes.
    if (const std::optional<qint64> amount = truncatedAmount(jsonMember(expense, "amount"))) {
        connection.execute(QStringLiteral("UPDATE expenses SET status = ?, amount = ? WHERE id = ? AND branch_id = ?"),
                           {status, *amount, id, branchId});
    } else {
        connection.execute(QStringLiteral("UPDATE expenses SET status = ? WHERE id = ? AND branch_id = ?"),
                           {status, id, branchId});
    }
}

// Only an absent value becomes JSON null; an empty string stays "".
Json textOrNull(const std::optional<QString>& text)
{
    return text ? Json(toStdString(*text)) : Json();
}

// Builds the upload body with the names the expenses endpoint reads. categoryId and receiptUrl are
// not stored locally, so they travel only here.
Json expenseUploadBody(const OfflineExpense& expense)
{
    Json body{{"id", toStdString(expense.id)}, {"branchId", toStdString(expense.branchId)}};
    // Left out altogether when absent or empty, not sent as null or "".
    if (expense.categoryId && !expense.categoryId->isEmpty())
        body["categoryId"] = toStdString(*expense.categoryId);
    body["categoryName"] = toStdString(expense.categoryName);
    body["amount"] = expense.amount;
    body["description"] = toStdString(expense.description);
    body["expenseDate"] = toStdString(expense.expenseDate);
    // Always PENDING, whatever the server later decides.
    body["status"] = "PENDING";
    body["receiptUrl"] = textOrNull(expense.receiptUrl);
    body["tags"] = Json::array();
    body["createdBy"] = toStdString(expense.actorId);
    return body;
}

// The local id is sent as clientRequestId rather than id. warningPercent, note and categoryId
// reach only the upload, not the budgets row.
Json budgetUploadBody(const OfflineBudget& budget)
{
    Json body{{"clientRequestId", toStdString(budget.id)}, {"branchId", toStdString(budget.branchId)}};
    if (budget.categoryId && !budget.categoryId->isEmpty())
        body["categoryId"] = toStdString(*budget.categoryId);
    body["categoryName"] = toStdString(budget.categoryName);
    body["periodStart"] = toStdString(budget.periodStart);
    body["periodEnd"] = toStdString(budget.periodEnd);
    body["amount"] = budget.amount;
    body["warningPercent"] = budget.warningPercent;
    body["note"] = toStdString(budget.note);
    body["createdBy"] = toStdString(budget.actorId);
    return body;
}

// The expense's date with the saving moment's time of day in UTC: "2025-05-02" saved at 08:15:30.5 in UTC+7 is
// "2025-05-02T01:15:30.500Z".
QString expenseOccurredAt(const QString& expenseDate, Timestamp now)
{
    // toIsoUtc(now) is taken from its 'T' on; the date itself is never shifted, so "2025-05-02"
    // saved at 06:00 in UTC+7 becomes "2025-05-02T23:00:00.000Z".
    const QString utc = toIsoUtc(now);
    return expenseDate + utc.mid(utc.indexOf(QLatin1Char('T')));
}

enum class SyncFilter { Any, Unsynced };

// <> excludes 'synced' and any row whose sync_status is NULL, since a comparison with NULL is
// never true in SQL.
QString syncCondition(SyncFilter filter)
{
    return filter == SyncFilter::Unsynced ? QStringLiteral(" AND sync_status <> 'synced'") : QString();
}

QList<Row> expensesOfPeriod(Connection& connection, const QString& branchId, const QString& end, const QString& start,
                            SyncFilter filter)
{
    // Rows are filtered by branch and period bounds only; status is not filtered here.
    return connection.query(QStringLiteral("SELECT * FROM expenses WHERE branch_id = ? AND occurred_at >= ? "
                                           "AND occurred_at < ?") +
                                syncCondition(filter),
                            {branchId, start, inclusiveEndBound(end)});
}

QList<Row> budgetsOfPeriod(Connection& connection, const QString& branchId, const QString& endDay,
                           const QString& startDay, SyncFilter filter)
{
    // An overlap test on ISO dates compared as text: a budget of 2025-04-01 to 2025-04-30 meets
    // the days 2025-04-30 to 2025-05-05.
    return connection.query(QStringLiteral("SELECT * FROM budgets WHERE branch_id = ? AND period_end >= ? "
                                           "AND period_start <= ?") +
                                syncCondition(filter),
                            {branchId, startDay, endDay});
}

}  // namespace

// Holds only the reference; LocalDatabase::finance() makes a new store per call, and the database
// must outlive it and its tasks.
FinanceStore::FinanceStore(LocalDatabase& database) : m_database(database) {}

QCoro::Task<QList<Row>> FinanceStore::ledgerAccounts()
{
    // Arguments reach every closure by value, so the closure owns its data wherever run executes
    // it.
    auto reading = m_database.run([](Connection& connection) { return activeAccounts(connection); });
    co_return co_await std::move(reading);
}

QCoro::Task<> FinanceStore::cacheLedgerAccounts(QList<Json> accounts)
{
    auto caching = m_database.run([accounts = std::move(accounts)](Connection& connection) {
        Transaction transaction(connection);
        // An empty server list keeps the defaults, so the page never loses its whole chart to an
        // empty reply.
        if (!accounts.isEmpty()) {
            // Deletion and inserts share one transaction, so the defaults go only together with
            // the server rows that replace them.
            connection.execute(QStringLiteral("DELETE FROM ledger_accounts WHERE id LIKE ?"),
                               {kLocalAccountPrefix + QLatin1Char('%')});
        }
        for (const Json& account : accounts)
            storeServerAccount(connection, account);
        transaction.commit();
    });
    co_await std::move(caching);
}

QCoro::Task<QList<Row>> FinanceStore::ensureDefaultLedgerAccounts()
{
    auto ensuring = m_database.run([](Connection& connection) {
        Transaction transaction(connection);
        // INSERT OR IGNORE skips a default whose insert hits a constraint, such as its id already
        // being present, leaving that row as it is.
        for (const DefaultAccount& account : kDefaultAccounts) {
            const QString code = QString::fromLatin1(account.code);
            connection.execute(QStringLiteral("INSERT OR IGNORE INTO ledger_accounts (id, code, name, type, active) "
                                              "VALUES (?, ?, ?, ?, 1)"),
                               {kLocalAccountPrefix + code, code, QString::fromLatin1(account.name),
                                QString::fromLatin1(account.type)});
        }
        transaction.commit();
        // Read after the commit in the same closure, so the list includes the defaults just added.
        return activeAccounts(connection);
    });
    co_return co_await std::move(ensuring);
}

QCoro::Task<QList<Row>> FinanceStore::localTrialBalance(QString branchId, QString end, QString start)
{
    auto reading = m_database.run([branchId, end, start](Connection& connection) {
        // One grouped pass over the period's journals (idx_ledger_journals_branch_time holds every column it reads),
        // then each account takes its sums from the pairs.
        QHash<QString, double> debits;
        QHash<QString, double> credits;
        const QList<Row> pairs = connection.query(
            QStringLiteral("SELECT debit_account, credit_account, SUM(amount) AS amount FROM ledger_journals "
                           "WHERE branch_id = ? AND occurred_at >= ? AND occurred_at < ? "
                           "GROUP BY debit_account, credit_account"),
            {branchId, start, inclusiveEndBound(end)});
        for (const Row& pair : pairs) {
            // A NULL sum counts as 0.
            const double amount = pair.optionalReal(QStringLiteral("amount")).value_or(0.0);
            debits[pair.text(QStringLiteral("debit_account"))] += amount;
            credits[pair.text(QStringLiteral("credit_account"))] += amount;
        }
        QList<Row> balance;
        for (const Row& account : activeAccounts(connection)) {
            const QString id = account.text(QStringLiteral("id"));
            // QHash::value gives 0.0 for an account with no journals in the period, so every
            // active account still gets a row.
            const double debit = debits.value(id);
            const double credit = credits.value(id);
            balance.append(Row{{QStringLiteral("id"), id},
                               {QStringLiteral("code"), account.value(QStringLiteral("code"))},
                               {QStringLiteral("name"), account.value(QStringLiteral("name"))},
                               {QStringLiteral("account_type"), account.value(QStringLiteral("type"))},
                               {QStringLiteral("debit"), debit},
                               {QStringLiteral("credit"), credit},
                               {QStringLiteral("balance"), debit - credit}});
        }
        return balance;
    });
    co_return co_await std::move(reading);
}

QCoro::Task<> FinanceStore::cacheExpenseDecisions(QList<Json> expenses)
{
    auto caching = m_database.run([expenses = std::move(expenses)](Connection& connection) {
        Transaction transaction(connection);
        // The whole list lands in one transaction: a failing update leaves none of them applied.
        for (const Json& expense : expenses)
            applyExpenseDecision(connection, expense);
        transaction.commit();
    });
    co_await std::move(caching);
}

QCoro::Task<> FinanceStore::saveOfflineExpense(OfflineExpense expense)
{
    // The time is taken here, before run; the closure keeps a reference to the clock, so the
    // database must outlive the task.
    const Clock& clock = m_database.clock();
    const QString occurredAt = expenseOccurredAt(expense.expenseDate, clock.now());
    auto saving = m_database.run([&clock, expense = std::move(expense), occurredAt](Connection& connection) {
        Transaction transaction(connection);
        // The row is stored with sync_status 'pending', which the unsynced queries select, and
        // status 'PENDING' until cacheExpenseDecisions changes it.
        connection.execute(QStringLiteral("INSERT INTO expenses (id, occurred_at, branch_id, category, amount, note, "
                                          "actor_id, sync_status, status) VALUES (?, ?, ?, ?, ?, ?, ?, 'pending', "
                                          "'PENDING')"),
                           {expense.id, occurredAt, expense.branchId, expense.categoryName, expense.amount,
                            expense.description, expense.actorId});
        // Queued in the same transaction, so a failed insert queues nothing and a failed queueing
        // leaves no stored row.
        queueSync(connection, clock, QStringLiteral("/api/v1/financial/expenses"), expense.id,
                  expenseUploadBody(expense));
        transaction.commit();
    });
    co_await std::move(saving);
}

QCoro::Task<> FinanceStore::saveOfflineBudget(OfflineBudget budget)
{
    const Clock& clock = m_database.clock();
    auto saving = m_database.run([&clock, budget = std::move(budget)](Connection& connection) {
        Transaction transaction(connection);
        // Starts with spent 0 and status PENDING; the upload follows in the same transaction as
        // with expenses.
        connection.execute(QStringLiteral("INSERT INTO budgets (id, branch_id, category, period_start, period_end, "
                                          "amount, spent, status, actor_id, sync_status) VALUES (?, ?, ?, ?, ?, ?, "
                                          "0, 'PENDING', ?, 'pending')"),
                           {budget.id, budget.branchId, budget.categoryName, budget.periodStart, budget.periodEnd,
                            budget.amount, budget.actorId});
        queueSync(connection, clock, QStringLiteral("/api/v1/financial/budgets"), budget.id, budgetUploadBody(budget));
        transaction.commit();
    });
    co_await std::move(saving);
}

QCoro::Task<qint64> FinanceStore::localApprovedExpenseTotal(QString branchId, QString end, QString start)
{
    auto reading = m_database.run([branchId, end, start](Connection& connection) {
        // An aggregate without GROUP BY always yields one row, so first() has a row to read;
        // COALESCE makes an empty period 0.
        return connection
            .query(QStringLiteral("SELECT COALESCE(SUM(amount), 0) AS total FROM expenses WHERE branch_id = ? "
                                  "AND occurred_at >= ? AND occurred_at < ? AND status IN ('APPROVED', 'PAID')"),
                   {branchId, start, inclusiveEndBound(end)})
            .first()
            .integer(QStringLiteral("total"));
    });
    co_return co_await std::move(reading);
}

QCoro::Task<std::optional<qint64>> FinanceStore::localFinanceCostOfGoods(QString branchId, QString end, QString start)
{
    auto reading = m_database.run([branchId, end, start](Connection& connection) {
        // periodCostOfGoods takes start before the bound, the reverse of this method's parameter
        // order.
        return periodCostOfGoods(connection, branchId, start, inclusiveEndBound(end));
    });
    co_return co_await std::move(reading);
}

QCoro::Task<QList<Row>> FinanceStore::localFinanceSales(QString branchId, QString end, QString start)
{
    auto reading = m_database.run([branchId, end, start](Connection& connection) {
        // Every sales_history column, for callers that list the sales.
        return financeSalesOfPeriod(connection, QStringLiteral("s.*"), branchId, end, start);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<QList<Row>> FinanceStore::localFinanceSaleAmounts(QString branchId, QString end, QString start)
{
    auto reading = m_database.run([branchId, end, start](Connection& connection) {
        // Only the three indexed columns, so the read stays within
        // idx_sales_history_branch_period.
        return financeSalesOfPeriod(connection, QStringLiteral("s.status, s.total, s.tax"), branchId, end, start);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<QList<Row>> FinanceStore::periodExpenses(QString branchId, QString end, QString start)
{
    auto reading = m_database.run([branchId, end, start](Connection& connection) {
        // Any sync state, including rows the server already has.
        return expensesOfPeriod(connection, branchId, end, start, SyncFilter::Any);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<QList<Row>> FinanceStore::unsyncedPeriodExpenses(QString branchId, QString end, QString start)
{
    auto reading = m_database.run([branchId, end, start](Connection& connection) {
        // Only rows not yet marked synced, which the server may not know.
        return expensesOfPeriod(connection, branchId, end, start, SyncFilter::Unsynced);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<QList<Row>> FinanceStore::periodBudgets(QString branchId, QString endDay, QString startDay)
{
    auto reading = m_database.run([branchId, endDay, startDay](Connection& connection) {
        // Budgets in any sync state whose period meets the days.
        return budgetsOfPeriod(connection, branchId, endDay, startDay, SyncFilter::Any);
    });
    co_return co_await std::move(reading);
}

QCoro::Task<QList<Row>> FinanceStore::unsyncedPeriodBudgets(QString branchId, QString endDay, QString startDay)
{
    auto reading = m_database.run([branchId, endDay, startDay](Connection& connection) {
        // Same overlap test, limited to budgets not yet marked synced.
        return budgetsOfPeriod(connection, branchId, endDay, startDay, SyncFilter::Unsynced);
    });
    co_return co_await std::move(reading);
}

}  // namespace tessaly
