/*
 * Works out, from the server's invoice or bill rows, what the receivables and payables tabs
 * display: amounts still owed, overdue state, localized status and summary lines, party groups and
 * search matches. Two static LedgerKind values carry the keys and texts that let one set of
 * functions serve both ledgers. groupLedger produces groups holding lower-cased name, id and
 * numbers for searchLedger to match, and row indexes into the list it was given, so that list must
 * stay the one those indexes refer to. Amounts are read through numValue everywhere, and the
 * remaining amount is clamped at zero so overpaid rows never lower a total.
 */
#include "pages/financial/ledger_rules.h"

#include "domain/json_reading.h"
#include "pages/financial/financial_values.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Only the exact code "en" gives English; "EN" or "en-US" get Indonesian.
bool englishLedger(const QString& languageCode)
{
    return languageCode == QLatin1String("en");
}

// The due date of a row: the day at the start of its text, alone or followed by a time.
QDate ledgerDueDay(const Json& row)
{
    const Json& due = jsonMember(row, "dueDate");
    if (!due.is_string())
        return {};
    const QString text = fromStdString(due.get<std::string>());
    // The text must be exactly ten characters, or longer with 'T' or a space at position 10. So
    // "YYYY-MM-DDTHH:MM" passes, while a shorter text or one with any other character after the
    // day gives an invalid date.
    if (text.size() < 10 || (text.size() > 10 && text.at(10) != u'T' && text.at(10) != u' '))
        return {};
    return QDate::fromString(text.left(10), Qt::ISODate);
}

}  // namespace

const LedgerKind& receivablesLedger()
{
    // A function-local static, built once on first call. The returned reference stays valid for
    // the rest of the program.
    static const LedgerKind kind{.receivable = true,
                                 .ledgerKey = QStringLiteral("receivables-by-customer"),
                                 .partyKey = QStringLiteral("customerId"),
                                 .partySnakeKey = QStringLiteral("customer_id"),
                                 .partyNameKey = QStringLiteral("customerName"),
                                 .title = QStringLiteral("Piutang Pelanggan"),
                                 .subtitle = QStringLiteral("Rekap saldo per pelanggan dan rincian setiap tagihan."),
                                 .icon = QStringLiteral("request_quote"),
                                 .partyCountLabel = QStringLiteral("Pelanggan"),
                                 .partyCountLabelEnglish = QStringLiteral("Customers"),
                                 .searchHint = QStringLiteral("Cari pelanggan atau nomor faktur"),
                                 .searchHintEnglish = QStringLiteral("Find a customer or invoice number"),
                                 .emptyText = QStringLiteral("Belum ada tagihan pelanggan."),
                                 .emptyTextEnglish = QStringLiteral("No customer invoices yet."),
                                 .detailReport = QStringLiteral("receivables"),
                                 .summaryReport = QStringLiteral("receivables-by-customer"),
                                 .collection = QStringLiteral("/customer-invoices")};
    return kind;
}

const LedgerKind& payablesLedger()
{
    static const LedgerKind kind{.receivable = false,
                                 .ledgerKey = QStringLiteral("payables-by-supplier"),
                                 .partyKey = QStringLiteral("supplierId"),
                                 .partySnakeKey = QStringLiteral("supplier_id"),
                                 .partyNameKey = QStringLiteral("supplierName"),
                                 .title = QStringLiteral("Utang Pemasok"),
                                 .subtitle = QStringLiteral("Rekap saldo per pemasok dan rincian setiap tagihan."),
                                 .icon = QStringLiteral("payments"),
                                 .partyCountLabel = QStringLiteral("Pemasok"),
                                 .partyCountLabelEnglish = QStringLiteral("Suppliers"),
                                 .searchHint = QStringLiteral("Cari pemasok atau nomor tagihan"),
                                 .searchHintEnglish = QStringLiteral("Find a supplier or bill number"),
                                 .emptyText = QStringLiteral("Belum ada tagihan pemasok."),
                                 .emptyTextEnglish = QStringLiteral("No supplier bills yet."),
                                 .detailReport = QStringLiteral("payables"),
                                 .summaryReport = QStringLiteral("payables-by-supplier"),
                                 .collection = QStringLiteral("/supplier-bills")};
    return kind;
}

