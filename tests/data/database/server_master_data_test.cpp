/*
 * Checks how ServerMasterData mirrors the server's lists of products, customers, branches,
 * suppliers, cashiers and branch stock into the local tables. Each slot builds a
 * ServerDataFixture, edits a set of JSON lists, applies them and reads the tables back. The cases
 * pin how loose JSON values are read: number text, truncation, amount limits and active flags.
 * They also pin which rows are skipped with a warning naming the list and its 1-based row, and
 * which local rows are archived as absent. Finally they check that local edits still waiting to
 * upload survive, and that a refused or failed pull leaves every table as it was.
 */
#include "data/database/server_master_data.h"

#include "database_test_support.h"
#include "master_data_fixture.h"
#include "support/test_registry.h"

#include <QRegularExpression>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

struct ServerDataFixture : MasterDataFixture {
    ServerMasterData store{database};

    // C-LOCAL and S-LOCAL exist only locally, so a pull archives them unless archiving is held
    // back for that table.
    ServerDataFixture()
    {
        script(
            QStringLiteral("INSERT INTO customers (id, name) VALUES ('C-LOCAL', 'Lokal');"
                           "INSERT INTO suppliers (id, name) VALUES ('S-LOCAL', 'Lokal');"));
    }

    // Waits for the pull to finish and is meant for calls expected to succeed. Refusals go through
    // failureOf instead.
    void apply(const ServerMasterDataLists& lists) { awaitTask(store.applyRemoteMasterData(lists)); }

    Row product(const QString& id) { return firstRow(QStringLiteral("SELECT * FROM products WHERE id = ?"), {id}); }

    QList<Row> inventory()
    {
        // Sorted by branch and product so that whole lists compare in a stable order.
        return rows(
            QStringLiteral("SELECT branch_id, product_id, quantity FROM branch_inventory "
                           "ORDER BY branch_id, product_id"));
    }

    // One active row per table, as a snapshot to compare before and after a refused or failed pull.
    QList<Row> snapshot()
    {
        QList<Row> all;
        for (const char* table : {"products", "customers", "branches", "suppliers", "cashiers", "branch_inventory"})
            all += rows(QStringLiteral("SELECT * FROM %1 ORDER BY 1, 2").arg(QLatin1String(table)));
        return all;
    }
};

QList<Json> list(const char* jsonArray)
{
    QList<Json> rows;
    for (const Json& row : parseJson(QByteArray(jsonArray)))
        rows.append(row);
    return rows;
}

// Lists with one plain row each.
ServerMasterDataLists minimalLists()
{
    // Every list is non-empty, because an empty list over active rows is refused. The brace order
    // follows the member order of ServerMasterDataLists. The server supplies product P1 and one
    // stock row of 3 for it.
    return {
        list(R"([{"id":"BRANCH-001","name":"Pusat","active":true}])"),
        list(R"([{"id":"USR-001","name":"Admin","role":"Admin","active":true}])"),
        list(R"([{"id":"C1","name":"Budi"}])"),
        list(R"([{"branch_id":"BRANCH-001","product_id":"P1","quantity":3}])"),
        list(R"([{"id":"P1","name":"Teh","price":5000,"active":true}])"),
        list(R"([{"id":"S1","name":"Alfa"}])"),
    };
}

}  // namespace

class ServerMasterDataTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void mirrorsTheServerLists()
    {
        ServerDataFixture f;
        // The local PIN is read before the pull so the test can show that the server's 0000 does
        // not replace it.
        const QString adminPin =
            f.firstRow(QStringLiteral("SELECT pin FROM cashiers WHERE id = 'USR-001'")).text(QStringLiteral("pin"));
        ServerMasterDataLists lists;
        // 12.9 is truncated to 12 and the text "800" becomes 800. An empty category and a null
        // unit fall back to Umum and pcs. image_url lands in image_path. The product's own stock
        // member is ignored, leaving 0.0.
        lists.products =
            list(R"([)"
                 R"({"id":"SKU-001","name":"Teh","price":12.9,"barcode":"111","category":"","image_url":"cdn/t.png",)"
                 R"("cost":"800","unit":null,"min_stock":2.5,"active":true,"stock":40},)"
                 R"({"id":"SRV-2","name":"Gula","price":"5000","active":1},)"
                 R"({"id":"SRV-3","name":"Kopi","price":1}])");
        // C1 appears twice and the later row replaces the earlier one whole. Its name and points
        // win, and the phone 812 from the first row is not kept.
        lists.customers = list(R"([)"
                               R"({"id":"C1","name":"Budi","phone":812,"points":"15"},)"
                               R"({"id":"C1","name":"Budi Baru","points":20,"active":"true"},)"
                               R"({"id":"C2","name":"Citra","active":0}])");
        // An empty time_zone falls back to Asia/Jakarta. "TRUE" in capitals does not count as
        // active, so B2 ends inactive.
        lists.branches =
            list(R"([)"
                 R"({"id":"BRANCH-001","name":"Pusat","time_zone":"","active":"true"},)"
                 R"({"id":"B2","name":"Dua","time_zone":"Asia/Makassar","image_url":"cdn/b.png","active":"TRUE"}])");
        // tax_id wins over taxId unless it is empty: S1 takes 99 and S2 keeps 11.
        lists.suppliers = list(R"([)"
                               R"({"id":"S1","name":"Alfa","tax_id":"","taxId":"99"},)"
                               R"({"id":"S2","name":"Beta","tax_id":"11","taxId":"22","active":false}])");
        // An empty role falls back to Kasir. A cashier sent without a pin is stored with an empty
        // one.
        lists.cashiers = list(R"([)"
                              R"({"id":"USR-001","name":"Admin","role":"","pin":"0000","active":true},)"
                              R"({"id":"USR-9","name":"Baru","role":"Manajer","active":1}])");
        // Row 2 has a blank branch_id and is skipped. The two B2 rows for SRV-2 collapse to the
        // later 9. The text "7" reads as 7.0. The table ends with just these two rows.
        lists.inventory = list(R"([)"
                               R"({"branch_id":"BRANCH-001","product_id":"SKU-001","quantity":"7"},)"
                               R"({"branch_id":"","product_id":"SRV-2","quantity":5},)"
                               R"({"branch_id":"B2","product_id":"SRV-2","quantity":7.5},)"
                               R"({"branch_id":"B2","product_id":"SRV-2","quantity":9}])");
        // The expected warning must be registered before apply emits it. Its row number counts
        // from 1.
        QTest::ignoreMessage(QtWarningMsg, "Server inventory row 2 skipped: no usable branch_id");
        f.apply(lists);

        QCOMPARE(f.product(QStringLiteral("SKU-001")), row({{"id", "SKU-001"},
                                                            {"name", "Teh"},
                                                            {"price", 12},
                                                            {"barcode", "111"},
                                                            {"stock", 0.0},
                                                            {"category", "Umum"},
                                                            {"image_path", "cdn/t.png"},
                                                            {"cost", 800},
                                                            {"unit", "pcs"},
                                                            {"min_stock", 2.5},
                                                            {"active", 1}}));
        QCOMPARE(f.product(QStringLiteral("SRV-2")).integer("price"), 5000);
        QCOMPARE(f.product(QStringLiteral("SRV-2")).integer("active"), 1);
        // Products without an active member are stored archived.
        QCOMPARE(f.product(QStringLiteral("SRV-3")).integer("active"), 0);  // no flag: archived
        // Only SKU-001 and SRV-2 are active. Every other product in the table, listed or not, ends
        // archived.
        QCOMPARE(f.count(QStringLiteral("products"), QStringLiteral("active = 1")), 2);

        // C-LOCAL, absent from the server list, is kept but archived rather than deleted.
        QCOMPARE(f.rows(QStringLiteral("SELECT * FROM customers ORDER BY id")), QList<Row>({row({{"id", "C-LOCAL"},
                                                                                                 {"name", "Lokal"},
                                                                                                 {"phone", ""},
                                                                                                 {"email", ""},
                                                                                                 {"address", ""},
                                                                                                 {"points", 0},
                                                                                                 {"active", 0}}),
                                                                                            row({{"id", "C1"},
                                                                                                 {"name", "Budi Baru"},
                                                                                                 {"phone", ""},
                                                                                                 {"email", ""},
                                                                                                 {"address", ""},
                                                                                                 {"points", 20},
                                                                                                 {"active", 1}}),
                                                                                            row({{"id", "C2"},
                                                                                                 {"name", "Citra"},
                                                                                                 {"phone", ""},
                                                                                                 {"email", ""},
                                                                                                 {"address", ""},
                                                                                                 {"points", 0},
                                                                                                 {"active", 0}})}));
        QCOMPARE(f.rows(QStringLiteral("SELECT * FROM branches ORDER BY id")),
                 QList<Row>({row({{"id", "B2"},
                                  {"name", "Dua"},
                                  {"address", ""},
                                  {"phone", ""},
                                  {"image_url", "cdn/b.png"},
                                  {"time_zone", "Asia/Makassar"},
                                  {"active", 0}}),
                             row({{"id", "BRANCH-001"},
                                  {"name", "Pusat"},
                                  {"address", ""},
                                  {"phone", ""},
                                  {"image_url", ""},
                                  {"time_zone", "Asia/Jakarta"},
                                  {"active", 1}})}));
        QCOMPARE(f.rows(QStringLiteral("SELECT id, tax_id, active FROM suppliers ORDER BY id")),
                 QList<Row>({row({{"id", "S-LOCAL"}, {"tax_id", ""}, {"active", 0}}),
                             row({{"id", "S1"}, {"tax_id", "99"}, {"active", 1}}),
                             row({{"id", "S2"}, {"tax_id", "11"}, {"active", 0}})}));
        QCOMPARE(f.rows(QStringLiteral("SELECT * FROM cashiers ORDER BY id")),
                 QList<Row>(
                     {row({{"id", "USR-001"}, {"name", "Admin"}, {"pin", adminPin}, {"role", "Kasir"}, {"active", 1}}),
                      row({{"id", "USR-9"}, {"name", "Baru"}, {"pin", ""}, {"role", "Manajer"}, {"active", 1}})}));
        QCOMPARE(f.inventory(),
                 QList<Row>({row({{"branch_id", "B2"}, {"product_id", "SRV-2"}, {"quantity", 9.0}}),
                             row({{"branch_id", "BRANCH-001"}, {"product_id", "SKU-001"}, {"quantity", 7.0}})}));
        // Every stock row is stamped with the pull time in local form.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT DISTINCT updated_at FROM branch_inventory")).text("updated_at"),
                 f.nowLocal());
        // A pull writes no upload and no audit entry.
        QCOMPARE(f.count(QStringLiteral("sync_queue")), 0);
        QCOMPARE(f.count(QStringLiteral("audit_log")), 0);
    }

    void readsStockAsRealNumbers_data()
    {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<double>("stored");
        // Quantity and min_stock take JSON numbers or number text with a sign and surrounding
        // blanks. null reads as 0, and 1e300 is kept because these columns hold real numbers.
        QTest::newRow("number 2.5") << "2.5" << 2.5;
        QTest::newRow("number 0.75") << "0.75" << 0.75;
        QTest::newRow("number -2.5") << "-2.5" << -2.5;
        QTest::newRow("integer") << "12" << 12.0;
        QTest::newRow("text 7") << "\"7\"" << 7.0;
        QTest::newRow("text 2.5") << "\"2.5\"" << 2.5;
        QTest::newRow("text with sign and blanks") << "\" -12.25 \"" << -12.25;
        QTest::newRow("null") << "null" << 0.0;
        QTest::newRow("huge") << "1e300" << 1e300;
    }

    void readsStockAsRealNumbers()
    {
        QFETCH(QString, quantity);
        QFETCH(double, stored);
        ServerDataFixture f;
        ServerMasterDataLists lists = minimalLists();
        // The same text feeds both a stock quantity and a product's min_stock, so one row checks
        // both readers.
        lists.inventory = {
            parseJson(QStringLiteral(R"({"branch_id":"BRANCH-001","product_id":"P1","quantity":%1})").arg(quantity))};
        lists.products = {
            parseJson(QStringLiteral(R"({"id":"P1","name":"Teh","price":5000,"min_stock":%1})").arg(quantity))};
        f.apply(lists);
        QCOMPARE(f.inventory().first().real("quantity"), stored);
        QCOMPARE(f.product(QStringLiteral("P1")).real("min_stock"), stored);
    }

    void readsAmountsAsWholeNumbers_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<qint64>("stored");
        // Amounts are truncated toward zero (12.9 to 12, −2.5 to −2) and may be padded text. The
        // largest magnitude accepted is 10,000,000,000,000.
        QTest::newRow("number 12.9") << "12.9" << qint64(12);
        QTest::newRow("number -2.5") << "-2.5" << qint64(-2);
        QTest::newRow("text 5000") << "\" 5000 \"" << qint64(5000);
        QTest::newRow("the limit") << "10000000000000" << qint64(10'000'000'000'000);
        QTest::newRow("the negative limit as text") << "\"-10000000000000\"" << qint64(-10'000'000'000'000);
    }

    void readsAmountsAsWholeNumbers()
    {
        QFETCH(QString, price);
        QFETCH(qint64, stored);
        ServerDataFixture f;
        ServerMasterDataLists lists = minimalLists();
        lists.products = {parseJson(QStringLiteral(R"({"id":"P1","name":"Teh","price":%1,"cost":%1})").arg(price))};
        f.apply(lists);
        QCOMPARE(f.product(QStringLiteral("P1")).integer("price"), stored);
        QCOMPARE(f.product(QStringLiteral("P1")).integer("cost"), stored);
    }

    void aProductWithAValueItsColumnCannotHoldIsLeftOut_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("fault");
        // Number text with a fraction is refused, while the JSON number 12.9 is truncated. A
        // boolean is not a number. Any magnitude past 10^13 counts as beyond an amount, including
        // 1e300, twenty-digit text, −1e14 and 2^64 − 1.
        QTest::newRow("price 12.5 as text") << R"("price":"12.5")"
                                            << "price not a whole number";
        QTest::newRow("price in letters") << R"("price":"abc")"
                                          << "price not a whole number";
        QTest::newRow("minimum stock true") << R"("price":1,"min_stock":true)"
                                            << "min_stock not a number";
        QTest::newRow("minimum stock in letters") << R"("price":1,"min_stock":"abc")"
                                                  << "min_stock not a number";
        QTest::newRow("price 1e300") << R"("price":1e300)"
                                     << "price beyond a rupiah amount";
        QTest::newRow("price one above the limit") << R"("price":10000000000001)"
                                                   << "price beyond a rupiah amount";
        QTest::newRow("price of twenty digits") << R"("price":"99999999999999999999")"
                                                << "price beyond a rupiah amount";
        QTest::newRow("negative cost") << R"("price":1,"cost":-1e14)"
                                       << "cost beyond a rupiah amount";
        QTest::newRow("cost beyond any integer") << R"("price":1,"cost":18446744073709551615)"
                                                 << "cost beyond a rupiah amount";
    }

    void aProductWithAValueItsColumnCannotHoldIsLeftOut()
    {
        QFETCH(QString, member);
        QFETCH(QString, fault);
        ServerDataFixture f;
        ServerMasterDataLists lists = minimalLists();
        // Prepended, the bad row is row 1 in the warning. The rest of the list is still applied,
        // so P1 stays active.
        lists.products.prepend(
            parseJson(QStringLiteral(R"({"id":"HUGE","name":"Mahal","active":true,%1})").arg(member)));
        QTest::ignoreMessage(QtWarningMsg, qPrintable(QStringLiteral("Server products row 1 skipped: ") + fault));
        f.apply(lists);
        QCOMPARE(f.count(QStringLiteral("products"), QStringLiteral("id = 'HUGE'")), 0);
        QCOMPARE(f.product(QStringLiteral("P1")).integer("active"), 1);
    }

    void aRefusedProductRowLeavesTheLocalProductAsItWas()
    {
        ServerDataFixture f;
        f.apply(minimalLists());
        f.script(
            QStringLiteral("INSERT INTO products (id, name, price, active) VALUES ('P2', 'Kopi', 9000, 1);"
                           "INSERT INTO products (id, name, price, active) VALUES ('P3', 'Gula', 4000, 1);"));
        const Row before = f.product(QStringLiteral("P2"));
        ServerMasterDataLists lists = minimalLists();
        // Existing P2 receives a server row whose price is refused, at row 2 after P1.
        lists.products.append(parseJson(QByteArray(R"({"id":"P2","name":"Kopi Baru","price":1e300,"active":true})")));
        QTest::ignoreMessage(QtWarningMsg, "Server products row 2 skipped: price beyond a rupiah amount");
        f.apply(lists);

        // The refused row neither updates P2 nor lets it be archived, since its id still counts as
        // listed. P3, which is absent, is archived.
        QCOMPARE(f.product(QStringLiteral("P2")), before);
        QCOMPARE(f.product(QStringLiteral("P3")).integer("active"), 0);  // absent from the list: archived
    }

    void rowsWithoutAUsableIdAreLeftOut_data()
    {
        QTest::addColumn<QString>("member");
        // The id may be missing, null, empty, only blanks, or not text at all.
        QTest::newRow("missing") << "";
        QTest::newRow("null") << R"("id":null,)";
        QTest::newRow("empty") << R"("id":"",)";
        QTest::newRow("blank") << R"("id":"  ",)";
        QTest::newRow("a list") << R"("id":["P9"],)";
        QTest::newRow("an object") << R"("id":{"id":"P9"},)";
    }

    void rowsWithoutAUsableIdAreLeftOut()
    {
        QFETCH(QString, member);
        ServerDataFixture f;
        ServerMasterDataLists lists = minimalLists();
        // The same unusable row is put first in each of the five keyed lists.
        const Json unusable = parseJson(QStringLiteral(R"({%1"name":"Tanpa id","active":true})").arg(member));
        for (QList<Json>* list :
             {&lists.products, &lists.customers, &lists.branches, &lists.suppliers, &lists.cashiers})
            list->prepend(unusable);
        // Appended after P1's row, the stock row is row 2. In the missing case it has no
        // product_id member at all.
        Json stock = parseJson(QStringLiteral(R"({"branch_id":"BRANCH-001","quantity":1})"));
        if (!member.isEmpty())
            stock["product_id"] = unusable.at("id");
        lists.inventory.append(stock);
        // One warning is expected per keyed list, each for its row 1.
        for (const char* list : {"products", "customers", "branches", "suppliers", "cashiers"})
            QTest::ignoreMessage(
                QtWarningMsg,
                qPrintable(QStringLiteral("Server %1 row 1 skipped: no usable id").arg(QLatin1String(list))));
        QTest::ignoreMessage(QtWarningMsg, "Server inventory row 2 skipped: no usable product_id");
        f.apply(lists);

        // The refused row could be any local record: none is taken for absent.
        for (const char* table : {"products", "customers", "branches", "suppliers", "cashiers"})
            QCOMPARE(f.count(QLatin1String(table), QStringLiteral("name = 'Tanpa id'")), 0);
        QCOMPARE(f.product(QStringLiteral("P1")).integer("active"), 1);
        // C-LOCAL and S-LOCAL are absent from their lists yet stay active. A skipped row without
        // an id holds back archiving for that table.
        QCOMPARE(f.count(QStringLiteral("customers"), QStringLiteral("id = 'C-LOCAL' AND active = 1")), 1);
        QCOMPARE(f.count(QStringLiteral("suppliers"), QStringLiteral("id = 'S-LOCAL' AND active = 1")), 1);
        // Only P1's server stock row is stored.
        QCOMPARE(f.inventory(),
                 QList<Row>({row({{"branch_id", "BRANCH-001"}, {"product_id", "P1"}, {"quantity", 3.0}})}));
    }

    void aListOfOnlyUnusableRowsCountsAsEmpty()
    {
        ServerDataFixture f;
        ServerMasterDataLists lists = minimalLists();
        // The six rows are: no id, null, empty, a list, an object, and a usable id whose price is
        // refused. With none left, the products list counts as empty.
        lists.products = list(R"([{"name":"A"},{"id":null},{"id":""},{"id":[1]},{"id":{}},{"id":"P2","price":1e300}])");
        const QList<Row> before = f.snapshot();
        // One expected warning is registered per skipped row. The pattern accepts any row number
        // from 1 to 6 and any reason.
        for (int skipped = 0; skipped < 6; ++skipped)
            QTest::ignoreMessage(QtWarningMsg,
                                 QRegularExpression(QStringLiteral("^Server products row [1-6] skipped: ")));

        // An empty products list over active local rows fails the whole pull. The other lists are
        // not written either.
        QCOMPARE(failureOf(f.store.applyRemoteMasterData(lists)),
                 QStringLiteral("Daftar products dari server kosong; data lokal dipertahankan. Periksa akun dan "
                                "koneksi sinkronisasi."));
        QCOMPARE(f.snapshot(), before);
    }

    void readsActiveFlags_data()
    {
        QTest::addColumn<QString>("member");
        QTest::addColumn<qint64>("product");
        QTest::addColumn<qint64>("customer");
        // Products and branches need true, 1, 1.0, "1" or "true" to be active, and read missing or
        // null as archived. Customers and suppliers read missing or null as active. false, 2 and
        // "TRUE" are inactive for all four.
        QTest::newRow("missing") << "" << qint64(0) << qint64(1);
        QTest::newRow("null") << R"(,"active":null)" << qint64(0) << qint64(1);
        QTest::newRow("true") << R"(,"active":true)" << qint64(1) << qint64(1);
        QTest::newRow("false") << R"(,"active":false)" << qint64(0) << qint64(0);
        QTest::newRow("1") << R"(,"active":1)" << qint64(1) << qint64(1);
        QTest::newRow("1.0") << R"(,"active":1.0)" << qint64(1) << qint64(1);
        QTest::newRow("2") << R"(,"active":2)" << qint64(0) << qint64(0);
        QTest::newRow("text 1") << R"(,"active":"1")" << qint64(1) << qint64(1);
        QTest::newRow("text true") << R"(,"active":"true")" << qint64(1) << qint64(1);
        QTest::newRow("text TRUE") << R"(,"active":"TRUE")" << qint64(0) << qint64(0);
    }

    void readsActiveFlags()
    {
        QFETCH(QString, member);
        QFETCH(qint64, product);
        QFETCH(qint64, customer);
        ServerDataFixture f;
        ServerMasterDataLists lists = minimalLists();
        // The same active member goes into four lists. Branches are expected to follow the product
        // column, and suppliers the customer column.
        lists.products = {parseJson(QStringLiteral(R"({"id":"P1","name":"Teh"%1})").arg(member))};
        lists.customers = {parseJson(QStringLiteral(R"({"id":"C1","name":"Budi"%1})").arg(member))};
        lists.suppliers = {parseJson(QStringLiteral(R"({"id":"S1","name":"Alfa"%1})").arg(member))};
        lists.branches = {parseJson(QStringLiteral(R"({"id":"B1","name":"Satu"%1})").arg(member))};
        f.apply(lists);
        QCOMPARE(f.product(QStringLiteral("P1")).integer("active"), product);
        QCOMPARE(f.firstRow(QStringLiteral("SELECT active FROM branches WHERE id = 'B1'")).integer("active"), product);
        QCOMPARE(f.firstRow(QStringLiteral("SELECT active FROM customers WHERE id = 'C1'")).integer("active"),
                 customer);
        QCOMPARE(f.firstRow(QStringLiteral("SELECT active FROM suppliers WHERE id = 'S1'")).integer("active"),
                 customer);
    }

    void anEmptyListOverActiveRowsChangesNothing_data()
    {
        QTest::addColumn<QString>("table");
        for (const char* table : {"products", "customers", "branches", "suppliers", "cashiers"})
            QTest::newRow(table) << QString::fromLatin1(table);
    }

    void anEmptyListOverActiveRowsChangesNothing()
    {
        QFETCH(QString, table);
        ServerDataFixture f;
        ServerMasterDataLists lists = minimalLists();
        // Picks the list named by the data row. Any name other than the first four selects
        // cashiers.
        QList<Json>* emptied = table == QLatin1String("products")    ? &lists.products
                               : table == QLatin1String("customers") ? &lists.customers
                               : table == QLatin1String("branches")  ? &lists.branches
                               : table == QLatin1String("suppliers") ? &lists.suppliers
                                                                     : &lists.cashiers;
        emptied->clear();
        const QList<Row> before = f.snapshot();

        // The empty list is refused while the table still has an active row. The list's name fills
        // the message.
        QCOMPARE(failureOf(f.store.applyRemoteMasterData(lists)),
                 QStringLiteral("Daftar %1 dari server kosong; data lokal dipertahankan. Periksa akun dan koneksi "
                                "sinkronisasi.")
                     .arg(table));
        QCOMPARE(f.snapshot(), before);

        // Over a table whose rows are all archived the empty list passes and the rest is applied.
        f.exec(QStringLiteral("UPDATE %1 SET active = 0").arg(table));
        // With every row archived, the empty list passes and the other lists are applied, leaving
        // the single stock row for P1.
        f.apply(lists);
        QCOMPARE(f.count(table, QStringLiteral("active = 1")), 0);
        QCOMPARE(f.count(QStringLiteral("branch_inventory")), 1);
    }

    void localChangesStillWaitingForUploadAreKept()
    {
        ServerDataFixture f;
        // Local edits: SKU-001 is renamed and repriced, LOC-1 is new with barcode 777 and stock 4,
        // and customer C9 is new.
        f.script(
            QStringLiteral("UPDATE products SET name = 'Teh Lokal', price = 9999 WHERE id = 'SKU-001';"
                           "INSERT INTO products (id, name, price, barcode) VALUES ('LOC-1', 'Baru Lokal', 100, '777');"
                           "INSERT INTO branch_inventory VALUES ('BRANCH-001', 'LOC-1', 4, '2024-01-01T00:00:00.000');"
                           "INSERT INTO customers (id, name) VALUES ('C9', 'Pelanggan Baru');"));
        // Upload rows are keyed by record. The four queued without a status argument are the ones
        // whose local data survives below. SKU-002's upload is marked synced.
        f.queueRow(QStringLiteral("MASTER-PRODUCT-SKU-001"));
        f.queueRow(QStringLiteral("MASTER-PRODUCT-LOC-1"));
        f.queueRow(QStringLiteral("MASTER-INVENTORY-BRANCH-001-LOC-1"));
        f.queueRow(QStringLiteral("MASTER-CUSTOMER-C9"));
        f.queueRow(QStringLiteral("MASTER-PRODUCT-SKU-002"), QStringLiteral("synced"));

        ServerMasterDataLists lists = minimalLists();
        // The server archives SKU-001 and gives the new SRV-1 the barcode 777 that LOC-1 already
        // holds.
        lists.products = list(R"([)"
                              R"({"id":"SKU-001","name":"Teh Server","price":1,"active":false},)"
                              R"({"id":"SRV-1","name":"Server","price":1,"barcode":"777","active":true}])");
        lists.inventory = list(R"([)"
                               R"({"branch_id":"BRANCH-001","product_id":"LOC-1","quantity":99},)"
                               R"({"branch_id":"BRANCH-001","product_id":"SKU-001","quantity":5}])");
        f.apply(lists);

        // SKU-001 keeps its local name, price and active flag while its upload is pending.
        const Row kept = f.product(QStringLiteral("SKU-001"));
        QCOMPARE(kept.text("name"), QStringLiteral("Teh Lokal"));
        QCOMPARE(kept.integer("price"), 9999);
        QCOMPARE(kept.integer("active"), 1);
        QCOMPARE(f.product(QStringLiteral("LOC-1")).integer("active"), 1);
        QCOMPARE(f.product(QStringLiteral("LOC-1")).text("barcode"), QStringLiteral("777"));
        // LOC-1 keeps 777, and the server's SRV-1 is stored without it.
        QCOMPARE(f.product(QStringLiteral("SRV-1")).text("barcode"), QString());
        QCOMPARE(f.product(QStringLiteral("SKU-002")).integer("active"), 0);  // its upload already went out
        // LOC-1 keeps its local 4 because its stock row is queued. SKU-001's stock takes the
        // server's 5, since only its product row was queued.
        QCOMPARE(f.inventory(),
                 QList<Row>({row({{"branch_id", "BRANCH-001"}, {"product_id", "LOC-1"}, {"quantity", 4.0}}),
                             row({{"branch_id", "BRANCH-001"}, {"product_id", "SKU-001"}, {"quantity", 5.0}})}));
        QCOMPARE(f.count(QStringLiteral("customers"), QStringLiteral("id = 'C9' AND active = 1")), 1);
        // C9, queued, stays active, while C-LOCAL, not queued, is archived.
        QCOMPARE(f.count(QStringLiteral("customers"), QStringLiteral("id = 'C-LOCAL' AND active = 0")), 1);

        // Once sent, the server's version wins.
        f.exec(QStringLiteral("UPDATE sync_queue SET status = 'synced'"));
        // With every upload synced nothing is protected. The server's name wins, LOC-1 is archived
        // as absent, and its stock becomes 99.
        f.apply(lists);
        QCOMPARE(f.product(QStringLiteral("SKU-001")).text("name"), QStringLiteral("Teh Server"));
        QCOMPARE(f.product(QStringLiteral("LOC-1")).integer("active"), 0);
        QCOMPARE(f.inventory().first().real("quantity"), 99.0);
    }

    void aServerBarcodeMovesOffOtherRows()
    {
        ServerDataFixture f;
        // OLD is archived yet still holds barcode 555.
        f.exec(
            QStringLiteral("INSERT INTO products (id, name, price, barcode, active) VALUES ('OLD', 'Lama', 1, "
                           "'555', 0)"));
        ServerMasterDataLists lists = minimalLists();
        // NEW claims 555, and A and B carry the same barcode.
        lists.products = list(R"([)"
                              R"({"id":"NEW","name":"Baru","price":1,"barcode":"555","active":true},)"
                              R"({"id":"A","name":"A","price":1,"barcode":"899000000001","active":true},)"
                              R"({"id":"B","name":"B","price":1,"barcode":"899000000001","active":true}])");
        f.apply(lists);
        QCOMPARE(f.product(QStringLiteral("NEW")).text("barcode"), QStringLiteral("555"));
        // A server barcode is taken off any other row, archived or not.
        QCOMPARE(f.product(QStringLiteral("OLD")).text("barcode"), QString());
        // SKU-001, absent from the list, also ends without a barcode.
        QCOMPARE(f.product(QStringLiteral("SKU-001")).text("barcode"), QString());
        QCOMPARE(f.product(QStringLiteral("A")).text("barcode"), QString());
        // When two rows in one list share a barcode, the later row keeps it.
        QCOMPARE(f.product(QStringLiteral("B")).text("barcode"), QStringLiteral("899000000001"));
    }

    void aFailedPullLeavesTheLocalDataAsItWas()
    {
        ServerDataFixture f;
        const QList<Row> before = f.snapshot();
        // Inserts into branch_inventory now fail, and the database's error text comes back as the
        // failure message.
        f.failInsertsInto(QStringLiteral("branch_inventory"));
        QCOMPARE(failureOf(f.store.applyRemoteMasterData(minimalLists())), QStringLiteral("database or disk is full"));
        // Every table matches the snapshot, so nothing from the pull survives, whichever list was
        // written first.
        QCOMPARE(f.snapshot(), before);
    }
};

TESSALY_TEST(ServerMasterDataTest)
#include "server_master_data_test.moc"
