/*
 * Fills out the financial page's server lists with rows held only on this till, and works out a
 * period's figures from local sales when the server is out of reach. Card fees, expenses and
 * budgets are merged by id: idsOf collects the server's ids, and a local row is added only when
 * its id is absent. Closings are merged another way, by each local row's server_id, with the local
 * values laid over the matched server row. offlineFigures sums the sales through the shared net
 * rules, refilling one JSON object for every sale, and derives revenue, gross profit and net
 * profit from those sums.
 */
#include "pages/financial/financial_merges.h"

#include "domain/json_reading.h"
#include "domain/sale_history_rules.h"
#include "pages/financial/financial_values.h"

#include <QHash>
#include <QSet>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Reads each row's id as text into a set, so rows that share an id collapse into one entry.
// Reserving the row count first keeps the set from growing during the loop.
QSet<QString> idsOf(const QList<Json>& rows)
{
    QSet<QString> ids;
    ids.reserve(rows.size());
    for (const Json& row : rows)
        ids.insert(jsonMemberText(row, "id"));
    return ids;
}

// An absent value becomes JSON null rather than zero, so the page can tell an unknown cost from a
// cost of nothing.
Json numberOrNull(const std::optional<qint64>& value)
{
    return value ? Json(*value) : Json();
}

// Puts into `figures` only what the net rules read of the sale (null where the sale holds no number or text), so
// that a long period neither copies every column nor makes an object per sale.
void readSaleFigures(const Row& sale, Json& figures)
{
    // Every call rewrites all four keys, so the object reused across a period's sales never
    // carries a value over from the sale before. A column that holds neither text nor a number
    // becomes null.
    for (const char* column : {"status", "total", "refund_amount", "tax"}) {
        const SqlValue value = sale.value(QString::fromLatin1(column));
        // operator[] adds the key on the first sale and hands back the existing slot on later
        // ones.
        Json& figure = figures[column];
        if (const auto* text = std::get_if<QString>(&value))
            figure = toStdString(*text);
        else if (const auto* integer = std::get_if<qint64>(&value))
            figure = *integer;
        else if (const auto* real = std::get_if<double>(&value))
            figure = *real;
        else
            figure = nullptr;
    }
}

}  // namespace

QList<Json> mergedCardFees(const QList<Json>& central, const QList<Json>& local)
{
    const QSet<QString> centralIds = idsOf(central);
    QList<Json> merged = central;
    // Example: server ids a and b, with local fees a (pending), c (synced) and d (pending), give
    // a, b, d. A synced local fee is dropped even when the server list lacks it.
    for (const Json& fee : local) {
        if (jsonMemberText(fee, "sync_status") != QLatin1String("synced") &&
            !centralIds.contains(jsonMemberText(fee, "id")))
            merged.append(fee);
    }
    return merged;
}

// The camelCase key of server rows is tried before the snake_case key of local rows, so the same
// entry can be built from either list. The status is always PAID.
Json cardFeeExpenseEntry(const Json& fee)
{
    const QString acquirer = jsonMemberText(fee, "acquirer");
    return Json{{"id", jsonMember(fee, "id")},
                {"description", toStdString(QStringLiteral("MDR kartu · ") +
                                            (acquirer.isEmpty() ? QStringLiteral("Acquirer") : acquirer))},
                {"expenseDate", jsonMemberOr(fee, "occurredAt", "occurred_at")},
                {"amount", jsonMemberOr(fee, "feeAmount", "fee_amount")},
                {"status", "PAID"}};
}

QList<Json> pendingExpenseEntries(const QList<Json>& local, const QList<Json>& central)
{
    const QSet<QString> centralIds = idsOf(central);
    QList<Json> entries;
    for (const Json& expense : local) {
        if (centralIds.contains(jsonMemberText(expense, "id")))
            continue;
        // Local columns are renamed to the keys the expense list reads. The status is PENDING
        // whatever the local row says, while its sync_status is passed through.
        entries.append(Json{{"id", jsonMember(expense, "id")},
                            {"branchId", jsonMember(expense, "branch_id")},
                            {"category_name", jsonMember(expense, "category")},
                            {"description", jsonMember(expense, "note")},
                            {"expenseDate", jsonMember(expense, "occurred_at")},
                            {"amount", jsonMember(expense, "amount")},
                            {"status", "PENDING"},
                            {"sync_status", jsonMember(expense, "sync_status")}});
    }
    return entries;
}