qint64 ledgerRemaining(const Json& row)
{
    // For example, amount 500000 with paidAmount 650000 gives -150000, which is clamped to 0.
    const qint64 remaining = numValue(jsonMember(row, "amount")) - numValue(jsonMember(row, "paidAmount"));
    return remaining < 1 ? 0 : remaining;
}

bool ledgerRowOverdue(const Json& row, QDate today)
{
    // A settled row is never overdue, whatever its date.
    if (ledgerRemaining(row) < 1)
        return false;
    const QDate due = ledgerDueDay(row);
    // Strictly before today, so a bill due today is not yet overdue.
    return due.isValid() && due < today;
}

QString ledgerStatus(const QString& status, const QString& languageCode)
{
    const bool english = englishLedger(languageCode);
    // Comparison ignores case. Any other value, including "PENDING" or empty, reads as unpaid.
    const QString code = status.toUpper();
    if (code == QLatin1String("PAID"))
        return english ? QStringLiteral("Paid") : QStringLiteral("Lunas");
    if (code == QLatin1String("PARTIAL"))
        return english ? QStringLiteral("Partially paid") : QStringLiteral("Dibayar sebagian");
    if (code == QLatin1String("OVERDUE"))
        return english ? QStringLiteral("Overdue") : QStringLiteral("Lewat jatuh tempo");
    return english ? QStringLiteral("Unpaid") : QStringLiteral("Belum lunas");
}

QString ledgerNumber(const Json& row)
{
    const QString number = jsonTextOrEmpty(jsonMemberOr(row, "invoiceNumber", "billNumber"));
    // A row with neither number, or an empty one, shows "-".
    return number.isEmpty() ? QStringLiteral("-") : number;
}

QString ledgerPartyId(const Json& row, const LedgerKind& kind)
{
    // The party key is tried first, then its snake-case form. Rows with neither give the empty id.
    return jsonTextOrEmpty(
        jsonMemberOr(row, toStdString(kind.partyKey).c_str(), toStdString(kind.partySnakeKey).c_str()));
}

LedgerTotals ledgerTotals(const QList<Json>& rows)
{
    LedgerTotals totals;
    for (const Json& row : rows) {
        // billed and paid add raw values while remaining adds clamped ones. A row billed 100 and
        // paid 150 adds 100, 150 and 0, so billed minus paid can differ from remaining.
        totals.billed += numValue(jsonMember(row, "amount"));
        totals.paid += numValue(jsonMember(row, "paidAmount"));
        totals.remaining += ledgerRemaining(row);
    }
    return totals;
}

QList<LedgerGroup> groupLedger(const QList<Json>& rows, const LedgerKind& kind, const QHash<QString, QString>& names,
                               QDate today)
{
    // Converted once, outside the loop over rows.
    const std::string partyKey = toStdString(kind.partyKey);
    const std::string partySnakeKey = toStdString(kind.partySnakeKey);
    const std::string nameKey = toStdString(kind.partyNameKey);
    QList<LedgerGroup> groups;
    // Maps a party id to its index in groups. The indexes stay valid because groups is only
    // appended to inside the loop and sorted only after it.
    QHash<QString, int> groupOfParty;
    for (int i = 0; i < rows.size(); ++i) {
        const Json& row = rows.at(i);
        // All rows without a party id share one group whose partyId is empty.
        const QString party = jsonTextOrEmpty(jsonMemberOr(row, partyKey, partySnakeKey));
        auto found = groupOfParty.constFind(party);
        if (found == groupOfParty.constEnd()) {
            LedgerGroup group;
            group.partyId = party;
            // The given names win. A row's own name is read only from the first row of a party
            // that has none.
            group.name = names.value(party);
            if (group.name.isEmpty())
                group.name = jsonTextOrEmpty(jsonMember(row, nameKey));
            // Lower-cased once here, so searchLedger does not fold on every keystroke.
            group.nameFolded = group.name.toLower();
            group.idFolded = party.toLower();
            found = groupOfParty.insert(party, int(groups.size()));
            groups.append(std::move(group));
        }
        LedgerGroup& group = groups[*found];
        group.rows.append(i);
        const qint64 amount = numValue(jsonMember(row, "amount"));
        const qint64 paid = numValue(jsonMember(row, "paidAmount"));
        // The same clamp as ledgerRemaining, computed inline because amount and paid are needed
        // separately too.
        const qint64 remaining = amount - paid < 1 ? 0 : amount - paid;
        group.totals.billed += amount;
        group.totals.paid += paid;
        group.totals.remaining += remaining;
        // The same overdue rule as ledgerRowOverdue.
        if (remaining >= 1) {
            const QDate due = ledgerDueDay(row);
            if (due.isValid() && due < today)
                ++group.overdue;
        }
        // A row without a number adds "-", so a search for "-" finds every group that has such a
        // row.
        group.numbersFolded.append(ledgerNumber(row).toLower());
    }
    // stable_sort keeps first-row order among equal amounts. Groups A (0), B (300) and C (300), in
    // that order, end as B, C, A.
    std::stable_sort(groups.begin(), groups.end(), [](const LedgerGroup& a, const LedgerGroup& b) {
        return a.totals.remaining > b.totals.remaining;
    });
    return groups;
}

