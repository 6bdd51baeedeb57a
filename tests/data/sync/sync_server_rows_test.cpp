/*
 * Checks how a two-way sync pull turns the server's product, stock, customer, branch, supplier and
 * cashier lists and its purchases into local records. Helpers script each list on the fixture's
 * fake server, run syncTwoWay for one branch and query the local database through f.database.run.
 * A row with an unusable id or a value of the wrong kind is skipped with a numbered warning while
 * its stored record stays as it was. Stock fractions are kept, and a product list with no usable
 * row is refused instead of emptying the catalogue. Local sales through SalesStore must respect
 * the stored amounts. Each expected warning is registered with QTest::ignoreMessage before the
 * pull, and the test fails if it is not emitted.
 */
#include "core/app_error.h"
#include "data/database/purchase_store.h"
#include "data/database/sales_store.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "sync_test_fixture.h"

#include <QTest>

#include <limits>
#include <map>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The pull and all test sales use this branch, which matches the branch row in the scripted lists.
const QString kBranch = QStringLiteral("BRANCH-001");
const QString kInventory = QStringLiteral("/api/v1/admin/inventory");

// The six master-data lists, with the given products and stock rows and one plain row in each other list.
void scriptMasterData(SyncFixture& f, const QByteArray& products, const QByteArray& inventory)
{
    f.server.script("GET", kProducts, FakeAnswer::json(200, products));
    f.server.script("GET", kInventory, FakeAnswer::json(200, inventory));
    f.server.script("GET", QStringLiteral("/api/v1/admin/customers"),
                    FakeAnswer::json(200, R"([{"id":"C1","name":"Budi"}])"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/branches"),
                    FakeAnswer::json(200, R"([{"id":"BRANCH-001","name":"Pusat","active":true}])"));
    f.server.script("GET", QStringLiteral("/api/v1/purchasing/suppliers"),
                    FakeAnswer::json(200, R"([{"id":"S1","name":"Alfa"}])"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/cashiers"),
                    FakeAnswer::json(200, R"([{"id":"USR-001","name":"Admin","role":"Admin","active":true}])"));
}

// The six lists with two plain rows each, keyed by path; a test replaces a row before scripting them.
std::map<QString, Json> plainLists()
{
    // Each list has two rows, so when a test replaces the first, the second shows that the rest of
    // the list was still applied. Products SKU-001 and P1 both have stock rows here.
    return {
        {kProducts, parseJson(QByteArray(R"([{"id":"SKU-001","name":"Teh","price":5000,"barcode":"899",)"
                                         R"("min_stock":2,"active":true},)"
                                         R"({"id":"P1","name":"Gula","price":1000,"active":true}])"))},
        {QStringLiteral("/api/v1/admin/customers"),
         parseJson(QByteArray(R"([{"id":"C1","name":"Budi","points":3},{"id":"C2","name":"Citra"}])"))},
        {QStringLiteral("/api/v1/admin/branches"),
         parseJson(QByteArray(R"([{"id":"BRANCH-001","name":"Pusat","active":true},)"
                              R"({"id":"B2","name":"Dua","active":true}])"))},
        {QStringLiteral("/api/v1/purchasing/suppliers"),
         parseJson(QByteArray(R"([{"id":"S1","name":"Alfa","tax_id":"11"},{"id":"S2","name":"Beta"}])"))},
        {QStringLiteral("/api/v1/admin/cashiers"),
         parseJson(QByteArray(R"([{"id":"USR-001","name":"Admin","role":"Admin","active":true},)"
                              R"({"id":"KSR-01","name":"Kasir","role":"Kasir","active":true}])"))},
        {kInventory, parseJson(QByteArray(R"([{"branch_id":"BRANCH-001","product_id":"SKU-001","quantity":4},)"
                                          R"({"branch_id":"BRANCH-001","product_id":"P1","quantity":2}])"))},
    };
}

void scriptLists(SyncFixture& f, const std::map<QString, Json>& lists)
{
    // Each list is serialised back to JSON and scripted as the answer to a GET on its own path.
    for (const auto& [path, rows] : lists)
        f.server.script("GET", path, FakeAnswer::json(200, toJsonBytes(rows)));
}

void pull(SyncFixture& f)
{
    // Runs the two-way sync for kBranch and waits for it, so an error it throws reaches the
    // calling test.
    awaitTask(f.sync->syncTwoWay(kBranch, false));
}

QList<Row> query(SyncFixture& f, const QString& sql)
{
    // The SQL runs on the database connection inside run, and the rows are returned once that task
    // finishes.
    return awaitTask(f.database.run([sql](Connection& connection) { return connection.query(sql); }));
}

OfflineSale saleOf(const QString& id, QList<SaleLine> lines)
{
    // A sale at kBranch paid as Tunai, made of the given lines, which the tests fill as product
    // id, quantity and unit price.
    OfflineSale sale;
    sale.transactionId = id;
    sale.branchId = kBranch;
    sale.items = std::move(lines);
    sale.paymentMethod = QStringLiteral("Tunai");
    return sale;
}

SaleCheckoutDetails cash(qint64 paid)
{
    // A checkout by USR-001 paying the given amount as Tunai.
    SaleCheckoutDetails details;
    details.cashierId = QStringLiteral("USR-001");
    details.paid = paid;
    details.paymentMethod = QStringLiteral("Tunai");
    return details;
}

}  // namespace

class SyncServerRowsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aPriceNoRupiahAmountCanBeLeavesItsProductOut()
    {
        SyncFixture f;
        // 1e300 cannot be stored as a rupiah amount, so P-HUGE is skipped while P1 is stored at
        // 5000.
        scriptMasterData(f,
                         R"([{"id":"P-HUGE","name":"Mahal","price":1e300,"active":true},)"
                         R"({"id":"P1","name":"Teh","price":5000,"active":true}])",
                         R"([{"branch_id":"BRANCH-001","product_id":"P-HUGE","quantity":5},)"
                         R"({"branch_id":"BRANCH-001","product_id":"P1","quantity":5}])");
        // The warning counts rows from 1, and it must be registered before the pull for the test
        // to accept and require it.
        QTest::ignoreMessage(QtWarningMsg, "Server products row 1 skipped: price beyond a rupiah amount");
        pull(f);
        QVERIFY(query(f, QStringLiteral("SELECT 1 FROM products WHERE id = 'P-HUGE'")).isEmpty());
        QCOMPARE(query(f, QStringLiteral("SELECT price FROM products WHERE id = 'P1'")).first().integer("price"), 5000);

        // A two-line sale at the largest integer, as such a price was once stored, is refused with nothing written.
        SalesStore sales(f.database);
        // A line of P1 at 5000 plus a line at the largest qint64 gives a sum that a qint64 cannot
        // hold, so recordSale must throw ArgumentError.
        const OfflineSale huge =
            saleOf(QStringLiteral("SALE-1"),
                   {{QStringLiteral("P1"), 1, 5000}, {QStringLiteral("P1"), 1, std::numeric_limits<qint64>::max()}});
        try {
            awaitTask(sales.recordSale(huge, cash(0)));
            // This is reached only if recordSale returned without throwing.
            QFAIL("the sale was booked");
        } catch (const ArgumentError& error) {
            QCOMPARE(error.message(), QStringLiteral("Nilai transaksi melebihi batas yang dapat dicatat"));
        }
        // Neither the sales history nor the sync queue holds anything from the refused sale.
        QVERIFY(query(f, QStringLiteral("SELECT 1 FROM sales_history")).isEmpty());
        QVERIFY(query(f, QStringLiteral("SELECT 1 FROM sync_queue")).isEmpty());

        // A normal sale of 2 × 5000 still books afterwards, with a total of 10000.
        awaitTask(sales.recordSale(saleOf(QStringLiteral("SALE-2"), {{QStringLiteral("P1"), 2, 5000}}), cash(10'000)));
        QCOMPARE(query(f, QStringLiteral("SELECT total FROM sales_history")).first().integer("total"), 10'000);
    }

    void serverStockKeepsItsFractions()
    {
        SyncFixture f;
        // Fractions arrive both as numbers and as numeric text: min_stock "0.75" and quantity
        // "2.5" are read as reals, and P3 has no min_stock at all.
        scriptMasterData(f,
                         R"([{"id":"P1","name":"Beras","price":12000,"min_stock":2.5,"active":true},)"
                         R"({"id":"P2","name":"Gula","price":15000,"min_stock":"0.75","active":true},)"
                         R"({"id":"P3","name":"Kopi","price":20000,"active":true}])",
                         R"([{"branch_id":"BRANCH-001","product_id":"P1","quantity":2.5},)"
                         R"({"branch_id":"BRANCH-001","product_id":"P2","quantity":0.75},)"
                         R"({"branch_id":"BRANCH-001","product_id":"P3","quantity":"2.5"}])");
        pull(f);
        QList<double> stock;
        for (const Row& row : query(f, QStringLiteral("SELECT quantity FROM branch_inventory ORDER BY product_id")))
            stock.append(row.real("quantity"));
        // Ordered by product_id, the stock reads 2.5 for P1, 0.75 for P2 and 2.5 for P3.
        QCOMPARE(stock, QList<double>({2.5, 0.75, 2.5}));
        const QList<Row> minimum = query(f, QStringLiteral("SELECT min_stock FROM products WHERE id IN ('P1', 'P2') "
                                                           "ORDER BY id"));
        QCOMPARE(minimum.at(0).real("min_stock"), 2.5);
        QCOMPARE(minimum.at(1).real("min_stock"), 0.75);

        // Half a unit sells from the three quarters the server holds.
        SalesStore sales(f.database);
        // Selling 0.5 of P2 out of 0.75 leaves 0.25.
        awaitTask(sales.recordSale(saleOf(QStringLiteral("SALE-1"), {{QStringLiteral("P2"), 0.5, 15000}}), cash(7500)));
        QCOMPARE(query(f, QStringLiteral("SELECT quantity FROM branch_inventory WHERE product_id = 'P2'"))
                     .first()
                     .real("quantity"),
                 0.25);
    }

    void rowsWithoutAUsableIdAreLeftOut()
    {
        SyncFixture f;
        // The first five products have no id, a null, an empty text, a list and an object as their
        // id, and the first stock row lacks product_id.
        scriptMasterData(f,
                         R"([{"name":"Tanpa"},{"id":null,"name":"Tanpa"},{"id":"","name":"Tanpa"},)"
                         R"({"id":["P1"],"name":"Tanpa"},{"id":{"id":"P1"},"name":"Tanpa"},)"
                         R"({"id":"P1","name":"Teh","price":5000,"active":true}])",
                         R"([{"branch_id":"BRANCH-001","quantity":3},{"branch_id":"BRANCH-001","product_id":"P1",)"
                         R"("quantity":4}])");
        // The skipped products are numbered 1 to 5 in list order.
        for (int row = 1; row <= 5; ++row)
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QStringLiteral("Server products row %1 skipped: no usable id").arg(row)));
        QTest::ignoreMessage(QtWarningMsg, "Server inventory row 1 skipped: no usable product_id");
        const QString archived = QStringLiteral("SELECT id FROM products WHERE active = 0 ORDER BY id");
        // The archived set is read before the pull so the same query can be compared afterwards.
        const QList<Row> archivedBefore = query(f, archived);
        pull(f);
        QCOMPARE(query(f, QStringLiteral("SELECT id FROM products WHERE name = 'Tanpa'")), QList<Row>());
        QCOMPARE(query(f, QStringLiteral("SELECT id FROM products WHERE id = 'P1' AND active = 1")).size(), 1);
        // The refused rows could stand for any local product: none is archived as absent.
        QCOMPARE(query(f, archived), archivedBefore);
        // Only P1's stock row is stored.
        QCOMPARE(query(f, QStringLiteral("SELECT product_id FROM branch_inventory")).size(), 1);
    }

    void aProductListWithoutUsableIdsKeepsTheCatalogue()
    {
        SyncFixture f;
        const QList<Row> before = query(f, QStringLiteral("SELECT id, active FROM products ORDER BY id"));
        QVERIFY(!before.isEmpty());
        // Every product row lacks a usable id, so the pull throws StateError rather than treating
        // the catalogue as empty.
        scriptMasterData(f, R"([{"name":"Tanpa"},{"id":null},{"id":""},{"id":[1]},{"id":{}}])",
                         R"([{"branch_id":"BRANCH-001","product_id":"SKU-001","quantity":1}])");
        for (int row = 1; row <= 5; ++row)
            QTest::ignoreMessage(QtWarningMsg,
                                 qPrintable(QStringLiteral("Server products row %1 skipped: no usable id").arg(row)));
        try {
            pull(f);
            QFAIL("the catalogue was archived");
        } catch (const StateError& error) {
            QCOMPARE(error.message(), QStringLiteral("Daftar products dari server kosong; data lokal dipertahankan. "
                                                     "Periksa akun dan koneksi sinkronisasi."));
        }
        // The id and active flag of every local product are unchanged.
        QCOMPARE(query(f, QStringLiteral("SELECT id, active FROM products ORDER BY id")), before);
    }

    void picturesOfRowsWithoutAUsableIdAreNotFetched()
    {
        SyncFixture f;
        // Customer C1 has a list as its id and one branch has an object as its id. All three
        // pictures are scripted, so only the client's own choice decides which are requested.
        scriptMasterData(f, R"([{"id":"P1","name":"Teh","price":5000,"active":true}])", "[]");
        f.server.script("GET", QStringLiteral("/api/v1/admin/customers"),
                        FakeAnswer::json(200, R"([{"id":["C1"],"name":"A",)"
                                              R"("image_url":"/api/v1/admin/party-assets/customer_c1.jpg"},)"
                                              R"({"id":"C2","name":"B",)"
                                              R"("image_url":"/api/v1/admin/party-assets/customer_c2.jpg"}])"));
        f.server.script(
            "GET", QStringLiteral("/api/v1/admin/branches"),
            FakeAnswer::json(200, R"([{"id":{},"name":"X","image_url":"/api/v1/admin/branch-assets/x.jpg"},)"
                                  R"({"id":"BRANCH-001","name":"Pusat","active":true}])"));
        for (const char* picture : {"/api/v1/admin/party-assets/customer_c1.jpg",
                                    "/api/v1/admin/party-assets/customer_c2.jpg", "/api/v1/admin/branch-assets/x.jpg"})
            f.server.script("GET", QString::fromLatin1(picture), FakeAnswer::reply(200, "jpeg", "image/jpeg"));
        QTest::ignoreMessage(QtWarningMsg, "Server customers row 1 skipped: no usable id");
        QTest::ignoreMessage(QtWarningMsg, "Server branches row 1 skipped: no usable id");
        pull(f);

        // C2's picture is fetched once, and the pictures of the two skipped rows are never
        // requested.
        QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/admin/party-assets/customer_c2.jpg")).size(), 1);
        QVERIFY(f.server.requestsTo(QStringLiteral("/api/v1/admin/party-assets/customer_c1.jpg")).isEmpty());
        QVERIFY(f.server.requestsTo(QStringLiteral("/api/v1/admin/branch-assets/x.jpg")).isEmpty());
        QVERIFY(query(f, QStringLiteral("SELECT key FROM settings WHERE key LIKE '%[%' OR key LIKE '%{%'")).isEmpty());
    }

    void pointsOfAVoidedSaleComeBackWithTheCustomerList()
    {
        SyncFixture f;
        // C1 starts with 7 points.
        awaitTask(f.database.run([](Connection& connection) {
            connection.execute(QStringLiteral("INSERT INTO customers (id, name, points) VALUES ('C1', 'Budi', 7)"));
        }));
        SalesStore sales(f.database);
        SaleCheckoutDetails details = cash(25'000);
        details.customerId = QStringLiteral("C1");
        // Two SKU-001 at 12500 make 25000, paid exactly, on customer C1.
        awaitTask(sales.recordSale(saleOf(QStringLiteral("SALE-1"), {{QStringLiteral("SKU-001"), 2, 12500}}), details));
        awaitTask(sales.voidSale(QStringLiteral("USR-001"), QStringLiteral("salah input"), QStringLiteral("SALE-1")));
        // The void gives the stock back; the two points it earned stay until the server's list says otherwise.
        QCOMPARE(query(f, QStringLiteral("SELECT points FROM customers WHERE id = 'C1'")).first().integer("points"), 9);

        // The sales path is answered too, since the sync runs in both directions.
        f.server.script("POST", QStringLiteral("/api/v1/sync/sales"), FakeAnswer::json(200, "{}"));
        scriptMasterData(f, R"([{"id":"SKU-001","name":"Teh","price":12500,"active":true}])", "[]");
        f.server.script("GET", QStringLiteral("/api/v1/admin/customers"),
                        FakeAnswer::json(200, R"([{"id":"C1","name":"Budi","points":7}])"));
        pull(f);
        // The server's 7 replaces the local 9.
        QCOMPARE(query(f, QStringLiteral("SELECT points FROM customers WHERE id = 'C1'")).first().integer("points"), 7);
    }

    void aRowWithAValueOfTheWrongKindLeavesItsRecordAsItWas_data()
    {
        // Each row gives the list's path, the row that replaces that list's first row, the warning
        // expected and the SQL that reads back the affected record.
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("stored");

        const QString product = QStringLiteral("SELECT * FROM products WHERE id = 'SKU-001'");
        // This row has several wrong values, but the expected warning names only the price.
        QTest::newRow("product with a price in words")
            << kProducts << QByteArray(R"({"id":"SKU-001","name":null,"price":"gratis","barcode":123,"active":"ya"})")
            << "Server products row 1 skipped: price not a whole number" << product;
        QTest::newRow("product with a name in a list")
            << kProducts << QByteArray(R"({"id":"SKU-001","name":["Teh"],"price":5000,"active":true})")
            << "Server products row 1 skipped: name not a text" << product;
        // true is refused as a price rather than read as 1.
        QTest::newRow("product with a price of true")
            << kProducts << QByteArray(R"({"id":"SKU-001","name":"Teh","price":true,"active":true})")
            << "Server products row 1 skipped: price not a whole number" << product;
        // Cost given as text is refused even when it holds a number, whereas min_stock text such
        // as "0.75" is accepted.
        QTest::newRow("product with a cost of 12.5 as text")
            << kProducts << QByteArray(R"({"id":"SKU-001","name":"Teh","price":1,"cost":"12.5","active":true})")
            << "Server products row 1 skipped: cost not a whole number" << product;
        QTest::newRow("product with a minimum stock in words")
            << kProducts << QByteArray(R"({"id":"SKU-001","name":"Teh","price":1,"min_stock":"banyak"})")
            << "Server products row 1 skipped: min_stock not a number" << product;
        QTest::newRow("product with an object for its flag")
            << kProducts << QByteArray(R"({"id":"SKU-001","name":"Teh","price":1,"active":{"on":true}})")
            << "Server products row 1 skipped: active not a flag" << product;
        QTest::newRow("customer with points in words")
            << QStringLiteral("/api/v1/admin/customers") << QByteArray(R"({"id":"C1","name":"Budi","points":"lima"})")
            << "Server customers row 1 skipped: points not a whole number"
            << QStringLiteral("SELECT * FROM customers WHERE id = 'C1'");
        QTest::newRow("branch with an object for its name")
            << QStringLiteral("/api/v1/admin/branches") << QByteArray(R"({"id":"BRANCH-001","name":{"id":"x"}})")
            << "Server branches row 1 skipped: name not a text"
            << QStringLiteral("SELECT * FROM branches WHERE id = 'BRANCH-001'");
        QTest::newRow("supplier with a list for its tax number")
            << QStringLiteral("/api/v1/purchasing/suppliers")
            << QByteArray(R"({"id":"S1","name":"Alfa","tax_id":[11]})")
            << "Server suppliers row 1 skipped: tax_id not a text"
            << QStringLiteral("SELECT * FROM suppliers WHERE id = 'S1'");
        QTest::newRow("account with an object for its name")
            << QStringLiteral("/api/v1/admin/cashiers") << QByteArray(R"({"id":"USR-001","name":{},"active":true})")
            << "Server cashiers row 1 skipped: name not a text"
            << QStringLiteral("SELECT * FROM cashiers WHERE id = 'USR-001'");
        QTest::newRow("stock in words")
            << kInventory << QByteArray(R"({"branch_id":"BRANCH-001","product_id":"SKU-001","quantity":"empat"})")
            << "Server inventory row 1 skipped: quantity not a number"
            << QStringLiteral("SELECT * FROM branch_inventory WHERE product_id = 'SKU-001'");
    }

    void aRowWithAValueOfTheWrongKindLeavesItsRecordAsItWas()
    {
        QFETCH(QString, path);
        QFETCH(QByteArray, row);
        QFETCH(QString, fault);
        QFETCH(QString, stored);
        SyncFixture f;
        // The first pull stores the plain lists, so each affected record has a known state to
        // compare against.
        std::map<QString, Json> lists = plainLists();
        scriptLists(f, lists);
        pull(f);
        const QList<Row> before = query(f, stored);
        QCOMPARE(before.size(), 1);

        // Index 0 is the list's first row, the one the warning calls row 1.
        lists[path][0] = parseJson(row);
        scriptLists(f, lists);
        QTest::ignoreMessage(QtWarningMsg, qPrintable(fault));
        pull(f);
        QCOMPARE(query(f, stored), before);
        // The list's other row is stored as the server sent it.
        QCOMPARE(query(f, QStringLiteral("SELECT id FROM products WHERE id = 'P1' AND active = 1")).size(), 1);
    }

    void anAccountWithoutARoleTheServerWroteIsAKasir_data()
    {
        // Role values the client cannot use: absent, null, empty, or not a text.
        QTest::addColumn<QByteArray>("role");
        QTest::newRow("missing") << QByteArray();
        QTest::newRow("null") << QByteArray(R"(,"role":null)");
        QTest::newRow("empty") << QByteArray(R"(,"role":"")");
        QTest::newRow("a number") << QByteArray(R"(,"role":1)");
        QTest::newRow("true") << QByteArray(R"(,"role":true)");
        QTest::newRow("a list") << QByteArray(R"(,"role":["ADMIN"])");
        QTest::newRow("an object") << QByteArray(R"(,"role":{"name":"ADMIN"})");
    }

    void anAccountWithoutARoleTheServerWroteIsAKasir()
    {
        QFETCH(QByteArray, role);
        SyncFixture f;
        std::map<QString, Json> lists = plainLists();
        Json& accounts = lists[QStringLiteral("/api/v1/admin/cashiers")];
        // The role bytes are spliced in before the closing brace, so the missing case adds
        // nothing.
        accounts[0] = parseJson(R"({"id":"USR-001","name":"Admin","active":true)" + role + "}");
        accounts[1] = parseJson(R"({"id":"KSR-02","name":"Baru","active":true)" + role + "}");
        // USR-001's local pin is read before the pull, so the test can check that the pull keeps
        // it.
        const QString pinBefore =
            query(f, QStringLiteral("SELECT pin FROM cashiers WHERE id = 'USR-001'")).first().text("pin");
        scriptLists(f, lists);
        pull(f);

        // The server holds both accounts: both are kept, neither with more rights than a cashier.
        const QList<Row> stored =
            query(f, QStringLiteral("SELECT id, pin, role, active FROM cashiers WHERE id IN ('USR-001', 'KSR-02') "
                                    "ORDER BY id"));
        // Ordered by id, KSR-02 comes before USR-001. The new account has an empty pin, and the
        // existing one keeps the pin it had.
        QCOMPARE(stored.size(), 2);
        QCOMPARE(stored.at(0).text("pin"), QString());
        QCOMPARE(stored.at(1).text("pin"), pinBefore);
        for (const Row& account : stored) {
            QCOMPARE(account.text("role"), QStringLiteral("Kasir"));
            QCOMPARE(account.integer("active"), 1);
        }
    }

    void aPurchaseWhoseDateDoesNotReadIsLeftOut()
    {
        SyncFixture f;
        scriptMasterData(f, R"([{"id":"P1","name":"Teh","price":5000,"active":true}])", "[]");
        // PUR-1's purchased_at is free text, while PUR-2's is an ISO 8601 UTC time.
        f.server.script("GET", QStringLiteral("/api/v1/purchasing/purchases/with-items"),
                        FakeAnswer::json(200, R"([)"
                                              R"({"id":"PUR-1","supplier_id":"S1","branch_id":"BRANCH-001",)"
                                              R"("purchased_at":"kemarin sore","total":1000,"paid":0},)"
                                              R"({"id":"PUR-2","supplier_id":"S1","branch_id":"BRANCH-001",)"
                                              R"("purchased_at":"2024-04-01T03:00:00Z","total":2000,"paid":0}])"));
        // Purchases are also numbered from 1 in the warning.
        QTest::ignoreMessage(QtWarningMsg, "Server purchase 1 skipped: purchased_at does not read as a date");
        pull(f);
        PurchaseStore store(f.database);
        // Only PUR-2 is listed for the branch, and its time reads back in UTC with milliseconds
        // added.
        const QList<Purchase> listed = awaitTask(store.purchases(kBranch));
        QCOMPARE(listed.size(), 1);
        QCOMPARE(listed.first().id, QStringLiteral("PUR-2"));
        QCOMPARE(toIsoUtc(listed.first().date.value()), QStringLiteral("2024-04-01T03:00:00.000Z"));
    }
};

TESSALY_TEST(SyncServerRowsTest)
#include "sync_server_rows_test.moc"