QList<Json> pendingBudgetEntries(const QList<Json>& local, const QList<Json>& central)
{
    const QSet<QString> centralIds = idsOf(central);
    QList<Json> entries;
    for (const Json& budget : local) {
        if (centralIds.contains(jsonMemberText(budget, "id")))
            continue;
        // remaining is amount minus spent, so amount 500000 and spent 120000 give 380000.
        // control_status is SAFE on every entry, with no comparison made.
        const qint64 amount = numValue(jsonMember(budget, "amount"));
        const qint64 spent = numValue(jsonMember(budget, "spent"));
        entries.append(Json{{"id", jsonMember(budget, "id")},
                            {"branch_id", jsonMember(budget, "branch_id")},
                            {"category_name", jsonMember(budget, "category")},
                            {"period_start", jsonMember(budget, "period_start")},
                            {"period_end", jsonMember(budget, "period_end")},
                            {"amount", jsonMember(budget, "amount")},
                            {"actual", jsonMember(budget, "spent")},
                            {"remaining", amount - spent},
                            {"status", jsonMember(budget, "status")},
                            {"control_status", "SAFE"},
                            {"sync_status", jsonMember(budget, "sync_status")}});
    }
    return entries;
}

// Keeps every column of the local row and adds the list's key names beside them. An empty or
// missing status becomes PENDING.
Json localExpenseEntry(const Json& expense)
{
    Json entry = expense;
    entry["branchId"] = jsonMember(expense, "branch_id");
    entry["category_name"] = jsonMember(expense, "category");
    entry["description"] = jsonMember(expense, "note");
    entry["expenseDate"] = jsonMember(expense, "occurred_at");
    const QString status = jsonMemberText(expense, "status");
    entry["status"] = status.isEmpty() ? std::string("PENDING") : toStdString(status);
    return entry;
}

// Unlike pendingBudgetEntries, this keeps the whole row and its own status, adding only the list's
// keys and the remaining amount.
Json localBudgetEntry(const Json& budget)
{
    Json entry = budget;
    entry["category_name"] = jsonMember(budget, "category");
    entry["actual"] = jsonMember(budget, "spent");
    entry["remaining"] = numValue(jsonMember(budget, "amount")) - numValue(jsonMember(budget, "spent"));
    entry["control_status"] = "SAFE";
    return entry;
}

QList<Json> rowsOfBranch(const QList<Json>& rows, const QString& branchId, const char* key, const char* fallbackKey)
{
    QList<Json> kept;
    for (const Json& row : rows) {
        // With no fallback key only the first key is looked at. The match is exact text, so a row
        // with no branch is kept only when branchId itself is empty.
        const Json& branch = fallbackKey ? jsonMemberOr(row, key, fallbackKey) : jsonMember(row, key);
        if (jsonTextOrEmpty(branch) == branchId)
            kept.append(row);
    }
    return kept;
}

