/*
 * Tests the list rules that hold no widgets: search term matching, the four sort codes and their
 * labels, count and selection texts, the select-all cycle, bulk actions by rights, and the master
 * column tables with their widths and visibility. Each case compares plain inputs with the
 * expected strings, ids, positions or rectangles, so table rows can be added without building any
 * UI.
 */
#include "ui/lists/bulk_selection.h"
#include "ui/lists/list_pages.h"
#include "ui/lists/list_search.h"
#include "ui/lists/list_sort.h"
#include "ui/lists/master_columns.h"

#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;

namespace {

// Minimal record for sortedItems, which receives the id and name getters as lambdas.
struct Item {
    QString id;
    QString name;
};

QStringList idsOf(const QList<Item>& items)
{
    QStringList ids;
    for (const Item& item : items)
        ids.append(item.id);
    return ids;
}

QList<Item> sortedBy(const QString& code, const QList<Item>& items)
{
    return sortedItems(
        code, items, [](const Item& item) { return item.id; }, [](const Item& item) { return item.name; });
}

}  // namespace

class ListRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The query is split on any blanks into terms, and every term must occur, ignoring case,
    // somewhere in the joined fields, even inside a word or across two fields; a query with no
    // terms matches anything, while an item with no text matches no term.
    void matchesSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<bool>("matches");
        const QStringList coffee{QStringLiteral("Kopi Susu Gula Aren"), QStringLiteral("MNM-01")};
        QTest::newRow("empty query") << "" << QStringList{QStringLiteral("Teh")} << true;
        QTest::newRow("blank query") << " \t  " << QStringList{QStringLiteral("Teh")} << true;
        QTest::newRow("blanks around and between") << "  kopi   susu " << coffee << true;
        QTest::newRow("terms in any order, fields joined")
            << "kopi susu" << QStringList{QStringLiteral("Susu"), QStringLiteral("Kopi")} << true;
        QTest::newRow("every term must occur") << "kopi teh" << QStringList{QStringLiteral("Kopi Susu")} << false;
        QTest::newRow("capitals match as lower case") << "KOPI Susu" << coffee << true;
        QTest::newRow("inside a word") << "ren mnm-0" << coffee << true;
        QTest::newRow("across two fields") << "aren mnm" << coffee << true;
        QTest::newRow("no item text") << "kopi" << QStringList() << false;
    }

    void matchesSearch()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, fields);
        QFETCH(bool, matches);
        QCOMPARE(tessaly::matchesSearch(query, fields), matches);
        // The split helpers must give the same answer as the one-call form on every row.
        QCOMPARE(containsAllTerms(searchTextOf(fields), searchTerms(query)), matches);
    }

    // Ordering compares lower-cased text: "p-10" comes before "p-2" and "p-3" because the
    // character "1" sorts before "2", and among the names "7up" comes before "apel" and "jeruk"
    // because digits sort before letters.
    void sortedItems_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("expectedIds");
        QTest::newRow("id_desc: lower-cased text order, reversed") << "id_desc" << QStringList{"p-3", "P-2", "P-10"};
        QTest::newRow("id_asc") << "id_asc" << QStringList{"P-10", "P-2", "p-3"};
        QTest::newRow("name_asc: case ignored, digits first") << "name_asc" << QStringList{"p-3", "P-10", "P-2"};
        QTest::newRow("name_desc") << "name_desc" << QStringList{"P-2", "P-10", "p-3"};
    }

    void sortedItems()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, expectedIds);
        const QList<Item> items{{QStringLiteral("P-10"), QStringLiteral("apel")},
                                {QStringLiteral("P-2"), QStringLiteral("Jeruk")},
                                {QStringLiteral("p-3"), QStringLiteral("7Up")}};
        QCOMPARE(idsOf(sortedBy(code, items)), expectedIds);
        // The input list keeps its order, because sortedItems returns a sorted copy.
        QCOMPARE(idsOf(items), (QStringList{"P-10", "P-2", "p-3"}));
    }

    // visible returns positions in the entry list, not ids: with C-2, C-1 and C-3 at positions 0,
    // 1 and 2, name_asc over the Bandung matches puts "ani" before "Budi" despite its lower case,
    // which gives 1, 0.
    void anIndexFiltersInTheOrderOfTheSortCode()
    {
        ListIndex index({listEntry(QStringLiteral("C-2"), QStringLiteral("Budi"), {"Budi", "Bandung"}),
                         listEntry(QStringLiteral("C-1"), QStringLiteral("ani"), {"ani", "Bandung"}),
                         listEntry(QStringLiteral("C-3"), QStringLiteral("Citra"), {"Citra", "Medan"})});
        QCOMPARE(index.visible(QStringLiteral("BANDUNG"), QStringLiteral("name_asc")), (QList<qsizetype>{1, 0}));
        QCOMPARE(index.visible(QString(), QStringLiteral("id_desc")), (QList<qsizetype>{2, 0, 1}));
        QCOMPARE(index.visible(QStringLiteral("jakarta"), QStringLiteral("name_asc")), QList<qsizetype>());
        // name_desc gives the same order as id_desc here, because the names follow the id order.
        QCOMPARE(index.visible(QString(), QStringLiteral("name_desc")), (QList<qsizetype>{2, 0, 1}));
        QCOMPARE(index.visible(QString(), QStringLiteral("id_asc")), (QList<qsizetype>{1, 0, 2}));
    }

    // Codes are matched exactly, so upper-case and unlisted codes are refused.
    void onlyTheFourSortCodesAreKnown()
    {
        QCOMPARE(sortCodes(), (QStringList{"name_asc", "name_desc", "id_asc", "id_desc"}));
        QVERIFY(!isSortCode(QStringLiteral("price_asc")));
        QVERIFY(!isSortCode(QStringLiteral("NAME_ASC")));
        QCOMPARE(kDefaultSortCode, QStringLiteral("name_asc"));
        QCOMPARE(sortLabel(QStringLiteral("name_asc")), QStringLiteral("Nama A\u2013Z"));
        QCOMPARE(sortLabel(QStringLiteral("id_desc")), QStringLiteral("ID Z\u2013A"));
    }

    // Only the customers page uses the "n dari total" wording, and only when the search holds
    // non-blank text; in every other case just the count is shown.
    void countText_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("expected");
        QTest::newRow("customers searched") << "customers"
                                            << "bud" << 3 << "3 dari 40 pelanggan sesuai pencarian";
        QTest::newRow("customers, search cleared") << "customers"
                                                   << "" << 40 << "40 data";
        QTest::newRow("customers, blank search") << "customers"
                                                 << "   " << 40 << "40 data";
        QTest::newRow("suppliers searched") << "suppliers"
                                            << "bud" << 3 << "3 data";
    }

    void countText()
    {
        QFETCH(QString, page);
        QFETCH(QString, search);
        QFETCH(int, count);
        QFETCH(QString, expected);
        QCOMPARE(listCountText(page, count, 40, search), expected);
    }

    // Select-all is Checked when every visible id is selected, and the count text still reports
    // all five selected, not just the two shown.
    void selectionBarTextCountsTheWholeSelection()
    {
        const QSet<QString> selection{"A", "B", "C", "D", "E"};
        const QStringList visible{"A", "B"};
        QCOMPARE(selectAllState(visible, selection), Qt::Checked);
        QCOMPARE(selectionCountText(selection.size()), QStringLiteral("Pilih semua yang tampil \u00B7 5 dipilih"));
    }

    // Select-all changes only the visible ids: with some of them selected it adds the rest, with
    // all of them selected it removes them, and the hidden C-9 survives both steps; an empty
    // visible list gives Unchecked.
    void selectAllTicksPartlyThenAllThenNone()
    {
        const QStringList visible{"C-1", "C-2", "C-3"};
        const QSet<QString> selection{"C-2", "C-9"};
        QCOMPARE(selectAllState(visible, selection), Qt::PartiallyChecked);
        const QSet<QString> all = selectionAfterSelectAll(visible, selection);
        QCOMPARE(all, (QSet<QString>{"C-1", "C-2", "C-3", "C-9"}));
        QCOMPARE(selectAllState(visible, all), Qt::Checked);
        const QSet<QString> none = selectionAfterSelectAll(visible, all);
        QCOMPARE(none, QSet<QString>{"C-9"});
        QCOMPARE(selectAllState(visible, none), Qt::Unchecked);
        QCOMPARE(selectAllState({}, none), Qt::Unchecked);
    }

    // Products and suppliers enable archiving with operations rights, customers and branches with
    // user rights, users get three actions under user rights, and pos gets none.
    void bulkActionsFollowTheRights_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<bool>("manageUsers");
        QTest::addColumn<bool>("manageOperations");
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<bool>("enabled");
        const QStringList archive{"archive"};
        QTest::newRow("products, operations") << "products" << false << true << archive << true;
        QTest::newRow("products, no rights") << "products" << false << false << archive << false;
        QTest::newRow("suppliers, operations") << "suppliers" << false << true << archive << true;
        QTest::newRow("customers, operations only") << "customers" << false << true << archive << false;
        QTest::newRow("customers, users") << "customers" << true << true << archive << true;
        QTest::newRow("branches, users") << "branches" << true << false << archive << true;
        QTest::newRow("users, users") << "users" << true << true << QStringList{"deactivate", "activate", "delete"}
                                      << true;
        QTest::newRow("users, operations only")
            << "users" << false << true << QStringList{"deactivate", "activate", "delete"} << false;
        QTest::newRow("pos") << "pos" << true << true << QStringList() << true;
    }

    void bulkActionsFollowTheRights()
    {
        QFETCH(QString, page);
        QFETCH(bool, manageUsers);
        QFETCH(bool, manageOperations);
        QFETCH(QStringList, codes);
        QFETCH(bool, enabled);
        const QList<BulkAction> actions = bulkActions(page, manageUsers, manageOperations);
        QStringList actual;
        for (const BulkAction& action : actions) {
            actual.append(action.code);
            QCOMPARE(action.enabled, enabled);
        }
        QCOMPARE(actual, codes);
    }

    // Each column has a header text and a weight per page, and products has no columns.
    void columnTables()
    {
        const QList<MasterColumn> customers = masterColumns(QStringLiteral("customers"));
        QCOMPARE(customers.size(), 9);
        QCOMPARE(customers.at(7), (MasterColumn{QStringLiteral("Poin"), 1}));
        QCOMPARE(masterColumns(QStringLiteral("suppliers")).size(), 8);
        QCOMPARE(masterColumns(QStringLiteral("users")).at(2), (MasterColumn{QStringLiteral("ID"), 3}));
        QCOMPARE(masterColumns(QStringLiteral("branches")).at(5), (MasterColumn{QStringLiteral("Status"), 2}));
        QVERIFY(masterColumns(QStringLiteral("products")).isEmpty());
        QVERIFY(masterColumnAlignsRight(customers, 6));   // Utang
        QVERIFY(masterColumnAlignsRight(customers, 7));   // Poin
        QVERIFY(masterColumnAlignsRight(customers, 8));   // Aksi
        QVERIFY(!masterColumnAlignsRight(customers, 1));  // Nama
    }

    // The 400 wide row at x 48 is split by the weights 1 and 3 into 100 and 300, and each cell is
    // inset by 3 on both sides: 51 with width 94, and 151 with width 294.
    void columnCellsShareTheWidthByWeight()
    {
        const QList<MasterColumn> columns{{QStringLiteral("A"), 1}, {QStringLiteral("B"), 3}};
        const QList<QRect> cells = masterColumnCells(columns, QRect(48, 0, 400, 44));
        QCOMPARE(cells.at(0), QRect(51, 0, 94, 44));
        QCOMPARE(cells.at(1), QRect(151, 0, 294, 44));
    }

    // Columns show only when the list is at least 900 wide and the window at least 1250 wide, and
    // never on a page that has no columns.
    void columnsNeedAWideListInAWideWindow_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("listWidth");
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("shows");
        QTest::newRow("950 in 1200") << "customers" << 950 << 1200 << false;
        QTest::newRow("900 in 1250") << "customers" << 900 << 1250 << true;
        QTest::newRow("899 in 1250") << "customers" << 899 << 1250 << false;
        QTest::newRow("900 in 1249") << "users" << 900 << 1249 << false;
        QTest::newRow("a page without columns") << "products" << 1400 << 1600 << false;
    }

    void columnsNeedAWideListInAWideWindow()
    {
        QFETCH(QString, page);
        QFETCH(int, listWidth);
        QFETCH(int, windowWidth);
        QFETCH(bool, shows);
        QCOMPARE(showsMasterColumns(page, listWidth, windowWidth), shows);
    }

    // Customers and suppliers share a summary, and products still gets one although it has no
    // columns.
    void headerSummaries()
    {
        QCOMPARE(masterHeaderSummary(QStringLiteral("customers")), QStringLiteral("Nama, kontak, dan saldo"));
        QCOMPARE(masterHeaderSummary(QStringLiteral("suppliers")), QStringLiteral("Nama, kontak, dan saldo"));
        QCOMPARE(masterHeaderSummary(QStringLiteral("users")), QStringLiteral("Nama, ID, dan peran"));
        QCOMPARE(masterHeaderSummary(QStringLiteral("branches")), QStringLiteral("Nama, kode, dan alamat"));
        QCOMPARE(masterHeaderSummary(QStringLiteral("products")), QStringLiteral("Identitas dan rincian"));
    }
};

TESSALY_TEST(ListRulesTest)

#include "list_rules_test.moc"
