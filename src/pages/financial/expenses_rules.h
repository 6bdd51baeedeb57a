#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

namespace tessaly {

struct CommercialCard;

// What the expense and budget tabs decide about their rows, without widgets.

// Where the server keeps uploaded receipts; only paths below it can be saved again.
inline constexpr char kStoredReceiptPrefix[] = "/api/v1/financial/expense-receipts/";
// The largest receipt file that is uploaded: 5 MiB.
inline constexpr qint64 kMaxReceiptBytes = 5 * 1024 * 1024;

// The server's expense categories, or, when it has none, "Operasional", "Transportasi", "Persediaan" and
// "Lain-lain", each with the id "local:" and its name.
QList<Json> expenseCategoryChoices(const QList<Json>& serverCategories);

// The label of an expense's status on its card ("Menunggu konfirmasi server" while this till's copy is unsent).
QString expenseStatusLabel(const Json& expense);
// The stored receipt path: receiptUrl, else receipt_url.
QString expenseReceiptPath(const Json& expense);
// The branch of an expense: branchId, else branch_id.
QString expenseBranchId(const Json& expense);
// A pending expense the server knows, so it may be approved or rejected.
bool expenseAwaitsDecision(const Json& expense);

// The card of an expense: description, date and status, the amount, and its buttons: "receipt" (save the stored
// receipt), "decide" (approve or reject) and "paid" (mark paid), each only when it applies.
CommercialCard expenseCard(const Json& expense, const QString& languageCode);
// The card of a budget: the check or warning mark, category and status, period, amount, spent and remainder, and
// the button "decide" while it is pending, else its control status.
CommercialCard budgetCard(const Json& budget, const QString& languageCode);

// The name offered for a saved receipt: "bukti-biaya." and the path's extension.
QString receiptSuggestedName(const QString& path);

}  // namespace tessaly