QList<int> searchLedger(const QList<LedgerGroup>& groups, const QString& search)
{
    const QString text = search.trimmed().toLower();
    QList<int> found;
    found.reserve(groups.size());
    for (int i = 0; i < groups.size(); ++i) {
        const LedgerGroup& group = groups.at(i);
        // A substring of the name, the id or any number is enough. A search of only spaces trims
        // to empty and shows every group.
        const bool matches = text.isEmpty() || group.nameFolded.contains(text) || group.idFolded.contains(text) ||
                             std::any_of(group.numbersFolded.cbegin(), group.numbersFolded.cend(),
                                         [&text](const QString& number) { return number.contains(text); });
        if (matches)
            found.append(i);
    }
    return found;
}

QString ledgerGroupLine(const LedgerGroup& group, const QString& languageCode)
{
    const bool english = englishLedger(languageCode);
    QString line = english ? QStringLiteral("%1 bills · Outstanding %2") : QStringLiteral("%1 tagihan · Sisa %2");
    // The count is the number of rows in the group. For example, three bills with one overdue read
    // "3 bills · Outstanding <amount> · 1 overdue".
    line = line.arg(group.rows.size()).arg(money(Json(group.totals.remaining)));
    if (group.overdue >= 1)
        line += (english ? QStringLiteral(" · %1 overdue") : QStringLiteral(" · %1 terlambat")).arg(group.overdue);
    return line;
}

QString ledgerBillLines(const Json& row, const QString& languageCode)
{
    const bool english = englishLedger(languageCode);
    // The raw dueDate text is shown as received, time part included.
    QString due = jsonTextOrEmpty(jsonMember(row, "dueDate"));
    if (due.isEmpty())
        due = QStringLiteral("-");
    const QString status = ledgerStatus(jsonTextOrEmpty(jsonMember(row, "status")), languageCode);
    const QString billed = money(jsonMember(row, "amount"));
    const QString paid = money(jsonMember(row, "paidAmount"));
    // Outstanding comes from the clamped value, not from the raw difference.
    const QString remaining = money(Json(ledgerRemaining(row)));
    if (english)
        return QStringLiteral("Due %1 · %2\nBilled %3 · Paid %4 · Outstanding %5")
            .arg(due, status, billed, paid, remaining);
    return QStringLiteral("Jatuh tempo %1 · %2\nTagihan %3 · Dibayar %4 · Sisa %5")
        .arg(due, status, billed, paid, remaining);
}

Json newLedgerBillBody(const LedgerKind& kind, const QString& branchId, const QString& partyId, const QString& number,
                       const QString& billDate, const QString& dueDate, qint64 amount, const QString& description)
{
    // A new bill always starts unpaid, with paidAmount 0 and status "PENDING". The party, number
    // and date keys are named by the ledger kind.
    Json body = Json::object();
    body["branchId"] = toStdString(branchId);
    body[kind.receivable ? "customerId" : "supplierId"] = toStdString(partyId);
    body[kind.receivable ? "invoiceNumber" : "billNumber"] = toStdString(number);
    body[kind.receivable ? "invoiceDate" : "billDate"] = toStdString(billDate);
    body["dueDate"] = toStdString(dueDate);
    body["amount"] = amount;
    body["paidAmount"] = 0;
    body["status"] = "PENDING";
    body["description"] = toStdString(description);
    return body;
}

}  // namespace tessaly
