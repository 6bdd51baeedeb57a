/*
 * Checks checkImportRows on CSV text parsed by readMasterCsv. For each master type, the check
 * splits rows into good rows and problems. Good rows keep only the columns that type stores and
 * have their product numbers converted. Each problem pairs a row number with a message. Row
 * numbers count the header as 1, so the first data row is 2, and a blank line is not counted. The
 * data-driven cases set the product number rules: whole price and cost up to 10,000,000,000,000,
 * decimal stock and minimum stock up to 1,000,000,000, and nothing negative, empty, localized or
 * non-finite.
 */
#include "pages/master_data/import_row_check.h"

#include "data/files/master_csv.h"
#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;

namespace {

const QString kProductCsvHeader = QStringLiteral("id,name,barcode,category,cost,price,stock,unit,min_stock\n");
const QString kMissing = QStringLiteral("Kolom id/name wajib tersedia dan tidak boleh kosong");
const QString kBadNumber = QStringLiteral("Harga/modal/stok/minimum stok harus angka tidak negatif");

// Runs the parse and the check together, so every case also covers how readMasterCsv splits the
// text into rows and columns.
ImportCheck check(const QString& type, const QString& csv)
{
    return checkImportRows(type, readMasterCsv(csv));
}

}  // namespace

class ImportRowCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aByteOrderMarkStillGivesId()
    {
        // The text starts with a byte order mark, yet the first header must still read as id;
        // otherwise the row would be refused for a missing id.
        const ImportCheck result = check("customers", QStringLiteral("\uFEFFid,name,phone,email\nC1,Budi,08,\n"));
        QCOMPARE(result.goodRows.size(), 1);
        QCOMPARE(result.goodRows.first().text("id"), QStringLiteral("C1"));
        QVERIFY(result.problems.isEmpty());
    }

    void aSemicolonFileHasOnlyProblemRows()
    {
        // Only commas separate fields, so the whole header is one column named
        // "id;name;phone;email" and every row lacks id and name; the two rows are reported as rows
        // 2 and 3.
        const ImportCheck result = check("customers", "id;name;phone;email\nC1;Budi;08;a\nC2;Ani;09;b\n");
        QVERIFY(result.goodRows.isEmpty());
        QCOMPARE(result.problems, (QList<ImportProblem>{{2, kMissing}, {3, kMissing}}));
    }

    void requiredColumnsDependOnTheType()
    {
        QCOMPARE(check("customers", "id,name,phone,email\nC1,Budi,08,a\n").goodRows.size(), 1);
        // Both supplier rows get kMissing even though S1 fills every column of this header, so the
        // supplier type requires columns the customer type does not.
        const ImportCheck suppliers = check("suppliers", "id,name,phone,email,address\nS1,Alfa,08,a,Jl\nS2,Beta,,,\n");
        QCOMPARE(suppliers.problems, (QList<ImportProblem>{{2, kMissing}, {3, kMissing}}));
        // An id made of a single space counts as empty.
        QCOMPARE(check("customers", "id,name,phone,email\n ,Budi,08,a\n").problems,
                 (QList<ImportProblem>{{2, kMissing}}));
    }

    void productNumbersMustBePlainAndNonNegative_data()
    {
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("stock");
        QTest::addColumn<bool>("good");
        // In "plain" the stock 2.5 stays a decimal while price and cost become whole numbers, as
        // the checks in the test body expect.
        QTest::newRow("plain") << "9000"
                               << "15000"
                               << "2.5" << true;
        // A point used as thousands separator and a trailing .0 are both refused, so price and
        // cost take plain digits only.
        QTest::newRow("thousands point") << "9000"
                                         << "15.000"
                                         << "1" << false;
        QTest::newRow("price with decimals") << "9000"
                                             << "15000.0"
                                             << "1" << false;
        QTest::newRow("empty cost") << ""
                                    << "15000"
                                    << "1" << false;
        // The quotes keep the comma inside the stock field, so the field reaches the check as 2,5
        // instead of splitting the row into an extra column.
        QTest::newRow("decimal comma") << "9000"
                                       << "15000"
                                       << "\"2,5\"" << false;
        // Words that some parsers read as non-finite numbers are refused like any other
        // non-number.
        QTest::newRow("NaN") << "9000"
                             << "15000"
                             << "NaN" << false;
        QTest::newRow("Infinity") << "9000"
                                  << "15000"
                                  << "Infinity" << false;
        QTest::newRow("negative") << "-1"
                                  << "15000"
                                  << "1" << false;
    }
    void productNumbersMustBePlainAndNonNegative()
    {
        QFETCH(QString, cost);
        QFETCH(QString, price);
        QFETCH(QString, stock);
        QFETCH(bool, good);
        // arg fills %1, %2 and %3 with cost, price and stock; barcode 899 and min_stock 1 stay
        // fixed in every row.
        const ImportCheck result =
            check("products",
                  kProductCsvHeader + QStringLiteral("P1,Kopi,899,Minuman,%1,%2,%3,pcs,1\n").arg(cost, price, stock));
        QCOMPARE(result.goodRows.size(), good ? 1 : 0);
        if (good) {
            const Row& row = result.goodRows.first();
            // Price and cost come back as qint64, while stock and min_stock come back as double,
            // even the whole min_stock of 1.
            QCOMPARE(row.value("price"), SqlValue(qint64(15000)));
            QCOMPARE(row.value("cost"), SqlValue(qint64(9000)));
            QCOMPARE(row.value("stock"), SqlValue(2.5));
            QCOMPARE(row.value("min_stock"), SqlValue(1.0));
        } else {
            // The single data row gives exactly one problem on row 2, whichever of the three
            // fields is wrong.
            QCOMPARE(result.problems, (QList<ImportProblem>{{2, kBadNumber}}));
        }
    }

    void productNumbersMustStayWithinWhatAShopRecords_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("problem");
        // 10000000000000 is the largest price accepted; one more is refused with the limit
        // message, not the bad-number message.
        QTest::newRow("price at the rupiah limit") << "P1,Kopi,1,M,0,10000000000000,1,pcs,1" << QString();
        QTest::newRow("price one past the limit")
            << "P1,Kopi,1,M,0,10000000000001,1,pcs,1"
            << "Harga/modal melebihi batas Rp10.000.000.000.000 yang dapat dicatat";
        // Even the largest qint64 parses and is reported against the limit, so a huge value is
        // never reported as a bad number.
        QTest::newRow("price of the largest qint64")
            << "P1,Kopi,1,M,0,9223372036854775807,1,pcs,1"
            << "Harga/modal melebihi batas Rp10.000.000.000.000 yang dapat dicatat";
        QTest::newRow("cost of the largest qint64")
            << "P1,Kopi,1,M,9223372036854775807,5,1,pcs,1"
            << "Harga/modal melebihi batas Rp10.000.000.000.000 yang dapat dicatat";
        QTest::newRow("stock at the limit") << "P1,Kopi,1,M,0,5,1000000000,pcs,1" << QString();
        // Exponent notation parses for stock, so 1e308 fails only on the limit.
        QTest::newRow("stock 1e308") << "P1,Kopi,1,M,0,5,1e308,pcs,1"
                                     << "Stok/minimum stok melebihi batas 1.000.000.000";
        // A half past the limit is refused, so the stock limit is compared with the decimal value,
        // not after rounding.
        QTest::newRow("minimum stock past the limit") << "P1,Kopi,1,M,0,5,1,pcs,1000000000.5"
                                                      << "Stok/minimum stok melebihi batas 1.000.000.000";
    }

    void productNumbersMustStayWithinWhatAShopRecords()
    {
        QFETCH(QString, line);
        QFETCH(QString, problem);
        const ImportCheck result = check("products", kProductCsvHeader + line + QLatin1Char('\n'));
        if (problem.isEmpty())
            QCOMPARE(result.goodRows.size(), 1);
        else
            QCOMPARE(result.problems, (QList<ImportProblem>{{2, problem}}));
    }

    void goodRowsKeepOnlyTheColumnsTheTypeStores()
    {
        QString header = QStringLiteral("note,id,name,phone,email,address");
        QString line = QStringLiteral("x,C1,Budi,08,b@x.id,Jl. Mawar");
        // All 10,000 extra columns after the stored ones must be dropped from the good row.
        for (int column = 0; column < 10'000; ++column) {
            header += QStringLiteral(",extra%1").arg(column);
            line += QStringLiteral(",v");
        }
        const ImportCheck customers = check("customers", header + QLatin1Char('\n') + line + QLatin1Char('\n'));
        QCOMPARE(customers.goodRows.size(), 1);
        QCOMPARE(customers.goodRows.first().columns(), QStringList({"id", "name", "phone", "email", "address"}));
        QCOMPARE(customers.goodRows.first().text("address"), QStringLiteral("Jl. Mawar"));

        // kProductCsvHeader ends with a newline, so prefixing "extra," puts an unknown first
        // column before the product columns, and the data line starts with a value for it.
        const ImportCheck products = check(
            "products", QStringLiteral("extra,") + kProductCsvHeader + QStringLiteral("e,P1,Kopi,1,M,0,5,1,pcs,1\n"));
        QCOMPARE(products.goodRows.first().columns(),
                 QStringList({"id", "name", "barcode", "category", "cost", "price", "stock", "unit", "min_stock"}));
    }

    void rowsAfterABlankLineAreNumberedOneLower()
    {
        // The blank line is not counted: ",E,," is the sixth line of the text but is reported as
        // row 5.
        const ImportCheck result = check("customers", "id,name,phone,email\nC1,A,,\nC2,B,,\nC3,C,,\n\n,E,,\n");
        QCOMPARE(result.problems, (QList<ImportProblem>{{5, kMissing}}));
    }

    void oneProblemAmongTwoHundred()
    {
        QString csv = QStringLiteral("id,name,phone,email\n");
        for (int row = 0; row < 200; ++row)
            csv += QStringLiteral("C%1,Nama %1,,\n").arg(row);
        // The header is row 1 and the 200 good rows are rows 2 to 201, so this row is 202.
        csv += QStringLiteral("C-bad,,,\n");
        const ImportCheck result = check("customers", csv);
        QCOMPARE(result.goodRows.size(), 200);
        QCOMPARE(result.problems, (QList<ImportProblem>{{202, kMissing}}));
    }
};

TESSALY_TEST(ImportRowCheckTest)

#include "import_row_check_test.moc"
