#pragma once

#include "core/json.h"
#include "core/row.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class LocalDatabase;

// An expense entered while the server cannot be reached.
struct OfflineExpense {
    QString id;
    QString branchId;
    // The server's category id, sent when not empty; not stored locally.
    std::optional<QString> categoryId;
    QString categoryName;
    qint64 amount = 0;
    QString description;
    // A date, "2025-05-02".
    QString expenseDate;
    // Sent as given (null when absent); not stored locally.
    std::optional<QString> receiptUrl;
    QString actorId;
};

// A budget entered while the server cannot be reached.
struct OfflineBudget {
    QString id;
    QString branchId;
    std::optional<QString> categoryId;
    QString categoryName;
    QString periodStart;
    QString periodEnd;
    qint64 amount = 0;
    qint64 warningPercent = 0;
    QString note;
    QString actorId;
};

// The terminal's side of the financial page: the chart of ledger accounts (the server's copy, or nine local
// defaults until it arrives), expenses and budgets entered offline with their uploads, the server's decisions on
// expenses, and the period figures the page uses without the server.
//
// Periods are inclusive: start is a date, end a date with "T23:59:59"; a stored time within the end's last
// second (with milliseconds or a zone) still counts.
class FinanceStore {
public:
    explicit FinanceStore(LocalDatabase& database);

    // The active accounts, every column, by code.
    QCoro::Task<QList<Row>> ledgerAccounts();
    // Stores the server's chart (replacing accounts of the same id). A non-empty list first removes the local
    // defaults. Accounts without id or code, and elements that are no object, are skipped.
    QCoro::Task<> cacheLedgerAccounts(QList<Json> accounts);
    // Adds the nine local default accounts where their ids are free, then lists the active accounts.
    QCoro::Task<QList<Row>> ensureDefaultLedgerAccounts();
    // Per active account in code order: id, code, name, account_type, debit, credit (reals) and balance, over the
    // branch's journals of the period.
    QCoro::Task<QList<Row>> localTrialBalance(QString branchId, QString end, QString start);

    // Copies the server's status (PENDING, APPROVED, REJECTED, PAID, in any letter case) and a numeric amount
    // (fraction cut off) onto the local expense of the same id and branch; other statuses change nothing.
    QCoro::Task<> cacheExpenseDecisions(QList<Json> expenses);
    // Stores the expense, at its date and the saving moment's UTC time of day, with its upload. An id that exists
    // already fails and queues nothing.
    QCoro::Task<> saveOfflineExpense(OfflineExpense expense);
    QCoro::Task<> saveOfflineBudget(OfflineBudget budget);

    // The branch's expenses of the period, every column, any status; the unsynced ones are those the server may
    // not know yet.
    QCoro::Task<QList<Row>> periodExpenses(QString branchId, QString end, QString start);
    QCoro::Task<QList<Row>> unsyncedPeriodExpenses(QString branchId, QString end, QString start);
    // The branch's budgets whose own period meets the days from startDay to endDay ("2025-05-02"), every column.
    QCoro::Task<QList<Row>> periodBudgets(QString branchId, QString endDay, QString startDay);
    QCoro::Task<QList<Row>> unsyncedPeriodBudgets(QString branchId, QString endDay, QString startDay);

    // The branch's APPROVED and PAID expenses of the period.
    QCoro::Task<qint64> localApprovedExpenseTotal(QString branchId, QString end, QString start);
    // The cost of goods of the branch's sales in the period (see periodCostOfGoods); nothing when a cost is
    // missing, 0 without sales.
    QCoro::Task<std::optional<qint64>> localFinanceCostOfGoods(QString branchId, QString end, QString start);
    // The branch's sales of the period that are not voided, every column, plus refund_amount (their returns' sum).
    QCoro::Task<QList<Row>> localFinanceSales(QString branchId, QString end, QString start);
    // The same sales with only what their net figures read: status, total, tax and refund_amount.
    QCoro::Task<QList<Row>> localFinanceSaleAmounts(QString branchId, QString end, QString start);

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
