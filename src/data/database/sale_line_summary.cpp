#include "data/database/sale_line_summary.h"

#include "core/row_json.h"
#include "core/text_format.h"
#include "domain/json_reading.h"
#include "domain/sale_history_rules.h"

#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessaly {

namespace {

const QString kLineProductId = QStringLiteral("product_id");
const QString kLineQuantity = QStringLiteral("quantity");
const QString kLineReturned = QStringLiteral("returned_quantity");

// One part is kept as it is, so a one-line sale shares its product's name; more are joined into a text of their
// exact length.
QString joinedParts(const QStringList& parts)
{
    return parts.size() == 1 ? parts.first() : parts.join(QStringLiteral("; "));
}

}  // namespace

SaleLineTotals saleLineTotals(const QList<Row>& lines)
{
    static const QString returnedCamel = QStringLiteral("returnedQuantity");
    SaleLineTotals totals;
    for (const Row& line : lines) {
        const double sold = realReading(sqlValueJson(line.value(kLineQuantity)));
        const double returned =
            realReading(sqlValueJson(line.value(line.isNull(kLineReturned) ? returnedCamel : kLineReturned)));
        ++totals.lines;
        totals.sold += sold;
        totals.returned += returned;
        totals.remaining += std::max(0.0, sold - returned);
        totals.returnable = totals.returnable || sold - returned > kSaleQuantityTolerance;
        totals.anyReturned = totals.anyReturned || returned > kSaleQuantityTolerance;
    }
    return totals;
}

SaleItemColumns saleLineColumns(const QList<Row>& lines, bool voided)
{
    static const QString voidedQuantity = QStringLiteral("0.0");
    QStringList names;
    QStringList quantities;
    for (const Row& line : lines) {
        names.append(line.optionalText(QStringLiteral("name")).value_or(line.text(kLineProductId)));
        const double remaining = line.real(kLineQuantity) - line.optionalReal(kLineReturned).value_or(0);
        quantities.append(voided ? voidedQuantity : shortestDecimal(std::max(0.0, remaining)));
    }
    return {joinedParts(names), joinedParts(quantities)};
}

SaleLinesSummary summariseSaleLines(const Row& sale, const QList<Row>& lines)
{
    if (lines.isEmpty())
        return {};
    const bool voided = sale.optionalText(QStringLiteral("status")) == QStringLiteral("VOIDED");
    return {saleLineTotals(lines), saleLineColumns(lines, voided)};
}

}  // namespace tessaly