QList<Json> closingsWithLocal(const QList<Json>& server, const QList<Json>& local)
{
    // With no local closings there is nothing to lay over, and the server list comes back without
    // the index being built.
    if (local.isEmpty())
        return server;
    // Maps each non-empty server id to the place of its first row. A later row that repeats an id
    // is not indexed, so no local closing can match it.
    QHash<QString, qsizetype> serverPlaces;
    for (qsizetype place = 0; place < server.size(); ++place) {
        const QString id = jsonMemberText(server.at(place), "id");
        if (!id.isEmpty() && !serverPlaces.contains(id))
            serverPlaces.insert(id, place);
    }
    QSet<qsizetype> matched;
    QList<Json> merged;
    merged.reserve(server.size() + local.size());
    for (const Json& closing : local) {
        const QString serverId = jsonMemberText(closing, "server_id");
        // A local closing with no server_id, or with one the server does not list, gets place -1
        // and starts from an empty object.
        const qsizetype place = serverId.isEmpty() ? -1 : serverPlaces.value(serverId, -1);
        Json row = place >= 0 ? server.at(place) : Json::object();
        // A server row that is not an object is replaced, so the member writes below always act on
        // an object.
        if (!row.is_object())
            row = Json::object();
        // Local members overwrite server members of the same key, so the till's values win
        // wherever both sides hold a column.
        for (auto member = closing.begin(); member != closing.end(); ++member)
            row[member.key()] = member.value();
        const QString localId = jsonMemberText(closing, "id");
        // The document number comes from the server row, else from the local row, else from the
        // local id. Example: server row {id S1, document_number CL-7} with local {id L1, server_id
        // S1} gives a row with id L1, document number CL-7 and sync_status synced.
        QString documentNumber = place >= 0 ? jsonMemberText(server.at(place), "document_number") : QString();
        if (documentNumber.isEmpty())
            documentNumber = jsonMemberText(closing, "document_number");
        if (documentNumber.isEmpty())
            documentNumber = localId;
        row["id"] = jsonMember(closing, "id");
        row["document_number"] = toStdString(documentNumber);
        if (place >= 0) {
            row["sync_status"] = "synced";
            matched.insert(place);
        }
        merged.append(std::move(row));
    }
    // Unmatched server rows follow the local ones in their original order. A server row claimed by
    // a local closing is not repeated.
    for (qsizetype place = 0; place < server.size(); ++place) {
        if (!matched.contains(place))
            merged.append(server.at(place));
    }
    return merged;
}

OfflineFigures offlineFigures(const QList<Row>& sales, std::optional<qint64> costOfGoods, const QList<Json>& cardFees,
                              qint64 approvedExpenses, const QString& startDay)
{
    qint64 total = 0;
    qint64 tax = 0;
    // One object serves every sale and is refilled by readSaleFigures each time.
    Json read = Json::object();
    for (const Row& sale : sales) {
        readSaleFigures(sale, read);
        total += saleNetTotal(read);
        tax += saleNetTax(read);
    }
    qint64 fees = 0;
    for (const Json& fee : cardFees)
        fees += numValue(jsonMember(fee, "fee_amount"));
    const qint64 count = sales.size();
    const qint64 operating = fees + approvedExpenses;
    // Revenue leaves tax out, while the owner dashboard below shows the taxed total. Example:
    // total 1110000, tax 110000, cost 600000, fees 20000 and approved expenses 80000 give revenue
    // 1000000, gross 400000, operating 100000 and net 300000.
    const qint64 revenue = total - tax;
    // Without a cost of goods neither gross nor net profit can be worked out, and both become
    // null.
    const std::optional<qint64> gross = costOfGoods ? std::optional<qint64>(revenue - *costOfGoods) : std::nullopt;
    const std::optional<qint64> net = gross ? std::optional<qint64>(*gross - operating) : std::nullopt;

    OfflineFigures figures;
    // The whole period becomes a single tax report row dated on its first day.
    figures.taxReportRow =
        Json{{"date", toStdString(startDay)}, {"transactions", count}, {"tax", tax}, {"taxable_base", total - tax}};
    // The local books give no cash flow, so an empty daily list is sent with a flag saying so.
    figures.cashFlow = Json{{"daily", Json::array()}, {"unavailable_offline", true}};
    figures.profitLoss = Json{{"revenue", revenue},
                              {"cost_of_goods", numberOrNull(costOfGoods)},
                              {"gross_profit", numberOrNull(gross)},
                              {"operating_expenses", operating},
                              {"net_profit", numberOrNull(net)}};
    figures.ownerDashboard = Json{{"revenue", total},
                                  {"gross_profit", numberOrNull(gross)},
                                  {"transactions", count},
                                  {"merchant_card_fees", fees},
                                  {"expenses", operating}};
    return figures;
}

}  // namespace tessaly
