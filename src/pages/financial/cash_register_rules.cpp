/*
 * Decides, without widgets, what the cash tab offers and sends. It maps a register's status to the
 * action codes its card shows, and those codes to Indonesian labels. It turns typed rupiah into a
 * whole number and compares a counted amount with the recorded balance. It also builds a cash
 * transaction body and encodes ids for request paths. Apart from two constants (the built-in
 * reason table and the digits pattern) nothing here keeps state, so every function gives the same
 * result for the same input.
 */
#include "pages/financial/cash_register_rules.h"

#include "domain/json_reading.h"
#include "pages/financial/financial_values.h"

#include <QRegularExpression>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// One row of the built-in table. The direction is compared with the caller's, the code is what the
// server receives and the label is what the user sees.
struct BuiltInCashCategory {
    const char* direction;
    const char* code;
    const char* label;
};

// Three reasons per direction. Within a direction this order is the order defaultCashCategories
// returns and the order the treatment box lists them.
const BuiltInCashCategory kBuiltInCashCategories[] = {
    {"IN", "OWNER_CAPITAL", "Setoran modal pemilik"},
    {"IN", "BANK_WITHDRAWAL", "Tarik dana dari bank"},
    {"IN", "OTHER_INCOME", "Pendapatan lain"},
    {"OUT", "BANK_DEPOSIT", "Setor dana ke bank"},
    {"OUT", "OPERATING_EXPENSE", "Biaya baru yang belum dicatat"},
    {"OUT", "OWNER_DRAW", "Prive pemilik"},
};

// At most 18 digits: every such number fits a qint64.
const QRegularExpression kPlainWholeRupiah(QStringLiteral("^[0-9]{1,18}$"));

}  // namespace

// Scans the whole table and keeps rows whose direction matches exactly, so "in", "" or any other
// text gives an empty list.
QList<CashCategory> defaultCashCategories(const QString& direction)
{
    QList<CashCategory> categories;
    for (const BuiltInCashCategory& category : kBuiltInCashCategories) {
        if (direction == QLatin1String(category.direction))
            categories.append({QString::fromLatin1(category.code), QString::fromUtf8(category.label)});
    }
    return categories;
}

// ACTIVE gives the IN, OUT and CLOSE buttons. CLOSED gives OPEN. INACTIVE gives no buttons but
// adds REACTIVATE to the menu. Any other status, a missing one included, leaves only SETTINGS,
// which every branch puts in the menu.
CashRegisterOffer cashRegisterOffer(const Json& drawer)
{
    const QString status = jsonMemberText(drawer, "status");
    const QString settings = QStringLiteral("SETTINGS");
    if (status == QLatin1String("ACTIVE"))
        return {{QStringLiteral("IN"), QStringLiteral("OUT"), QStringLiteral("CLOSE")}, {settings}};
    if (status == QLatin1String("CLOSED")) {
        CashRegisterOffer offer{{QStringLiteral("OPEN")}, {settings}};
        // A closed register still holding money cannot be deactivated. For example, currentBalance
        // 2500 leaves the menu at SETTINGS alone, while 0 adds DEACTIVATE.
        if (numValue(jsonMember(drawer, "currentBalance")) == 0)
            offer.menu.append(QStringLiteral("DEACTIVATE"));
        return offer;
    }
    if (status == QLatin1String("INACTIVE"))
        return {{}, {settings, QStringLiteral("REACTIVATE")}};
    return {{}, {settings}};
}

QString cashStatusLabel(const QString& status)
{
    if (status == QLatin1String("ACTIVE"))
        return QStringLiteral("Terbuka");
    if (status == QLatin1String("INACTIVE"))
        return QStringLiteral("Nonaktif");
    return QStringLiteral("Tertutup");
}

// Any code not listed, SETTINGS included, falls through to the rename text.
QString cashActionText(const QString& action)
{
    if (action == QLatin1String("IN"))
        return QStringLiteral("Kas masuk");
    if (action == QLatin1String("OUT"))
        return QStringLiteral("Kas keluar");
    if (action == QLatin1String("CLOSE"))
        return QStringLiteral("Hitung & tutup kas");
    if (action == QLatin1String("OPEN"))
        return QStringLiteral("Buka kas");
    if (action == QLatin1String("DEACTIVATE"))
        return QStringLiteral("Nonaktifkan");
    if (action == QLatin1String("REACTIVATE"))
        return QStringLiteral("Aktifkan kembali");
    return QStringLiteral("Edit nama kas");
}

// Trimming first lets " 12500 " pass as 12500. The 18-digit cap keeps toLongLong within qint64, so
// a 19-digit entry gives nothing instead of a wrong value. Signs, decimals and grouping all fail
// the pattern.
std::optional<qint64> typedWholeRupiah(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!kPlainWholeRupiah.match(trimmed).hasMatch())
        return std::nullopt;
    return trimmed.toLongLong();
}

// Example: recorded 100000 and counted "95000" gives the shortage line with money(5000), and
// "100500" gives the surplus line with money(500). The smaller amount is always subtracted from
// the larger, so money receives a positive amount.
QString countedCashLine(const QString& countedText, qint64 recordedBalance)
{
    const std::optional<qint64> counted = typedWholeRupiah(countedText);
    if (!counted)
        return {};
    if (*counted == recordedBalance)
        return QStringLiteral("Uang tunai sesuai dengan saldo tercatat.");
    if (*counted < recordedBalance)
        return QStringLiteral("Uang tunai kurang ") + money(Json(recordedBalance - *counted)) + QLatin1Char('.');
    return QStringLiteral("Uang tunai lebih ") + money(Json(*counted - recordedBalance)) + QLatin1Char('.');
}

Json cashTransactionBody(const QString& id, const QString& drawerId, const QString& transactionType,
                         const QString& category, const QString& movementLabelId, qint64 amount,
                         const QString& description, const QString& createdBy)
{
    Json body = Json::object();
    body["id"] = toStdString(id);
    body["drawerId"] = toStdString(drawerId);
    body["transactionType"] = toStdString(transactionType);
    body["category"] = toStdString(category);
    // An empty label id leaves the key out entirely rather than sending an empty string.
    if (!movementLabelId.isEmpty())
        body["movementLabelId"] = toStdString(movementLabelId);
    body["amount"] = amount;
    body["description"] = toStdString(description);
    body["createdBy"] = toStdString(createdBy);
    return body;
}

// Encodes everything outside the unreserved URL characters, so a slash inside an id cannot add a
// level to the path.
QString financePathSegment(const QString& id)
{
    return QString::fromUtf8(QUrl::toPercentEncoding(id));
}

}  // namespace tessaly
