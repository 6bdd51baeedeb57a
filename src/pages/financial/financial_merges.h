#pragma once

#include "core/json.h"
#include "core/row.h"

#include <QList>
#include <QString>

#include <optional>

// The figures hold JSON values by value, which needs the complete type.
#include <nlohmann/json.hpp>

namespace tessaly {

// How the financial page completes the server's lists with what this till holds, and the figures it works out
// from the local books when the server cannot be reached. Rows are JSON objects; local rows come as rowToJson
// makes them.

// The server's card fees, then the local fees that are not synced and whose id the server does not list.
QList<Json> mergedCardFees(const QList<Json>& central, const QList<Json>& local);
// A card fee as a paid expense "MDR kartu · <acquirer>" ("Acquirer" when the fee names none).
Json cardFeeExpenseEntry(const Json& fee);

// The local expenses (budgets) whose id the server's list does not hold, as entries of the expense (budget) list.
QList<Json> pendingExpenseEntries(const QList<Json>& local, const QList<Json>& central);
QList<Json> pendingBudgetEntries(const QList<Json>& local, const QList<Json>& central);

// A local expense or budget as the offline lists show it: the row with the keys the tabs read added.
Json localExpenseEntry(const Json& expense);
Json localBudgetEntry(const Json& budget);

// The rows whose branch (the first key present, else the second; compared as text, a missing one as the empty
// text) is the given branch.
QList<Json> rowsOfBranch(const QList<Json>& rows, const QString& branchId, const char* key, const char* fallbackKey);

// The local closings first, each over the server row it was sent as (by server_id) and named by the local id with
// the server's document number, then the server rows no local closing matched. Without local closings the
// server's list as it is.
QList<Json> closingsWithLocal(const QList<Json>& server, const QList<Json>& local);

// What the page shows of a period without the server, from the local sales (not voided, each with its
// refund_amount), their cost of goods (nothing when a sold line has no cost), the local card fees and the
// approved and paid expenses.
struct OfflineFigures {
    Json taxReportRow;
    Json cashFlow;
    Json profitLoss;
    Json ownerDashboard;
};
OfflineFigures offlineFigures(const QList<Row>& sales, std::optional<qint64> costOfGoods, const QList<Json>& cardFees,
                              qint64 approvedExpenses, const QString& startDay);

}  // namespace tessaly
