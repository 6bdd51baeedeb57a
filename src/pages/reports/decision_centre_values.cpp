/*
 * Turns the raw figures of the decision page into display text: a label, an icon and a formatted
 * value for each scorecard key, the page and button that a recommended action leads to, severity
 * chips and colours, and the branch prefix. decisionChartValue reads chart rows as numbers. All of
 * these are free functions without mutable state. Their lookup tables are function-local statics
 * built on the first call.
 */
#include "pages/reports/decision_centre_values.h"

#include "core/text_format.h"
#include "domain/json_reading.h"

#include <QHash>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <cmath>
#include <utility>

namespace tessaly {

namespace {

// The pointers refer to string literals, so the entries never own or free memory.
struct DecisionFigure {
    const char* label;
    const char* icon;
};

// A function-local static, so the table is built once on first use; C++ makes that first
// initialisation thread-safe.
const QHash<QString, DecisionFigure>& decisionFigures()
{
    static const QHash<QString, DecisionFigure> figures{
        {QStringLiteral("transactions"), {"Transaksi", "receipt_long"}},
        {QStringLiteral("revenue"), {"Pendapatan", "payments"}},
        {QStringLiteral("average_ticket"), {"Rata-rata Transaksi", "shopping_bag"}},
        {QStringLiteral("discounts"), {"Diskon", "sell"}},
        {QStringLiteral("voids"), {"Void", "cancel"}},
        {QStringLiteral("void_rate"), {"Rasio Void", "cancel"}},
        {QStringLiteral("tracked_skus"), {"SKU Dipantau", "inventory_2"}},
        {QStringLiteral("out_of_stock"), {"Stok Habis", "remove_shopping_cart"}},
        {QStringLiteral("low_stock"), {"Stok Menipis", "warning"}},
        {QStringLiteral("inventory_cost_value"), {"Nilai Modal Stok", "account_balance_wallet"}},
        {QStringLiteral("inventory_retail_value"), {"Nilai Jual Stok", "storefront"}},
        {QStringLiteral("gross_profit"), {"Laba Kotor", "trending_up"}},
        {QStringLiteral("operating_expenses"), {"Biaya Operasional", "request_quote"}},
        {QStringLiteral("net_operating_profit"), {"Laba Operasional", "trending_up"}},
        {QStringLiteral("gross_margin"), {"Margin Kotor", "percent"}},
        {QStringLiteral("revenue_growth"), {"Pertumbuhan Pendapatan", "show_chart"}},
        {QStringLiteral("receivables"), {"Piutang", "call_received"}},
        {QStringLiteral("payables"), {"Utang", "call_made"}},
        {QStringLiteral("cash_on_hand"), {"Kas Aktif", "account_balance"}},
    };
    return figures;
}

// Only these keys are shown in rupiah. For example, transactions and tracked_skus are plain
// counts.
bool isMoneyFigure(const QString& key)
{
    static const QStringList moneyKeys{QStringLiteral("revenue"),
                                       QStringLiteral("average_ticket"),
                                       QStringLiteral("discounts"),
                                       QStringLiteral("inventory_cost_value"),
                                       QStringLiteral("inventory_retail_value"),
                                       QStringLiteral("gross_profit"),
                                       QStringLiteral("operating_expenses"),
                                       QStringLiteral("net_operating_profit"),
                                       QStringLiteral("receivables"),
                                       QStringLiteral("payables"),
                                       QStringLiteral("cash_on_hand")};
    return moneyKeys.contains(key);
}

}  // namespace

QString decisionLabel(const QString& key)
{
    const auto found = decisionFigures().constFind(key);
    if (found != decisionFigures().constEnd())
        return QString::fromUtf8(found->label);
    QString label = key;
    // A copy is taken because replace works in place. An unknown key such as "net_sales" shows as
    // "net sales".
    return label.replace(QLatin1Char('_'), QLatin1Char(' '));
}

QString decisionIcon(const QString& key)
{
    const auto found = decisionFigures().constFind(key);
    return found != decisionFigures().constEnd() ? QString::fromLatin1(found->icon) : QStringLiteral("insights");
}

QString decisionValue(const QString& key, const Json& value)
{
    const std::optional<double> number = numberReading(value);
    // A value that holds no number is shown as its own text, and null as "-".
    if (!number)
        return value.is_null() ? QStringLiteral("-") : jsonText(value);
    // The suffix check comes before the money check and the value is not scaled, so the figure
    // must already be a percentage; gross_margin 12.5 shows as "12.50%".
    if (key.endsWith(QLatin1String("_rate")) || key.endsWith(QLatin1String("_margin")) ||
        key.endsWith(QLatin1String("_growth")))
        return QString::number(*number, 'f', 2) + QLatin1Char('%');
    if (isMoneyFigure(key))
        return formatRupiah(roundHalfAwayFromZero(*number));
    // Whole numbers drop their decimals (12.0 shows as "12"); others keep two (3.5 shows as
    // "3.50").
    if (std::trunc(*number) == *number)
        return QString::number(*number, 'f', 0);
    return QString::number(*number, 'f', 2);
}

std::optional<DecisionActionTarget> decisionActionTarget(const QString& title,
                                                         const std::function<bool(int)>& canAccessPage)
{
    // Lower-casing makes the match ignore case. Because it matches substrings, any word containing
    // a keyword, such as "kasir" containing "kas", also matches.
    const QString lower = title.toLower();
    const auto has = [&lower](const char* word) { return lower.contains(QLatin1String(word)); };
    DecisionActionTarget target{7, QStringLiteral("Buka Laporan")};
    // The first test that matches wins. A title with both "stok" and "kas" leads to page 1, and
    // "transaksi" alone, without "belum", does not lead to page 0.
    if (has("transaksi") && has("belum"))
        target = {0, QStringLiteral("Buka Penjualan")};
    else if (has("stok") || has("sku"))
        target = {1, QStringLiteral("Buka Produk & Stok")};
    else if (has("piutang") || has("kewajiban") || has("kas") || has("margin"))
        target = {13, QStringLiteral("Buka Keuangan")};
    else if (has("diskon") || has("promosi"))
        target = {12, QStringLiteral("Buka Komersial")};
    // When the user may not open the chosen page, nothing is returned; the code does not fall back
    // to another page.
    if (!canAccessPage(target.page))
        return std::nullopt;
    return target;
}

QString decisionSeverityLabel(const QString& severity)
{
    static const QHash<QString, QString> labels{{QStringLiteral("CRITICAL"), QStringLiteral("Kritis")},
                                                {QStringLiteral("HIGH"), QStringLiteral("Tinggi")},
                                                {QStringLiteral("MEDIUM"), QStringLiteral("Sedang")},
                                                {QStringLiteral("LOW"), QStringLiteral("Rendah")}};
    // The lookup is exact, so "critical" in lower case gets "Info".
    return labels.value(severity, QStringLiteral("Info"));
}

QColor decisionSeverityColour(const QString& severity)
{
    if (severity == QLatin1String("CRITICAL"))
        return QColor(0xC6, 0x28, 0x28);
    if (severity == QLatin1String("HIGH"))
        return QColor(0xEF, 0x6C, 0x00);
    // MEDIUM, LOW, INFO and any unknown severity all get the same blue.
    return QColor(0x15, 0x65, 0xC0);
}

QString decisionBranchText(const QString& name)
{
    static const QString word = QStringLiteral("Cabang");
    // The word must stand alone. "cabang utama" is kept as it is, since the check ignores case,
    // while "Cabangku" becomes "Cabang Cabangku" because the next character is not a space.
    const bool named =
        name.startsWith(word, Qt::CaseInsensitive) && (name.size() == word.size() || name.at(word.size()).isSpace());
    return named ? name : word + QLatin1Char(' ') + name;
}

double decisionChartValue(const Json& row, const char* key)
{
    // Non-object rows and missing keys give 0; checking contains first keeps the const operator[]
    // from reading an absent key.
    if (!row.is_object() || !row.contains(key))
        return 0;
    const Json& value = row[key];
    if (value.is_number())
        return value.get<double>();
    bool ok = false;
    const double number = value.is_string() ? jsonText(value).trimmed().toDouble(&ok) : 0.0;
    return ok && std::isfinite(number) ? number : 0.0;
}

}  // namespace tessaly
