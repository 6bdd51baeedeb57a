/*
 * Turns expense and budget JSON rows into labels, flags and CommercialCard values for the
 * financial tabs, without touching widgets. Fields are read under both camelCase and snake_case
 * names where rows may carry either. An expense's server status is combined with this till's
 * sync_status: a PENDING row whose local copy is still unsent gets its own label and no decision
 * button. Card buttons are identified by name ("receipt", "decide", "paid"), which the tab's
 * onButton handler receives.
 */
#include "pages/financial/expenses_rules.h"

#include "domain/json_reading.h"
#include "pages/commercial/commercial_cards.h"
#include "pages/financial/financial_values.h"

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Used only when the server supplies no categories.
const char* const kDefaultExpenseCategories[] = {"Operasional", "Transportasi", "Persediaan", "Lain-lain"};

const QColor kBudgetSafe{0x2E, 0x7D, 0x32};
const QColor kBudgetWarning{0xEF, 0x6C, 0x00};

// One button stands for both approve and reject; its tooltip joins the two translated labels with
// a slash.
CommercialCardButton financeDecisionButton(const QString& languageCode)
{
    return {QStringLiteral("decide"), QStringLiteral("more_vert"),
            financeLabel(QStringLiteral("Setujui"), languageCode) + QStringLiteral(" / ") +
                financeLabel(QStringLiteral("Tolak"), languageCode)};
}

}  // namespace

QList<Json> expenseCategoryChoices(const QList<Json>& serverCategories)
{
    // A non-empty server list is returned as is, so local defaults never mix with server
    // categories.
    if (!serverCategories.isEmpty())
        return serverCategories;
    QList<Json> defaults;
    for (const char* name : kDefaultExpenseCategories)
        defaults.append(Json{{"id", std::string("local:") + name}, {"name", name}});
    return defaults;
}

QString expenseStatusLabel(const Json& expense)
{
    const QString status = jsonMemberText(expense, "status");
    if (status == QLatin1String("APPROVED"))
        return QStringLiteral("Disetujui");
    if (status == QLatin1String("PAID"))
        return QStringLiteral("Dibayar");
    if (status == QLatin1String("REJECTED"))
        return QStringLiteral("Ditolak");
    // A local sync_status of "pending" means the server has not yet received the row, so it cannot
    // be waiting for approval there.
    if (status == QLatin1String("PENDING"))
        return jsonMemberText(expense, "sync_status") == QLatin1String("pending")
                   ? QStringLiteral("Menunggu konfirmasi server")
                   : QStringLiteral("Menunggu persetujuan");
    // Unknown statuses are shown as the raw text; a missing status gives an empty label.
    return status;
}

QString expenseReceiptPath(const Json& expense)
{
    return jsonTextOrEmpty(jsonMemberOr(expense, "receiptUrl", "receipt_url"));
}

QString expenseBranchId(const Json& expense)
{
    return jsonTextOrEmpty(jsonMemberOr(expense, "branchId", "branch_id"));
}

bool expenseAwaitsDecision(const Json& expense)
{
    // Matches the label above: unsent pending rows get no decision, since the server does not know
    // them yet.
    return jsonMemberText(expense, "status") == QLatin1String("PENDING") &&
           jsonMemberText(expense, "sync_status") != QLatin1String("pending");
}

CommercialCard expenseCard(const Json& expense, const QString& languageCode)
{
    CommercialCard card;
    card.icon = QStringLiteral("receipt_long");
    card.title = jsonMemberText(expense, "description");
    // Keeps only the text before the first 'T', dropping a time part; a date without 'T' is kept
    // whole.
    card.subtitle = jsonMemberText(expense, "expenseDate").section(QLatin1Char('T'), 0, 0) + QStringLiteral(" · ") +
                    expenseStatusLabel(expense);
    card.trailing = money(jsonMember(expense, "amount"));
    card.tappable = false;
    // Only server-stored receipts can be downloaded again; typed external links get no save
    // button.
    if (expenseReceiptPath(expense).startsWith(QLatin1String(kStoredReceiptPrefix)))
        card.buttons.append(CommercialCardButton{QStringLiteral("receipt"), QStringLiteral("attach_file"),
                                                 QStringLiteral("Simpan bukti biaya")});
    if (expenseAwaitsDecision(expense))
        card.buttons.append(financeDecisionButton(languageCode));
    // Mark-paid is offered only after approval; PAID and other statuses get no button.
    if (jsonMemberText(expense, "status") == QLatin1String("APPROVED"))
        card.buttons.append(
            CommercialCardButton{QStringLiteral("paid"), QStringLiteral("check"), QStringLiteral("Tandai dibayar")});
    return card;
}

CommercialCard budgetCard(const Json& budget, const QString& languageCode)
{
    const QString control = jsonMemberText(budget, "control_status");
    // Anything other than exactly "SAFE", including a missing value, gets the warning mark and
    // colours.
    const bool safe = control == QLatin1String("SAFE");
    CommercialCard card;
    card.icon = safe ? QStringLiteral("check_circle") : QStringLiteral("warning");
    card.markColour = safe ? kBudgetSafe : kBudgetWarning;
    card.title = jsonMemberText(budget, "category_name") + QStringLiteral(" · ") + jsonMemberText(budget, "status");
    card.subtitle =
        jsonMemberText(budget, "period_start") + QStringLiteral(" – ") + jsonMemberText(budget, "period_end") +
        QStringLiteral("\nPagu ") + money(jsonMember(budget, "amount")) + QStringLiteral(" · Realisasi ") +
        money(jsonMember(budget, "actual")) + QStringLiteral(" · Sisa ") + money(jsonMember(budget, "remaining"));
    card.tappable = false;
    // Pending budgets show the decision button instead of the control-status chip; decided ones
    // show the chip.
    if (jsonMemberText(budget, "status") == QLatin1String("PENDING")) {
        card.buttons.append(financeDecisionButton(languageCode));
    } else {
        card.chip = control;
        card.chipColour = safe ? QColor(0xE3, 0xF2, 0xE5) : QColor(0xFF, 0xE8, 0xCC);
    }
    return card;
}

QString receiptSuggestedName(const QString& path)
{
    // section(-1) takes the text after the last dot, so "/x/abc.pdf" gives "bukti-biaya.pdf"; a
    // path without a dot appends the whole path.
    return QStringLiteral("bukti-biaya.") + path.section(QLatin1Char('.'), -1);
}

}  // namespace tessaly
