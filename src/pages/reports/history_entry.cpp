/*
 * Reads the fields and rules of one transaction-history row from either of two forms: a local sale
 * (a database row plus the totals of its lines) or a central JSON row. Each accessor branches on
 * which pointer the entry holds. Local reads find their column through positionOf, which maps each
 * HistoryKey to a column index by name and caches that map per thread for the current column list.
 * The rule methods hand central rows to the JSON rules and rebuild the same answers for local rows
 * from the status, the refund and the line totals. Amount parsing and day extraction live here
 * too.
 */
#include "pages/reports/history_entry.h"

#include "core/row_json.h"
#include "core/text_format.h"
#include "core/timestamp.h"
#include "data/database/sale_line_summary.h"
#include "domain/json_reading.h"
#include "domain/sale_history_rules.h"

#include <QDateTime>

#include <nlohmann/json.hpp>

#include <array>
#include <cmath>

namespace tessaly {

namespace {

constexpr int kKeyCount = int(HistoryKey::Count);

// One name per HistoryKey, in the enum's order, because nameOf and positionOf index this array by
// the key's value.
constexpr std::array<const char*, kKeyCount> kKeyNames{"id",
                                                       "document_number",
                                                       "occurred_at",
                                                       "branch_id",
                                                       "cashier_id",
                                                       "payment_method",
                                                       "payment_detail",
                                                       "status",
                                                       "sync_status",
                                                       "item_names",
                                                       "item_detail",
                                                       "item_quantity",
                                                       "discount",
                                                       "total",
                                                       "paid",
                                                       "change_amount",
                                                       "refund_amount",
                                                       "promotion_id",
                                                       "promotion_name",
                                                       "promotion_discount",
                                                       "voucher_code",
                                                       "voucher_discount",
                                                       "remote_only",
                                                       "void_pending",
                                                       "cashier_name"};

// The key must be below HistoryKey::Count; Count itself would index past the array.
const char* nameOf(HistoryKey key)
{
    return kKeyNames[std::size_t(key)];
}

// The index of each key among a result's columns (-1 when absent). The rows of one result share their column
// list, so the search runs once per result and thread.
struct ColumnPositions {
    QStringList columns;
    std::array<int, kKeyCount> index{};
};

// The cache is rebuilt only when the row's column list has a different data pointer or size. Rows
// of one result share one implicitly shared list, so every row after the first skips the search.
// Because the cache keeps its own copy of the list, that buffer stays alive, and a later list
// cannot reuse its address. Example: columns {"id","total"} give index[Id] 0, index[Total] 1 and
// -1 for every other key.
int positionOf(const Row& row, HistoryKey key)
{
    // Starts with every key absent, so an empty column list that matches the empty cache still
    // reads as all missing.
    thread_local ColumnPositions cache{QStringList(), [] {
                                           std::array<int, kKeyCount> none{};
                                           none.fill(-1);
                                           return none;
                                       }()};
    if (row.columns().constData() != cache.columns.constData() || row.columns().size() != cache.columns.size()) {
        cache.columns = row.columns();
        for (int k = 0; k < kKeyCount; ++k)
            cache.index[std::size_t(k)] = int(cache.columns.indexOf(QLatin1String(kKeyNames[std::size_t(k)])));
    }
    return cache.index[std::size_t(key)];
}

// A key with no column reads as an SQL null, the same as a null cell.
SqlValue localValue(const Row& row, HistoryKey key)
{
    const int position = positionOf(row, key);
    return position < 0 ? SqlValue(nullptr) : row.valueAt(position);
}

}  // namespace

Json HistoryEntry::value(HistoryKey key) const
{
    if (m_local)
        return sqlValueJson(localValue(m_local->sale, key));
    return jsonMember(*m_central, nameOf(key));
}

// A text cell is moved out as it stands; any other cell goes through its JSON form so that numbers
// print as in central rows.
QString HistoryEntry::text(HistoryKey key) const
{
    if (m_local) {
        SqlValue cell = localValue(m_local->sale, key);
        if (auto* text = std::get_if<QString>(&cell))
            return std::move(*text);
        return jsonTextOrEmpty(sqlValueJson(cell));
    }
    return jsonTextOrEmpty(jsonMember(*m_central, nameOf(key)));
}

// Always false for a local row, since a database row holds no JSON true.
bool HistoryEntry::isTrue(HistoryKey key) const
{
    return m_central && jsonMember(*m_central, nameOf(key)) == true;
}

qint64 HistoryEntry::amount(HistoryKey key) const
{
    return serverReportInt(value(key));
}

// Only the exact text "VOIDED" counts; a null or numeric status is not voided.
bool HistoryEntry::isVoided() const
{
    if (m_local) {
        const SqlValue cell = localValue(m_local->sale, HistoryKey::Status);
        const auto* status = std::get_if<QString>(&cell);
        return status && *status == QLatin1String("VOIDED");
    }
    return jsonMember(*m_central, "status") == "VOIDED";
}

// A local row applies the rule itself: voided is 0, otherwise total minus refund, never above
// total and never below 0. Example: total 50000 with refund 20000 gives 30000; refund 70000 gives
// 0; refund -5000 gives 50000, not 55000.
qint64 HistoryEntry::netTotal() const
{
    if (m_central)
        return saleNetTotal(*m_central);
    if (isVoided())
        return 0;
    const qint64 total = wholeNumberReading(value(HistoryKey::Total));
    const qint64 refund = wholeNumberReading(value(HistoryKey::RefundAmount));
    return std::max<qint64>(std::min(total - refund, total), 0);
}

double HistoryEntry::netItemQuantity() const
{
    if (m_central)
        return saleNetItemQuantity(*m_central);
    if (isVoided())
        return 0;
    const SaleLineTotals& lines = m_local->lineTotals;
    // Line totals win whenever the sale has lines. Otherwise the first non-null of the quantity
    // columns below is used. Example: net_item_quantity null and item_quantity 3 give 3.
    if (lines.lines > 0)
        return lines.remaining;
    for (const char* column : {"net_item_quantity", "item_quantity", "item_count", "quantity"}) {
        const SqlValue cell = m_local->sale.value(QLatin1String(column));
        if (!std::holds_alternative<std::nullptr_t>(cell))
            return realReading(sqlValueJson(cell));
    }
    return 0;
}

double HistoryEntry::returnedQuantity() const
{
    if (m_central)
        return saleReturnedQuantity(*m_central);
    return m_local->lineTotals.returned;
}

QString HistoryEntry::statusText(bool english) const
{
    if (m_central)
        return saleHistoryStatus(*m_central, english);
    if (isVoided())
        return english ? QStringLiteral("Voided") : QStringLiteral("Dibatalkan");
    const SaleLineTotals& lines = m_local->lineTotals;
    // Returns within kSaleQuantityTolerance of the sold quantity count as full. A sale with
    // returns but no sold quantity counts as partial.
    if (lines.returned > 0) {
        if (lines.sold > 0 && lines.returned >= lines.sold - kSaleQuantityTolerance)
            return english ? QStringLiteral("Fully returned") : QStringLiteral("Retur penuh");
        return english ? QStringLiteral("Partially returned") : QStringLiteral("Retur sebagian");
    }
    return english ? QStringLiteral("Completed") : QStringLiteral("Selesai");
}

bool HistoryEntry::canBeVoided() const
{
    if (m_central)
        return saleCanBeVoided(*m_central);
    // Any refund amount or any returned line blocks a void, even when the status is not voided.
    if (isVoided() || realReading(value(HistoryKey::RefundAmount)) > 0)
        return false;
    return !m_local->lineTotals.anyReturned;
}

bool HistoryEntry::hasReturnableItems() const
{
    if (m_central)
        return saleHasReturnableItems(*m_central);
    if (isVoided())
        return false;
    const SaleLineTotals& lines = m_local->lineTotals;
    // A local sale with no lines is treated as returnable.
    return lines.lines == 0 || lines.returnable;
}

std::optional<QDate> HistoryEntry::localDay() const
{
    return localDayOfStamp(text(HistoryKey::OccurredAt));
}

Json HistoryEntry::toJson() const
{
    if (m_central)
        return *m_central;
    Json row = rowToJson(m_local->sale);
    // The window keeps no lines for a local sale, so items is always an empty array.
    row["items"] = Json::array();
    return row;
}

qint64 serverReportInt(const Json& value)
{
    // 2^53 bounds the range in which a double holds every integer exactly. Values read through
    // double are clamped to it.
    constexpr double limit = double(qint64(1) << 53);
    // Signed integers pass unchanged. Unsigned integers and floats are truncated toward zero: 12.7
    // gives 12 and -12.7 gives -12.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<qint64>();
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? qint64(std::clamp(std::trunc(number), -limit, limit)) : 0;
    }
    if (value.is_null())
        return 0;
    // Text is parsed, clamped and rounded half away from zero: "12.5" gives 13 and "-12.5" gives
    // -13. Unparsable or non-finite text gives 0.
    bool ok = false;
    const double parsed = jsonText(value).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return 0;
    return roundHalfAwayFromZero(std::clamp(parsed, -limit, limit));
}

