/*
 * Checks the row conversions of the master-data records Product, Customer, Supplier, Branch,
 * Cashier and CompanyProfile. fromMap reads a Row of SQL values into a record and toMap writes it
 * back. The tests fix the exact columns and defaults that toMap writes and how missing or null
 * columns are filled. They cover which value kinds throw TypeError, how the active flag is read,
 * and the fallback to a camelCase tax id. They also check that the with* helpers return copies
 * that differ in one field only.
 */
#include "domain/master_data.h"
#include "core/app_error.h"
#include "row_test_support.h"
#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;

namespace {

// Every column holds a value other than its default (active 0, unit "gelas", min_stock 2.0), so a
// round trip cannot pass by falling back to defaults; the padded name must come back untrimmed.
const Row productRow{
    {"id", QStringLiteral("SKU-1")},
    {"name", QStringLiteral(" Kopi Susu ")},
    {"price", qint64(15000)},
    {"barcode", QStringLiteral("8991234567890")},
    {"stock", 12.5},
    {"category", QStringLiteral("Minuman")},
    {"active", qint64(0)},
    {"image_path", QStringLiteral("C:\\img\\kopi.jpg")},
    {"cost", qint64(9000)},
    {"unit", QStringLiteral("gelas")},
    {"min_stock", 2.0},
};

// Reads the row, writes it back unchanged, and reads its own row form back to an equal record.
template <typename Record>
void checkRoundTrip(const Row& row)
{
    // The check runs in both directions: toMap has to reproduce the input row exactly, and reading
    // that written row has to give a record equal to the first.
    const Record record = Record::fromMap(row);
    QCOMPARE(record.toMap(), row);
    QVERIFY(Record::fromMap(record.toMap()) == record);
}

}  // namespace

class MasterDataTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rowFormsRoundTrip()
    {
        checkRoundTrip<Product>(productRow);
        checkRoundTrip<Customer>({{"id", QStringLiteral("C1")},
                                  {"name", QStringLiteral("Budi")},
                                  {"phone", QStringLiteral("0812")},
                                  {"email", QStringLiteral("budi@example.com")},
                                  {"address", QStringLiteral("Jl. Merdeka 1")},
                                  {"points", qint64(120)}});
        // An empty email string is kept as an empty string rather than dropped or nulled.
        checkRoundTrip<Supplier>({{"id", QStringLiteral("S1")},
                                  {"name", QStringLiteral("PT Sumber")},
                                  {"phone", QStringLiteral("021")},
                                  {"address", QStringLiteral("Bekasi")},
                                  {"email", QStringLiteral("")},
                                  {"tax_id", QStringLiteral("01.234.567.8-901.000")}});
        // A non-default time zone and active 0 are used so that neither is overwritten by the
        // Branch defaults.
        checkRoundTrip<Branch>({{"id", QStringLiteral("B1")},
                                {"name", QStringLiteral("Pusat")},
                                {"address", QStringLiteral("Jakarta")},
                                {"phone", QStringLiteral("021")},
                                {"image_url", QStringLiteral("/img/b1.png")},
                                {"time_zone", QStringLiteral("Asia/Makassar")},
                                {"active", qint64(0)}});
        checkRoundTrip<Cashier>({{"id", QStringLiteral("U1")},
                                 {"name", QStringLiteral("Sari")},
                                 {"pin", QStringLiteral("pbkdf2$abc")},
                                 {"role", QStringLiteral("admin")},
                                 {"active", qint64(1)}});
        // CompanyProfile keeps its id as an integer column, unlike the text ids of the other
        // records.
        checkRoundTrip<CompanyProfile>({{"id", qint64(1)},
                                        {"name", QStringLiteral("Toko Maju")},
                                        {"legal_name", QStringLiteral("PT Toko Maju")},
                                        {"address", QStringLiteral("Bandung")},
                                        {"phone", QStringLiteral("022")},
                                        {"email", QStringLiteral("info@maju.id")},
                                        {"tax_id", QStringLiteral("NPWP")},
                                        {"logo_path", QStringLiteral("/logo.png")},
                                        {"receipt_footer", QStringLiteral("Sampai jumpa")},
                                        {"qris_image_path", QStringLiteral("/qris.png")},
                                        {"qris_merchant_name", QStringLiteral("MAJU")},
                                        {"qris_nmid", QStringLiteral("ID123")}});
    }

    void productDefaultsForMissingColumns()
    {
        // Only id, name and price are given, the three columns that the required-key and
        // wrong-kind cases show Product cannot do without.
        const Product product =
            Product::fromMap({{"id", QStringLiteral("P1")}, {"name", QStringLiteral("Teh")}, {"price", qint64(5000)}});
        // These are the Product defaults: empty barcode and image path, stock 0.0, category
        // "Umum", active 1, cost 0, unit "pcs", min_stock 5.0.
        const Row expected{{"id", QStringLiteral("P1")},
                           {"name", QStringLiteral("Teh")},
                           {"price", qint64(5000)},
                           {"barcode", QStringLiteral("")},
                           {"stock", 0.0},
                           {"category", QStringLiteral("Umum")},
                           {"active", qint64(1)},
                           {"image_path", QStringLiteral("")},
                           {"cost", qint64(0)},
                           {"unit", QStringLiteral("pcs")},
                           {"min_stock", 5.0}};
        QCOMPARE(product.toMap(), expected);

        // Setting each optional column to SQL null has to give the same defaults as leaving it
        // out.
        Row nulls = expected;
        for (const char* column : {"barcode", "stock", "category", "active", "image_path", "cost", "unit", "min_stock"})
            nulls.set(QString::fromLatin1(column), nullptr);
        QCOMPARE(Product::fromMap(nulls).toMap(), expected);
    }

    // Integers are widened to reals for stock and min_stock (7 becomes 7.0), though the wrong-kind
    // cases show that a real price or cost is refused, so widening goes one way only.
    void wholeNumberStockIsReadAsReal()
    {
        Row row = productRow;
        row.set("stock", qint64(7));
        row.set("min_stock", qint64(3));
        const Row written = Product::fromMap(row).toMap();
        QCOMPARE(written.value("stock"), SqlValue(7.0));
        QCOMPARE(written.value("min_stock"), SqlValue(3.0));
    }

    // Only the integer 1 means active. Other integers such as 2 or -1 mean inactive, and null
    // falls back to the default, active.
    void activeFlag_data()
    {
        QTest::addColumn<SqlValue>("stored");
        QTest::addColumn<bool>("active");
        QTest::newRow("1") << SqlValue(qint64(1)) << true;
        QTest::newRow("0") << SqlValue(qint64(0)) << false;
        QTest::newRow("2") << SqlValue(qint64(2)) << false;
        QTest::newRow("-1") << SqlValue(qint64(-1)) << false;
        QTest::newRow("null") << SqlValue(nullptr) << true;
    }
    void activeFlag()
    {
        QFETCH(SqlValue, stored);
        QFETCH(bool, active);
        Row row = productRow;
        row.set("active", stored);
        const Product product = Product::fromMap(row);
        QCOMPARE(product.active, active);
        // The flag is written back as 1 or 0, so a stored 2 comes back as 0.
        QCOMPARE(product.toMap().value("active"), SqlValue(qint64(active ? 1 : 0)));

        // Branch and Cashier read the flag by the same rule as Product.
        Row branch{{"id", QStringLiteral("B1")}, {"name", QStringLiteral("Pusat")}, {"active", stored}};
        QCOMPARE(Branch::fromMap(branch).active, active);
        Row account{{"id", QStringLiteral("U1")},
                    {"name", QStringLiteral("Sari")},
                    {"pin", QStringLiteral("1234")},
                    {"active", stored}};
        QCOMPARE(Cashier::fromMap(account).active, active);
    }

    // Each row swaps one Product column for a value of another SQL kind. Price has no default, so
    // even null throws.
    void productRejectsValuesOfAnotherKind_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<SqlValue>("stored");
        QTest::newRow("price null") << "price" << SqlValue(nullptr);
        QTest::newRow("price as text") << "price" << SqlValue(QStringLiteral("1500"));
        QTest::newRow("price as real") << "price" << SqlValue(1500.0);
        QTest::newRow("id as integer") << "id" << SqlValue(qint64(1));
        QTest::newRow("cost as real") << "cost" << SqlValue(9000.0);
        QTest::newRow("stock as text") << "stock" << SqlValue(QStringLiteral("12"));
        QTest::newRow("active as text") << "active" << SqlValue(QStringLiteral("1"));
        QTest::newRow("active as real") << "active" << SqlValue(1.0);
        QTest::newRow("category as integer") << "category" << SqlValue(qint64(3));
    }
    void productRejectsValuesOfAnotherKind()
    {
        QFETCH(QString, column);
        QFETCH(SqlValue, stored);
        Row row = productRow;
        row.set(column, stored);
        QVERIFY_THROWS_EXCEPTION(TypeError, Product::fromMap(row));
    }

    // Each call leaves out or mistypes one value the record cannot do without: Product name,
    // Customer name or a real points value, Supplier id, Branch name, Cashier pin, CompanyProfile
    // name.
    void requiredKeysOfTheOtherRecords()
    {
        QVERIFY_THROWS_EXCEPTION(TypeError, Product::fromMap({{"id", QStringLiteral("P1")}, {"price", qint64(1)}}));
        QVERIFY_THROWS_EXCEPTION(TypeError, Customer::fromMap({{"id", QStringLiteral("C1")}, {"name", nullptr}}));
        QVERIFY_THROWS_EXCEPTION(
            TypeError,
            Customer::fromMap({{"id", QStringLiteral("C1")}, {"name", QStringLiteral("Budi")}, {"points", 1.5}}));
        QVERIFY_THROWS_EXCEPTION(TypeError, Supplier::fromMap({{"name", QStringLiteral("PT Sumber")}}));
        QVERIFY_THROWS_EXCEPTION(TypeError, Branch::fromMap({{"id", QStringLiteral("B1")}}));
        QVERIFY_THROWS_EXCEPTION(TypeError,
                                 Cashier::fromMap({{"id", QStringLiteral("U1")}, {"name", QStringLiteral("Sari")}}));
        QVERIFY_THROWS_EXCEPTION(TypeError, CompanyProfile::fromMap({{"id", qint64(1)}}));
    }

    void defaultsOfTheOtherRecords()
    {
        const Row named{{"id", QStringLiteral("X")}, {"name", QStringLiteral("Nama")}};
        const Customer customer = Customer::fromMap(named);
        QCOMPARE(customer.points, 0);
        QCOMPARE(customer.phone, QString());
        // A Branch without a time zone gets Asia/Jakarta and is active.
        QCOMPARE(Branch::fromMap(named).timeZone, "Asia/Jakarta");
        QVERIFY(Branch::fromMap(named).active);

        Row account = named;
        account.set("pin", QStringLiteral("1234"));
        QCOMPARE(Cashier::fromMap(account).role, "Kasir");

        // A CompanyProfile needs only a name; its id defaults to 1 and is written as an integer.
        const CompanyProfile profile = CompanyProfile::fromMap({{"name", QStringLiteral("Toko")}});
        QCOMPARE(profile.receiptFooter, "Terima kasih atas kunjungan Anda");
        QCOMPARE(profile.toMap().value("id"), SqlValue(qint64(1)));
    }

    // The camelCase taxId column is read only when tax_id is absent, and the record always writes
    // tax_id.
    void supplierTaxIdFallsBackToCamelCase()
    {
        const Row camel{{"id", QStringLiteral("S1")}, {"name", QStringLiteral("PT")}, {"taxId", QStringLiteral("T-1")}};
        QCOMPARE(Supplier::fromMap(camel).taxId, "T-1");
        QCOMPARE(Supplier::fromMap(camel).toMap().value("tax_id"), SqlValue(QStringLiteral("T-1")));
        QVERIFY(!Supplier::fromMap(camel).toMap().contains("taxId"));

        // With both columns present, the snake_case value T-2 wins over T-1.
        Row both = camel;
        both.set("tax_id", QStringLiteral("T-2"));
        QCOMPARE(Supplier::fromMap(both).taxId, "T-2");
    }

    // Columns the record does not know, including an active flag that Customer has no field for,
    // are dropped; toMap writes Customer's six columns in this fixed order.
    void columnsOutsideTheRecordAreIgnored()
    {
        const Row row{{"id", QStringLiteral("C1")},
                      {"name", QStringLiteral("Budi")},
                      {"active", qint64(0)},
                      {"updated_at", qint64(5)}};
        const Row written = Customer::fromMap(row).toMap();
        QCOMPARE(written.columns(), QStringList({"id", "name", "phone", "email", "address", "points"}));
    }

    void copiesChangeOneField()
    {
        const Product product = Product::fromMap(productRow);
        Row repriced = product.toMap();
        repriced.set("price", qint64(12000));
        // A repriced copy has to equal a record read from a row that differs only in price.
        QVERIFY(product.withPrice(12000) == Product::fromMap(repriced));

        // The aggregate order here is id, name, pin, role, active; setting the role back has to
        // give a record equal to the original.
        const Cashier cashier{"U1", "Sari", "1234", "Kasir", true};
        const Cashier promoted = cashier.withRole(QStringLiteral("Manager"));
        QCOMPARE(promoted.role, "Manager");
        QVERIFY(promoted.withRole(QStringLiteral("Kasir")) == cashier);
    }
};

TESSALY_TEST(MasterDataTest)
#include "master_data_test.moc"
