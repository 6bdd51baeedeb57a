/*
 * Turns one sale's lines into the totals and the two item columns that the history keeps for the
 * sale. saleLineTotals passes each line's sold and returned quantities to SaleLineTotals::add.
 * saleLineColumns gathers each line's name and left quantity in an ItemColumnsJoin, which builds
 * the joined name and quantity texts and shows every quantity as if nothing were left when the
 * sale is voided. summariseSaleLines combines the two.
 */
#include "data/database/sale_line_summary.h"

#include "core/row_json.h"
#include "core/text_format.h"
#include "domain/json_reading.h"
#include "domain/sale_history_rules.h"

#include <QByteArrayList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

const QString kLineProductId = QStringLiteral("product_id");
const QString kLineQuantity = QStringLiteral("quantity");
const QString kLineReturned = QStringLiteral("returned_quantity");

// One part is kept as it is; more are joined into a text of their exact length.
template <typename Part>
QByteArray joinedParts(const QList<Part>& parts, const QByteArray& (*textOf)(const Part&))
{
    // A single part is returned as it is, so a one-line sale's text shares the data of the
    // product's name or of a made quantity text instead of building a new array.
    if (parts.size() == 1)
        return textOf(parts.first());
    const QByteArrayView separator("; ");
    // The length is counted before joining so that the text is allocated once. For example, the
    // parts "ab" and "cde" give 2 + 2 + 3 = 7 bytes.
    qsizetype length = separator.size() * (parts.size() - 1);
    for (const Part& part : parts)
        length += textOf(part).size();
    QByteArray joined;
    joined.reserve(length);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            joined += separator;
        joined += textOf(parts.at(i));
    }
    return joined;
}

// What is left of a line as the quantity column shows it. The texts of whole numbers below this many are made once.
constexpr int kMadeQuantityTexts = 1000;
QByteArray leftQuantityText(double left)
{
    static const QByteArrayList wholeNumbers = [] {
        QByteArrayList texts;
        for (int number = 0; number < kMadeQuantityTexts; ++number)
            texts.append(shortestDecimal(number).toUtf8());
        return texts;
    }();
    // A negative leftover (more returned than sold) is shown as 0. Whole numbers from 0 to 999 use
    // a text that was made once and is shared. Other values, such as 2.5 or 1000, are formatted on
    // each call.
    const double shown = std::max(0.0, left);
    const double whole = std::floor(shown);
    return whole == shown && whole < kMadeQuantityTexts ? wholeNumbers.at(qsizetype(whole))
                                                        : shortestDecimal(shown).toUtf8();
}

}  // namespace

void SaleLineTotals::add(double soldQuantity, double returnedQuantity)
{
    ++lines;
    sold += soldQuantity;
    returned += returnedQuantity;
    // Each line is clamped at 0 before it is added. For a line sold 3 and returned 5, remaining
    // gains 0, while sold gains 3 and returned gains 5.
    remaining += std::max(0.0, soldQuantity - returnedQuantity);
    // Once any line sets one of these flags, it stays set for the rest of the sale.
    returnable = returnable || soldQuantity - returnedQuantity > kSaleQuantityTolerance;
    anyReturned = anyReturned || returnedQuantity > kSaleQuantityTolerance;
}

void ItemColumnsJoin::reserve(qsizetype lines)
{
    m_names.reserve(lines);
    m_left.reserve(lines);
}

void ItemColumnsJoin::add(const QByteArray& name, double left)
{
    // Only the name's address is stored, so the caller's byte array must stay alive and in place
    // until columns is called.
    m_names.append(&name);
    m_left.append(left);
}

SaleItemColumns ItemColumnsJoin::columns(bool voided) const
{
    QByteArrayList quantities;
    quantities.reserve(m_left.size());
    for (double left : m_left)
        quantities.append(leftQuantityText(voided ? 0.0 : left));
    const auto nameOf = [](const QByteArray* const& name) -> const QByteArray& { return *name; };
    const auto itself = [](const QByteArray& text) -> const QByteArray& { return text; };
    return {joinedParts<const QByteArray*>(m_names, nameOf), joinedParts<QByteArray>(quantities, itself)};
}

SaleLineTotals saleLineTotals(const QList<Row>& lines)
{
    // When returned_quantity is null, the line's returned quantity is read from returnedQuantity
    // instead.
    static const QString returnedCamel = QStringLiteral("returnedQuantity");
    SaleLineTotals totals;
    for (const Row& line : lines) {
        totals.add(realReading(sqlValueJson(line.value(kLineQuantity))),
                   realReading(sqlValueJson(line.value(line.isNull(kLineReturned) ? returnedCamel : kLineReturned))));
    }
    return totals;
}

SaleItemColumns saleLineColumns(const QList<Row>& lines, bool voided)
{
    QByteArrayList names;
    names.reserve(lines.size());
    for (const Row& line : lines)
        names.append(line.optionalText(QStringLiteral("name")).value_or(line.text(kLineProductId)).toUtf8());
    ItemColumnsJoin join;
    join.reserve(lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Row& line = lines.at(i);
        // Quantity minus returned quantity, with a null returned quantity counting as 0. The
        // result may be negative, and leftQuantityText then shows it as 0.
        join.add(names.at(i), line.real(kLineQuantity) - line.optionalReal(kLineReturned).value_or(0));
    }
    return join.columns(voided);
}

bool isVoidedSale(const Row& sale)
{
    return sale.optionalText(QStringLiteral("status")) == QStringLiteral("VOIDED");
}

SaleLinesSummary summariseSaleLines(const Row& sale, const QList<Row>& lines)
{
    // A sale without lines gets the default summary: zero totals and a dash in each column.
    if (lines.isEmpty())
        return {};
    return {saleLineTotals(lines), saleLineColumns(lines, isVoidedSale(sale))};
}

}  // namespace tessaly
