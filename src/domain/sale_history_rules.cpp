/*
 * Derives what the sale-history views show and allow for one sale row: the item column texts, the
 * status wording, whether a void or a return is possible, and the net quantity, total, tax and
 * discount after refunds. Line quantities are read through saleLineSoldQuantity and
 * saleLineReturnedQuantity. Every sum over an `items` list goes through sumOverLines, which skips
 * entries that are not objects. Most rules check for a VOIDED status first, which makes net
 * amounts 0 and quantities "0.0". Quantities are compared with kSaleQuantityTolerance rather than
 * exactly.
 */
#include "domain/sale_history_rules.h"

#include "core/text_format.h"
#include "domain/json_reading.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessaly {

namespace {

bool isVoided(const Json& row)
{
    return jsonMember(row, "status") == "VOIDED";
}

// Clamped at 0, so a line that records more returned than sold adds nothing negative; e.g.
// quantity 2 with 3 returned gives 0.
double netLineQuantity(const Json& line)
{
    return std::max(0.0, saleLineSoldQuantity(line) - saleLineReturnedQuantity(line));
}

// Anything but an array sums to 0, and entries that are not objects are skipped, so a malformed
// `items` list adds nothing.
template <typename Fn>
double sumOverLines(const Json& lines, Fn quantity)
{
    double sum = 0;
    if (lines.is_array()) {
        for (const Json& line : lines) {
            if (line.is_object())
                sum += quantity(line);
        }
    }
    return sum;
}

// Names are joined as written, without trimming; the caller uses this only after everyLineNamed
// has held.
QString joinedNames(const Json& lines)
{
    QStringList names;
    for (const Json& line : lines)
        names << jsonTextOrEmpty(jsonMember(line, "name"));
    return names.join(QStringLiteral("; "));
}

// An empty list or a single blank name rejects the whole list, so the caller falls back to the
// cached pair or the row's `item_names`.
bool everyLineNamed(const Json& lines)
{
    return lines.is_array() && !lines.empty() && std::all_of(lines.begin(), lines.end(), [](const Json& line) {
               return !jsonTextOrEmpty(jsonMember(line, "name")).trimmed().isEmpty();
           });
}

// One entry per line in either case, so the quantity column lines up with the name column; for a
// voided sale every entry is "0.0".
QString joinedQuantities(const Json& lines, bool voided)
{
    QStringList quantities;
    for (const Json& line : lines)
        quantities << (voided ? QStringLiteral("0.0") : shortestDecimal(netLineQuantity(line)));
    return quantities.join(QStringLiteral("; "));
}

// A lone "-" is the placeholder this file itself returns for unknown items, so it does not count
// as a name.
bool isNamed(const QString& text)
{
    return !text.isEmpty() && text != QLatin1String("-");
}

// An amount that shrinks in proportion to the refunded part of the total.
qint64 netProportionalAmount(const Json& row, const char* key)
{
    if (isVoided(row))
        return 0;
    const qint64 amount = wholeNumberReading(jsonMember(row, key));
    const qint64 total = wholeNumberReading(jsonMember(row, "total"));
    const qint64 refund = wholeNumberReading(jsonMember(row, "refund_amount"));
    // With no positive total there is nothing to scale by, and a non-positive amount has nothing
    // to shrink; the amount is only floored at 0.
    if (total <= 0 || amount <= 0)
        return std::max<qint64>(amount, 0);
    // The product is taken exactly (both factors are bounded by 2^53), the division in real numbers.
    __extension__ typedef __int128 Wide;
    // E.g. tax 1100, total 11000, refund 5500: share = 1100 * 5500 / 11000 = 550, so 550 is
    // refunded and 550 remains.
    const long double share = static_cast<long double>(Wide(amount) * refund) / static_cast<long double>(total);
    // Clamping to plus or minus the amount keeps the conversion in range: a refund above the total
    // gives a result of 0, and a negative refund gives a negative part, which the final clamp caps
    // at the amount.
    const qint64 refundedPart = roundHalfAwayFromZero(double(std::clamp<long double>(share, -amount, amount)));
    return std::clamp<qint64>(amount - refundedPart, 0, amount);
}

}  // namespace

double saleLineSoldQuantity(const Json& line)
{
    return realReading(jsonMember(line, "quantity"));
}

double saleLineReturnedQuantity(const Json& line)
{
    // Either spelling of the key is accepted.
    return realReading(jsonMemberOr(line, "returned_quantity", "returnedQuantity"));
}

double saleReturnedQuantity(const Json& row)
{
    return sumOverLines(jsonMember(row, "items"), saleLineReturnedQuantity);
}

