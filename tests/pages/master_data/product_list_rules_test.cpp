/*
 * Tests the product-list rules: stock classification against the minimum, the stock filters,
 * building an index with its counts and category list, combining search, category and stock
 * filters with a sort key, the table column layout and date labels. The product helper gives every
 * product a minimum stock of 5 and category "Umum" unless told otherwise. idsAt turns the
 * positions returned by visibleProductPositions into ids through index.products, so its result
 * keeps the visible order.
 */
#include "pages/master_data/product_list_rules.h"

#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;

namespace {

// The name is "Produk " plus the id, so a name search such as "Produk A" picks out one product.
Product product(const QString& id, double stock, double minStock = 5, const QString& category = QStringLiteral("Umum"))
{
    Product made;
    made.id = id;
    made.name = QStringLiteral("Produk ") + id;
    made.stock = stock;
    made.minStock = minStock;
    made.category = category;
    return made;
}

// Positions index into index.products; an out-of-range position would make at() fail.
QStringList idsAt(const ProductIndex& index, const QList<qsizetype>& positions)
{
    QStringList ids;
    for (const qsizetype position : positions)
        ids.append(index.products.at(position).id);
    return ids;
}

}  // namespace

class ProductListRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // All rows use the default minimum of 5: stock at or below it is low, but stock at or below 0
    // moves from the low filter to the empty filter and out of available.
    void stockFilters_data()
    {
        QTest::addColumn<double>("stock");
        QTest::addColumn<bool>("low");
        QTest::addColumn<bool>("listedAsLow");
        QTest::addColumn<bool>("listedAsEmpty");
        QTest::addColumn<bool>("listedAsAvailable");
        QTest::newRow("above the minimum") << 6.0 << false << false << false << true;
        QTest::newRow("at the minimum") << 5.0 << true << true << false << true;
        QTest::newRow("just above 0") << 0.5 << true << true << false << true;
        QTest::newRow("0") << 0.0 << true << false << true << false;
        QTest::newRow("negative") << -2.0 << true << false << true << false;
    }

    void stockFilters()
    {
        QFETCH(double, stock);
        const Product item = product(QStringLiteral("P"), stock);
        QTEST(isLowOnStock(item), "low");
        QTEST(passesStockFilter(item, stockFilter::kLow), "listedAsLow");
        QTEST(passesStockFilter(item, stockFilter::kEmpty), "listedAsEmpty");
        QTEST(passesStockFilter(item, stockFilter::kAvailable), "listedAsAvailable");
        // kAll passes every row, whatever the stock.
        QVERIFY(passesStockFilter(item, stockFilter::kAll));
    }

    void countsAreWorkedOutOnceForTheWholeList()
    {
        // D has negative stock and an empty category, so it still counts toward the totals.
        ProductIndex index = buildProductIndex(
            {product("A", 10), product("B", 5), product("C", 0), product("D", -1, 5, QString())}, "name_asc");
        // Four products are counted; three are low: B at the minimum of 5, C at 0 and D at -1,
        // while A at 10 is not.
        QCOMPARE(productCountsText(index), QStringLiteral("4 produk aktif · 3 stok menipis"));
        // The counts stand whatever the search shows.
        QCOMPARE(visibleProductPositions(index, "Produk A", "name_asc", {}, {}).size(), 1);
        QCOMPARE(productCountsText(index), QStringLiteral("4 produk aktif · 3 stok menipis"));
    }

    void categoriesLeaveOutEmptyOnesAndSortByCharacterCodes()
    {
        const ProductIndex index =
            buildProductIndex({product("A", 1, 5, "minuman"), product("B", 1, 5, "Makanan"), product("C", 1, 5, ""),
                               product("D", 1, 5, "Makanan"), product("E", 1, 5, "Âlat")},
                              "name_asc");
        // The empty category is dropped and "Makanan" appears once; ordering by character code
        // puts "M" (0x4D) before "m" (0x6D) and "Â" (U+00C2) after both.
        QCOMPARE(index.categories, (QStringList{"Makanan", "minuman", "Âlat"}));
    }

    void aCategoryNoProductHoldsIsShownAsAllButStillFilters()
    {
        // An unknown category shows as empty (all), yet filtering by it still returns no rows
        // rather than every row.
        ProductIndex index = buildProductIndex({product("A", 1, 5, "Minuman")}, "name_asc");
        QCOMPARE(shownCategory(index, "Minuman"), QStringLiteral("Minuman"));
        QCOMPARE(shownCategory(index, "Rokok"), QString());
        QVERIFY(visibleProductPositions(index, {}, "name_asc", "Rokok", {}).isEmpty());
    }

    void searchCategoryAndStockCombine()
    {
        Product withBarcode = product("A", 3, 5, "Minuman");
        withBarcode.barcode = "8991234";
        Product inLiters = product("B", 9, 5, "Minuman");
        inLiters.unit = "liter";
        ProductIndex index = buildProductIndex({withBarcode, inLiters, product("C", 3, 5, "Makanan")}, "id_desc");
        // Search matches part of a barcode ("8991") and the unit ("liter").
        QCOMPARE(idsAt(index, visibleProductPositions(index, "8991", "id_desc", {}, {})), QStringList{"A"});
        QCOMPARE(idsAt(index, visibleProductPositions(index, "liter", "id_desc", {}, {})), QStringList{"B"});
        // The id_desc sort puts B before A.
        QCOMPARE(idsAt(index, visibleProductPositions(index, {}, "id_desc", "Minuman", {})), (QStringList{"B", "A"}));
        // A and C (stock 3) are below the minimum of 5; B (stock 9) is not.
        QCOMPARE(idsAt(index, visibleProductPositions(index, {}, "id_desc", {}, stockFilter::kLow)),
                 (QStringList{"C", "A"}));
        // Order follows the sort key passed here, not the one the index was built with; only A is
        // both "Minuman" and low.
        QCOMPARE(idsAt(index, visibleProductPositions(index, {}, "id_asc", "Minuman", stockFilter::kLow)),
                 QStringList{"A"});
    }

    void tableColumns_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<int>("tableWidth");
        // Below 1200 the layout is narrow; 720 still yields a table width of 900, while 1199 keeps
        // its own width.
        QTest::newRow("720") << 720 << false << 900;
        QTest::newRow("1199") << 1199 << false << 1199;
        QTest::newRow("1200") << 1200 << true << 1200;
        QTest::newRow("1600") << 1600 << true << 1600;
    }

    void tableColumns()
    {
        QFETCH(int, width);
        // The same width is passed as both area and row width.
        const ProductTableLayout layout = productTableLayout(width, width);
        QTEST(layout.wide, "wide");
        QTEST(layout.width, "tableWidth");
        const QList<int>& columns = layout.columnWidths;
        QCOMPARE(columns.size(), int(kProductColumnCount));
        // The six fixed columns total 423 in both modes.
        QCOMPARE(columns[kPickColumn] + columns[kPhotoColumn] + columns[kIdColumn] + columns[kUnitColumn] +
                     columns[kStockColumn] + columns[kActionColumn],
                 423);
        // The category column is two units, a unit being the width left after the fixed columns
        // divided by 11 wide or 9 narrow, within 1 for rounding; e.g. 1200 gives (1200 - 423) / 11
        // = 70 and 720 gives (900 - 423) / 9 = 53.
        const int unit = columns[kCategoryColumn] / 2;
        QVERIFY(qAbs(unit - (layout.width - 423) / (layout.wide ? 11 : 9)) <= 1);
        // The barcode column has width only in wide mode.
        QCOMPARE(columns[kBarcodeColumn] > 0, layout.wide);
        int sum = 0;
        for (const int column : columns)
            sum += column;
        // Columns never exceed the table width and leave less than 11 px of rounding slack.
        QVERIFY(sum <= layout.width && sum > layout.width - 11);
    }

    void theWideModeFollowsTheAreaNotTheRows()
    {
        // A scroll bar takes room from the rows, not the mode.
        const ProductTableLayout layout = productTableLayout(1200, 1186);
        // The mode comes from the 1200 area while the width comes from the 1186 rows.
        QVERIFY(layout.wide);
        QCOMPARE(layout.width, 1186);
    }

    void dateLabels_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("label");
        // Zoned UTC times are shown at +7 (02:05Z becomes 09:05); text without a zone is shown
        // unchanged; empty, blank or non-date text gets the fallback label.
        QTest::newRow("UTC to Jakarta") << "2026-03-07T02:05:00Z"
                                        << "07/03/2026 09:05";
        QTest::newRow("local without zone") << "2025-12-31T23:59:00"
                                            << "31/12/2025 23:59";
        QTest::newRow("empty") << ""
                               << "Belum tercatat";
        QTest::newRow("blank") << "   "
                               << "Belum tercatat";
        QTest::newRow("a word") << "kemarin"
                                << "Belum tercatat";
    }

    void dateLabels()
    {
        QFETCH(QString, text);
        QTEST(productDateLabel(text), "label");
    }

    // A missing date gets the same fallback label as unreadable text.
    void noDateIsNotRecorded() { QCOMPARE(productDateLabel(std::nullopt), QStringLiteral("Belum tercatat")); }
};

TESSALY_TEST(ProductListRulesTest)

#include "product_list_rules_test.moc"
