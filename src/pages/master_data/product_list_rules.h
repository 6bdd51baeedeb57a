#pragma once

#include "domain/master_data.h"
#include "ui/lists/list_sort.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// The stock filter of the products page: "" (all stock), "available", "low" or "empty".
namespace stockFilter {
inline const QString kAll;
inline const QString kAvailable = QStringLiteral("available");
inline const QString kLow = QStringLiteral("low");
inline const QString kEmpty = QStringLiteral("empty");
}  // namespace stockFilter

// A product is low on stock at or below its minimum; a product without stock is low too.
bool isLowOnStock(const Product& product);
// "empty": stock at most 0; "low": above 0 and low; "available": above 0; anything else keeps every product.
bool passesStockFilter(const Product& product, const QString& filter);

// What the products page works out once per reload, never per keystroke: the search entries of the products (id,
// name, barcode, category, unit) with their orders, the header's counts and the category choices.
struct ProductIndex {
    QList<Product> products;
    ListIndex search;
    qsizetype lowCount = 0;
    // The distinct non-empty categories, sorted by character codes (case-sensitive).
    QStringList categories;
};
// Made off the window's thread for large lists; sorts the entries ahead for the given order.
ProductIndex buildProductIndex(QList<Product> products, const QString& sortCode);

// The positions in index.products of the products the search, the category filter (exact, when not empty) and the
// stock filter keep, in the order of the sort code.
QList<qsizetype> visibleProductPositions(ProductIndex& index, const QString& query, const QString& sortCode,
                                         const QString& category, const QString& stockFilter);

// "<n> produk aktif · <k> stok menipis".
QString productCountsText(const ProductIndex& index);

// The category the dropdown shows: the filter while some loaded product still has it, else "" ("Semua kategori").
QString shownCategory(const ProductIndex& index, const QString& filter);

// The wide table of the products page for the width available to the product area: from 1200 pixels wide mode
// with the "Barcode" column. The table is as wide as its rows have room for (rowWidth, the area less a scroll
// bar), but at least 1120 pixels in wide mode and 900 otherwise. The fixed columns take 423 pixels; the rest is
// shared in units of a ninth (an eleventh in wide mode).
struct ProductTableLayout {
    bool wide = false;
    int width = 0;
    // One width per column of ProductColumn; the "Barcode" column is 0 outside wide mode.
    QList<int> columnWidths;
};
ProductTableLayout productTableLayout(int availableWidth, int rowWidth);

// The columns of the products table, in their order. Their headers are Indonesian in both languages.
enum ProductColumn {
    kPickColumn,
    kPhotoColumn,
    kIdColumn,
    kBarcodeColumn,
    kNameColumn,
    kCategoryColumn,
    kUnitColumn,
    kCostColumn,
    kPriceColumn,
    kStockColumn,
    kActionColumn,
    kProductColumnCount
};
QString productColumnLabel(int column);

// A product's stock as the page writes it: the plain decimal form, 12.0 and 2.5.
QString productStockText(const Product& product);

// "dd/MM/yyyy HH:mm" in local time of an ISO-8601 date and time; "Belum tercatat" for nothing, an empty text or a
// text that is no date and time.
QString productDateLabel(const std::optional<QString>& text);

}  // namespace tessaly