// Takes the first usable source in this order: the row's own lines when all are named, a cached
// pair with a real name text, the row's `item_names` with its net or plain item quantity, any
// cached pair, and finally "-" for both.
QStringList saleHistoryItemColumns(const Json& row, const Json& lines, const std::optional<QStringList>& cached)
{
    const bool voided = isVoided(row);
    if (everyLineNamed(lines))
        return {joinedNames(lines), joinedQuantities(lines, voided)};
    if (cached && cached->size() >= 2 && isNamed(cached->at(0)))
        return {cached->at(0), voided ? QStringLiteral("0.0") : cached->at(1)};
    const QString names = jsonTextOrEmpty(jsonMember(row, "item_names")).trimmed();
    if (isNamed(names)) {
        if (voided)
            return {names, QStringLiteral("0.0")};
        const Json& quantity = jsonMemberOr(row, "net_item_quantity", "item_quantity");
        // A missing quantity shows "-" rather than 0.
        return {names, quantity.is_null() ? QStringLiteral("-") : jsonText(quantity)};
    }
    if (cached)
        return *cached;
    return {QStringLiteral("-"), QStringLiteral("-")};
}

QString saleHistoryStatus(const Json& row, bool english)
{
    if (isVoided(row))
        return english ? QStringLiteral("Voided") : QStringLiteral("Dibatalkan");
    const QString completed = english ? QStringLiteral("Completed") : QStringLiteral("Selesai");
    const Json& lines = jsonMember(row, "items");
    // A row without an `items` array cannot show returns, so it reads as completed.
    if (!lines.is_array())
        return completed;
    const double returned = sumOverLines(lines, saleLineReturnedQuantity);
    if (returned <= 0)
        return completed;
    const double sold = sumOverLines(lines, saleLineSoldQuantity);
    // A sale counts as fully returned once the returned sum is within the tolerance of the sold
    // sum; e.g. sold 3 and returned 2.9999995 is full. With no sold quantity it stays partial.
    if (sold > 0 && returned >= sold - kSaleQuantityTolerance)
        return english ? QStringLiteral("Fully returned") : QStringLiteral("Retur penuh");
    return english ? QStringLiteral("Partially returned") : QStringLiteral("Retur sebagian");
}

bool saleCanBeVoided(const Json& row)
{
    if (isVoided(row) || jsonMember(row, "void_pending") == true)
        return false;
    // Any refund under either key spelling blocks a void.
    if (realReading(jsonMemberOr(row, "refund_amount", "refundAmount")) > 0)
        return false;
    const Json& lines = jsonMember(row, "items");
    if (!lines.is_array())
        return true;
    return std::none_of(lines.begin(), lines.end(), [](const Json& line) {
        // A returned quantity within the tolerance of zero does not block the void.
        return line.is_object() && saleLineReturnedQuantity(line) > kSaleQuantityTolerance;
    });
}

bool saleHasReturnableItems(const Json& row)
{
    if (isVoided(row))
        return false;
    const Json& lines = jsonMember(row, "items");
    // Unknown or empty lines count as returnable.
    if (!lines.is_array() || lines.empty())
        return true;
    return std::any_of(lines.begin(), lines.end(), [](const Json& line) {
        return line.is_object() && saleLineSoldQuantity(line) - saleLineReturnedQuantity(line) > kSaleQuantityTolerance;
    });
}

double saleNetItemQuantity(const Json& row)
{
    if (isVoided(row))
        return 0;
    const Json& lines = jsonMember(row, "items");
    if (lines.is_array() && !lines.empty())
        return sumOverLines(lines, netLineQuantity);
    // Without lines, the first of these members that is not null is taken, in this order; e.g. a
    // row with only `item_count` 4 gives 4.0.
    for (const char* key : {"net_item_quantity", "item_quantity", "item_count", "quantity"}) {
        const Json& value = jsonMember(row, key);
        if (!value.is_null())
            return realReading(value);
    }
    return 0;
}

qint64 saleNetTotal(const Json& row)
{
    if (isVoided(row))
        return 0;
    const qint64 total = wholeNumberReading(jsonMember(row, "total"));
    // E.g. total 10000 with refund 2500 gives 7500; a refund above the total gives 0, and a
    // negative refund leaves the total unchanged because of the min.
    const qint64 refund = wholeNumberReading(jsonMember(row, "refund_amount"));
    // A negative total (not expected) gives 0: callers expect an amount that is not negative.
    return std::max<qint64>(std::min(total - refund, total), 0);
}

// Tax and discount shrink by the same share of the total as the refund.
qint64 saleNetTax(const Json& row)
{
    return netProportionalAmount(row, "tax");
}

qint64 saleNetDiscount(const Json& row)
{
    return netProportionalAmount(row, "discount");
}

}  // namespace tessaly