std::optional<QDate> localDayOfStamp(const QString& stamp)
{
    // A stamp without a zone ("2024-03-01T10:00:00.000") is local time already: its day is its date once date and
    // time are valid. Reading the digits in place spares the full parse for the local ledger's own stamps.
    const auto number = [&stamp](qsizetype from, qsizetype length) {
        int value = 0;
        for (qsizetype i = from; i < from + length; ++i) {
            const char16_t c = stamp.at(i).unicode();
            if (c < u'0' || c > u'9')
                return -1;
            value = value * 10 + (c - u'0');
        }
        return value;
    };
    const auto isAt = [&stamp](qsizetype i, char16_t c) { return stamp.at(i).unicode() == c; };
    // The fast path accepts only "YYYY-MM-DD", a "T" or a blank, then "HH:MM:SS", optionally
    // followed by "." and one to nine digits. A zone suffix such as "Z" fails this layout and
    // falls through to the full parse below.
    if (stamp.size() >= 19 && isAt(4, u'-') && isAt(7, u'-') && (isAt(10, u'T') || isAt(10, u' ')) && isAt(13, u':') &&
        isAt(16, u':') &&
        (stamp.size() == 19 ||
         (stamp.size() > 20 && isAt(19, u'.') && number(20, stamp.size() - 20) >= 0 && stamp.size() - 20 <= 9))) {
        const int year = number(0, 4), month = number(5, 2), day = number(8, 2);
        const int hour = number(11, 2), minute = number(14, 2), second = number(17, 2);
        // The number lambda returns -1 on any non-digit, so a letter in a date field drops to the
        // full parse.
        if (year >= 0 && month >= 0 && day >= 0 && hour >= 0 && minute >= 0 && second >= 0) {
            const QDate date(year, month, day);
            // A well-formed but impossible stamp such as "2024-02-30 10:00:00" ends as nothing
            // here and is not retried by the full parse.
            if (date.isValid() && QTime::isValid(hour, minute, second))
                return date;
            return std::nullopt;
        }
    }
    const auto instant = tryParseIso(stamp);
    if (!instant)
        return std::nullopt;
    // Flooring instead of truncating keeps instants before the epoch on the correct second.
    const qint64 seconds = std::chrono::floor<std::chrono::seconds>(*instant).time_since_epoch().count();
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::LocalTime).date();
}

}  // namespace tessaly
