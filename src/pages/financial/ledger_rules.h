#pragma once

#include "core/json.h"

#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly {

// What the receivables and payables tabs work out from the server's invoices and bills, without widgets.

// What sets the receivables tab and the payables tab apart. Texts are Indonesian; the English ones follow.
struct LedgerKind {
    bool receivable = true;
    // The ledger's report and the key of its search text and of its open groups.
    QString ledgerKey;
    QString partyKey;
    QString partySnakeKey;
    QString partyNameKey;
    QString title;
    QString subtitle;
    QString icon;
    QString partyCountLabel;
    QString partyCountLabelEnglish;
    QString searchHint;
    QString searchHintEnglish;
    QString emptyText;
    QString emptyTextEnglish;
    // The reports of a party's "Detail" and "Rekap" buttons.
    QString detailReport;
    QString summaryReport;
    // The collection of the server's paths: "/customer-invoices" or "/supplier-bills".
    QString collection;
};

const LedgerKind& receivablesLedger();
const LedgerKind& payablesLedger();

// amount minus paidAmount (each read as numValue reads it), and 0 when that is below 1.
qint64 ledgerRemaining(const Json& row);
// Whether the row is still open (remaining at least 1) and its due date (YYYY-MM-DD, a time after it allowed) lies
// before today. A row without a readable due date is never overdue.
bool ledgerRowOverdue(const Json& row, QDate today);
// "Lunas", "Dibayar sebagian", "Lewat jatuh tempo" or "Belum lunas" by the status in upper case; English with "en".
QString ledgerStatus(const QString& status, const QString& languageCode);
// invoiceNumber, else billNumber, else "-".
QString ledgerNumber(const Json& row);
// The row's party: the party key, else its snake-case twin, else empty.
QString ledgerPartyId(const Json& row, const LedgerKind& kind);

struct LedgerTotals {
    qint64 billed = 0;
    qint64 paid = 0;
    qint64 remaining = 0;
};
LedgerTotals ledgerTotals(const QList<Json>& rows);

// The rows of one party, in list order, as indexes into the ledger's rows.
struct LedgerGroup {
    QString partyId;
    // The party list's name, else the first row's name, else empty.
    QString name;
    QList<int> rows;
    LedgerTotals totals;
    int overdue = 0;
    // The name, the id and the rows' numbers in lower case, for the search.
    QString nameFolded;
    QString idFolded;
    QStringList numbersFolded;
};

// The rows grouped by party, groups in the order of their first row, then by their remaining, largest first.
QList<LedgerGroup> groupLedger(const QList<Json>& rows, const LedgerKind& kind, const QHash<QString, QString>& names,
                               QDate today);
// The indexes of the groups that the search text (trimmed, any case) finds in a name, a party id or a number; all
// of them for an empty text.
QList<int> searchLedger(const QList<LedgerGroup>& groups, const QString& search);

// The line under a group's name: "<n> tagihan · Sisa <amount>" and " · <k> terlambat" (English with "en").
QString ledgerGroupLine(const LedgerGroup& group, const QString& languageCode);
// The two lines under a bill's number: due date and status, then billed, paid and outstanding.
QString ledgerBillLines(const Json& row, const QString& languageCode);

// The body of a new invoice or bill, keys in the order the server expects.
Json newLedgerBillBody(const LedgerKind& kind, const QString& branchId, const QString& partyId, const QString& number,
                       const QString& billDate, const QString& dueDate, qint64 amount, const QString& description);

}  // namespace tessaly
