/*
 * Reads every sale's lines straight off a statement, in the order of the sale ids, and sums them
 * per sale without making rows. ProductNamesByBytes maps the UTF-8 bytes of a product id to an
 * index into a list of UTF-8 names, so each line keeps only an index and its left quantity.
 * Products missing from the labels get a negative index into the step's unknownProducts.
 * SaleLinesStep::columns later joins a sale's names and quantities through ItemColumnsJoin, which
 * refers to these names, so they must outlive that call.
 */
#include "data/database/sale_lines_scan.h"

#include "data/database/sqlite/statement.h"

#include <QByteArrayView>

#include <string>
#include <string_view>
#include <unordered_map>

namespace tessaly {

class ProductNamesByBytes {
public:
    explicit ProductNamesByBytes(const ProductLabels& labels)
    {
        m_places.reserve(std::size_t(labels.size()));
        m_names.reserve(labels.size());
        for (auto it = labels.cbegin(); it != labels.cend(); ++it) {
            // Each label's key maps to the index its name takes in m_names.
            m_places.emplace(it.key().toStdString(), qint32(m_names.size()));
            m_names.append(it->first.toUtf8());
        }
    }

    // The place of the product's name; nothing when the product is gone.
    std::optional<qint32> placeOf(QByteArrayView productId) const
    {
        const auto found = m_places.find(std::string_view(productId.data(), std::size_t(productId.size())));
        return found != m_places.end() ? std::optional(found->second) : std::nullopt;
    }
    // In UTF-8, as the item columns hold it.
    const QByteArray& name(qint32 place) const { return m_names.at(place); }

private:
    // is_transparent together with std::equal_to<> lets find take a string_view, so a look-up
    // makes no std::string of the id.
    struct BytesHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>()(bytes); }
    };
    std::unordered_map<std::string, qint32, BytesHash, std::equal_to<>> m_places;
    QByteArrayList m_names;
};

std::shared_ptr<const ProductNamesByBytes> productNamesByBytes(const ProductLabels& labels)
{
    return std::make_shared<const ProductNamesByBytes>(labels);
}

SaleItemColumns SaleLinesStep::columns(const Sale& sale, bool voided, const ProductNamesByBytes& names) const
{
    ItemColumnsJoin join;
    join.reserve(sale.endLine - sale.firstLine);
    for (qsizetype i = sale.firstLine; i < sale.endLine; ++i) {
        const Line& line = lines[std::size_t(i)];
        // A negative index counts back from -1: -1 is unknownProducts[0] and -2 is
        // unknownProducts[1].
        join.add(line.name >= 0 ? names.name(line.name) : unknownProducts.at(-1 - line.name), line.left);
    }
    return join.columns(voided);
}

SaleLinesStep sumEverySalesLines(Connection& connection, const std::optional<QString>& afterSaleId, qsizetype count,
                                 const ProductNamesByBytes& names)
{
    Statement statement(
        connection, QStringLiteral("SELECT i.sale_id, i.product_id, i.quantity, i.returned_quantity FROM sale_items i "
                                   "WHERE %1 ORDER BY i.sale_id, i.id")
                        .arg(afterSaleId ? QStringLiteral("i.sale_id > ?") : QStringLiteral("1")));
    if (afterSaleId)
        statement.bind(1, *afterSaleId);
    SaleLinesStep step;
    step.lines.reserve(std::size_t(count) + 64);
    std::string saleId;
    while (statement.step()) {
        const QByteArrayView lineSaleId = statement.blobView(0);
        // A row starts a new sale when it is the first row or when its sale id bytes differ from
        // the previous row's.
        if (step.sales.isEmpty() || std::string_view(lineSaleId.data(), std::size_t(lineSaleId.size())) != saleId) {
            if (qsizetype(step.lines.size()) >= count)
                break;
            // saleId keeps its own copy of the id's bytes, which the following rows are compared
            // against.
            saleId.assign(lineSaleId.data(), std::size_t(lineSaleId.size()));
            if (!step.sales.isEmpty())
                step.sales.last().endLine = qsizetype(step.lines.size());
            // endLine stays 0 until the next sale starts or the loop ends.
            step.sales.append({QString::fromUtf8(lineSaleId), {}, qsizetype(step.lines.size()), 0});
        }
        const double sold = statement.real(2);
        const double returned = statement.real(3);
        step.sales.last().totals.add(sold, returned);
        const QByteArrayView productId = statement.blobView(1);
        qint32 name = 0;
        if (const std::optional<qint32> place = names.placeOf(productId)) {
            name = *place;
        } else {
            // The id of an unknown product is added once per line, and the line's index becomes
            // minus the list's new size, so the first unknown product gets -1.
            step.unknownProducts.append(productId.toByteArray());
            name = qint32(-step.unknownProducts.size());
        }
        step.lines.push_back({name, sold - returned});
    }
    // The loop ends without a following sale to close the last one, so its end is set here.
    if (!step.sales.isEmpty())
        step.sales.last().endLine = qsizetype(step.lines.size());
    return step;
}

}  // namespace tessaly
