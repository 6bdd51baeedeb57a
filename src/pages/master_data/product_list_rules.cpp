/*
 * Holds the page-independent rules of the products page: how stock is classed, how the search
 * index is built once per product list and filtered per query, and how the header text, table
 * column widths and date labels are produced. buildProductIndex takes the products by value,
 * collects their search entries, the low-stock count and the categories, then moves the products
 * into the index. As a result, the positions that visibleProductPositions returns point into
 * index.products.
 */
#include "pages/master_data/product_list_rules.h"

#include "core/text_format.h"
#include "core/timestamp.h"

#include <QDateTime>
#include <QSet>

#include <algorithm>
#include <array>

namespace tessaly {

namespace {

// This is the sum of the fixed columns: 48 + 56 + 85 + 80 + 90 + 64 = 423 (pick, photo, ID, unit,
// stock and action).
constexpr int kFixedColumnsWidth = 423;
constexpr int kWideFrom = 1200;
constexpr int kWideMinimum = 1120;
constexpr int kNarrowMinimum = 900;

QString twoDigits(int value)
{
    // Pads to two digits, so 7 becomes "07".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

}  // namespace

bool isLowOnStock(const Product& product)
{
    // The second test catches a stock of 0 with a negative minimum: with a minimum of -1, 0 <= -1
    // fails but 0 <= 0 holds.
    return product.stock <= product.minStock || product.stock <= 0;
}

bool passesStockFilter(const Product& product, const QString& filter)
{
    if (filter == stockFilter::kEmpty)
        return product.stock <= 0;
    // Unlike isLowOnStock, "low" leaves out products without stock, so "low" and "empty" never
    // overlap: a stock of 0 with a minimum of 5 passes only "empty".
    if (filter == stockFilter::kLow)
        return product.stock > 0 && product.stock <= product.minStock;
    if (filter == stockFilter::kAvailable)
        return product.stock > 0;
    // The "all" filter (empty text) and any unknown value land here.
    return true;
}

ProductIndex buildProductIndex(QList<Product> products, const QString& sortCode)
{
    ProductIndex index;
    QList<ListEntry> entries;
    entries.reserve(products.size());
    QSet<QString> categories;
    // std::as_const keeps the loop from detaching the list before it is moved into the index.
    for (const Product& product : std::as_const(products)) {
        entries.append(listEntry(product.id, product.name,
                                 {product.id, product.name, product.barcode, product.category, product.unit}));
        if (isLowOnStock(product))
            ++index.lowCount;
        // A product without a category adds no entry; the set drops duplicates.
        if (!product.category.isEmpty())
            categories.insert(product.category);
    }
    index.products = std::move(products);
    index.search = presortedListIndex(std::move(entries), sortCode);
    index.categories = sortedTexts(categories);
    return index;
}

QList<qsizetype> visibleProductPositions(ProductIndex& index, const QString& query, const QString& sortCode,
                                         const QString& category, const QString& stockFilter)
{
    QList<qsizetype> positions = index.search.visible(query, sortCode);
    // With neither filter set, the search result is returned as it is, without another pass over
    // every position.
    if (category.isEmpty() && stockFilter.isEmpty())
        return positions;
    positions.removeIf([&](qsizetype position) {
        const Product& product = index.products.at(position);
        return (!category.isEmpty() && product.category != category) || !passesStockFilter(product, stockFilter);
    });
    return positions;
}

QString productCountsText(const ProductIndex& index)
{
    return QStringLiteral("%1 produk aktif · %2 stok menipis").arg(index.products.size()).arg(index.lowCount);
}

QString shownCategory(const ProductIndex& index, const QString& filter)
{
    // The binary search relies on categories being sorted. An empty filter, or one that no loaded
    // product has any more, gives the empty text.
    return std::binary_search(index.categories.cbegin(), index.categories.cend(), filter) ? filter : QString();
}

ProductTableLayout productTableLayout(int availableWidth, int rowWidth)
{
    ProductTableLayout layout;
    layout.wide = availableWidth >= kWideFrom;
    layout.width = std::max(rowWidth, layout.wide ? kWideMinimum : kNarrowMinimum);
    // Wide mode shares 11 units among barcode, name, category, cost and price (2+3+2+2+2) and
    // narrow mode shares 9 without barcode. Example: available 1300 and row width 1150 give wide
    // mode, width 1150 and unit 727/11 ≈ 66.1, so 2 units make 132 and 3 units make 198. Available
    // 1000 and row width 950 give width 950 and unit 527/9 ≈ 58.6, so 2 units make 117 and 3 units
    // make 175. Truncation can leave a few pixels unassigned.
    const double unit = double(layout.width - kFixedColumnsWidth) / (layout.wide ? 11 : 9);
    const auto units = [unit](int count) { return int(unit * count); };
    layout.columnWidths = {48, 56, 85, layout.wide ? units(2) : 0, units(3), units(2), 80, units(2), units(2), 90, 64};
    return layout;
}

QString productColumnLabel(int column)
{
    static const std::array<const char*, kProductColumnCount> labels{
        "Pilih", "Foto", "ID", "Barcode", "Produk", "Kategori", "Satuan", "Harga Modal", "Harga Jual", "Stok", "Aksi"};
    // A column outside 0 to kProductColumnCount - 1 gets the empty text.
    return column >= 0 && column < kProductColumnCount ? QString::fromLatin1(labels[std::size_t(column)]) : QString();
}

QString productStockText(const Product& product)
{
    return shortestDecimal(product.stock);
}

QString productDateLabel(const std::optional<QString>& text)
{
    const std::optional<Timestamp> instant =
        text && !text->trimmed().isEmpty() ? tryParseIso(text->trimmed()) : std::nullopt;
    if (!instant)
        return QStringLiteral("Belum tercatat");
    // The value is converted to local time and formatted by hand, so the pattern does not depend
    // on the locale: day 5, month 3, hour 9 and minute 7 give "05/03/<year> 09:07".
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(epochMillis(*instant)).toLocalTime();
    const QDate date = local.date();
    const QTime time = local.time();
    return twoDigits(date.day()) + QLatin1Char('/') + twoDigits(date.month()) + QLatin1Char('/') +
           QString::number(date.year()) + QLatin1Char(' ') + twoDigits(time.hour()) + QLatin1Char(':') +
           twoDigits(time.minute());
}

}  // namespace tessaly
