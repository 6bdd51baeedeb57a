/*
 * Turns one stock movement JSON object into a stock list row. The title names the product with its
 * signed quantity and unit, and the badge follows the quantity's sign. The subtitle joins type,
 * local time, reference, actor and note, and the trailing text gives the balance after the
 * movement.
 */
#include "pages/purchasing_stock/stock_card_rows.h"

#include "core/text_format.h"
#include "core/timestamp.h"
#include "domain/json_reading.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tessaly {

namespace {

// A quantity given as a number, or as a text that reads as one; nothing for anything else.
std::optional<double> movementQuantity(const Json& value)
{
    // A string is trimmed and must parse fully as a finite number, so " 3 " gives 3, while "3 pcs"
    // gives nothing and any infinite or NaN result is rejected.
    if (value.is_number())
        return value.get<double>();
    if (value.is_string()) {
        bool ok = false;
        const double quantity = jsonText(value).trimmed().toDouble(&ok);
        if (ok && std::isfinite(quantity))
            return quantity;
    }
    return std::nullopt;
}

}  // namespace

QString stockMovementTime(const QString& occurredAt)
{
    const std::optional<Timestamp> instant = tryParseIso(occurredAt.trimmed());
    if (!instant)
        return occurredAt;
    // Keeping the first 19 characters drops whatever follows the seconds, and the T between date
    // and time becomes a space.
    return toIsoLocal(*instant).left(19).replace(QLatin1Char('T'), QLatin1Char(' '));
}

StockListRow stockCardRow(const Json& movement)
{
    StockListRow row;
    QString title = jsonMemberText(movement, "product_name");
    if (title.isEmpty())
        title = jsonMemberText(movement, "product_id");
    if (const std::optional<double> quantity = movementQuantity(jsonMember(movement, "quantity"))) {
        // Zero counts as coming in, so a zero movement gets the In badge and a plus sign.
        const bool comingIn = *quantity >= 0;
        row.badge = comingIn ? StockListRow::Badge::In : StockListRow::Badge::Out;
        title += QStringLiteral(" · ") + (comingIn ? QStringLiteral("+") : QString()) + shortestDecimal(*quantity);
        const QString unit = jsonMemberText(movement, "product_unit");
        if (!unit.isEmpty())
            title += QLatin1Char(' ') + unit;
    }
    row.title = title;

    QString subtitle = jsonMemberText(movement, "movement_type") + QStringLiteral(" · ") +
                       stockMovementTime(jsonMemberText(movement, "occurred_at")) + QStringLiteral("\nRef: ") +
                       jsonMemberText(movement, "reference_id");
    const QString actor = jsonMemberText(movement, "actor_id");
    if (!actor.isEmpty())
        subtitle += QStringLiteral(" · Pelaku: ") + actor;
    const QString note = jsonMemberText(movement, "note");
    if (!note.isEmpty())
        subtitle += QStringLiteral(" · ") + note;
    row.subtitle = subtitle;

    const Json& balance = jsonMember(movement, "balance_after");
    // A null balance adds no trailing text; any other value, number or text, is shown through
    // jsonText.
    if (!balance.is_null())
        row.trailing = QStringLiteral("Stok ") + jsonText(balance);
    return row;
}

}  // namespace tessaly
