/*
 * Tests MasterTemplateService, which builds an xlsx import template for each master data type,
 * along with its column-letter and XML-escaping helpers. Parts are read back out of the zip
 * through ZipReader, capped at kMaxSheetBytes, and checked as XML text: sheet1 is the data sheet
 * with a filtered, frozen header row, and sheet2 holds the hint rows. An unfilled template must
 * also read back as zero rows through OfflineXlsxService, which ties the writer to the importer.
 */
#include "data/files/master_template_service.h"

#include "core/app_error.h"
#include "data/files/import_limits.h"
#include "data/files/offline_xlsx_service.h"
#include "data/files/zip_archive.h"
#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;

namespace {

QString part(const QByteArray& workbook, const QString& name)
{
    // Reads one named part as UTF-8 text, handing ZipReader the size cap and the message it uses
    // for a part over kMaxSheetBytes.
    return QString::fromUtf8(ZipReader(workbook).read(name, kMaxSheetBytes, QStringLiteral("too large")));
}

}  // namespace

class MasterTemplateServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void columnLettersCountInBase26()
    {
        // Zero-based indexes in bijective base 26: 25 is Z, 26 is AA, 701 is ZZ (26 + 26 × 26 -
        // 1), and 702 starts three letters.
        QCOMPARE(MasterTemplateService::columnLetters(0), QStringLiteral("A"));
        QCOMPARE(MasterTemplateService::columnLetters(25), QStringLiteral("Z"));
        QCOMPARE(MasterTemplateService::columnLetters(26), QStringLiteral("AA"));
        QCOMPARE(MasterTemplateService::columnLetters(701), QStringLiteral("ZZ"));
        QCOMPARE(MasterTemplateService::columnLetters(702), QStringLiteral("AAA"));
    }

    void xmlEscapesMarkupButNotApostrophes()
    {
        // Ampersand, angle brackets and double quotes are escaped, while the apostrophe passes
        // through unchanged.
        QCOMPARE(MasterTemplateService::xml(QStringLiteral(R"(a&b<c>"d"'e)")),
                 QStringLiteral("a&amp;b&lt;c&gt;&quot;d&quot;'e"));
    }

    void eachTypeSpansItsColumns_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("last");
        QTest::addColumn<int>("hintRows");
        QTest::newRow("products") << "products"
                                  << "I" << 10;
        QTest::newRow("customers") << "customers"
                                   << "E" << 6;
        QTest::newRow("suppliers") << "suppliers"
                                   << "F" << 7;
        QTest::newRow("users") << "users"
                               << "E" << 6;
    }
    void eachTypeSpansItsColumns()
    {
        QFETCH(QString, type);
        QFETCH(QString, last);
        QFETCH(int, hintRows);
        const QByteArray workbook = MasterTemplateService::build(type, Timestamp{});
        const QString data = part(workbook, QStringLiteral("xl/worksheets/sheet1.xml"));
        QVERIFY(data.startsWith(QLatin1String(R"(<?xml version="1.0" encoding="UTF-8"?>)")));
        // The dimension covers two rows, while the filter covers only header row 1.
        QVERIFY(data.contains(QStringLiteral(R"(<dimension ref="A1:%1"/>)").arg(last + "2")));
        QVERIFY(data.contains(QStringLiteral(R"(<autoFilter ref="A1:%1"/>)").arg(last + "1")));
        // Freezes the header row, so the scrolling area starts at A2.
        QVERIFY(data.contains(QLatin1String(R"(<pane ySplit="1" topLeftCell="A2" activePane="bottomLeft" )"
                                            R"(state="frozen"/>)")));
        const QString hints = part(workbook, QStringLiteral("xl/worksheets/sheet2.xml"));
        // Row hintRows exists and the next row does not, so the hint sheet ends exactly there.
        QVERIFY(hints.contains(QStringLiteral(R"(<row r="%1">)").arg(hintRows)));
        QVERIFY(!hints.contains(QStringLiteral(R"(<row r="%1">)").arg(hintRows + 1)));

        // Unfilled, it passes the reader's header check and gives no rows.
        QVERIFY(OfflineXlsxService().readRows(workbook).isEmpty());
    }

    void partsAreWrittenInTheirOrder()
    {
        const QByteArray workbook = MasterTemplateService::build(QStringLiteral("customers"), Timestamp{});
        qsizetype previous = -1;
        // Each name's first position in the archive bytes must be larger than the last, so the
        // parts are stored in this order.
        for (const char* name : {"xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml", "xl/workbook.xml",
                                 "xl/_rels/workbook.xml.rels", "xl/styles.xml", "_rels/.rels", "[Content_Types].xml"}) {
            // A missing name gives -1, which is never greater than previous, so the check fails.
            const qsizetype at = workbook.indexOf(name);
            QVERIFY2(at > previous, name);
            previous = at;
        }
        QVERIFY(part(workbook, QStringLiteral("xl/styles.xml")).contains(QLatin1String("FF174A78")));
    }

    void theEnDashIsWrittenAsUtf8()
    {
        const QByteArray hints =
            ZipReader(MasterTemplateService::build(QStringLiteral("users"), Timestamp{}))
                .read(QStringLiteral("xl/worksheets/sheet2.xml"), kMaxSheetBytes, QStringLiteral("too large"));
        QVERIFY(
            hints.contains("PIN 6\xE2\x80\x93"
                           "12 angka; jangan gunakan PIN umum"));
    }

    void anUnknownTypeIsRefused()
    {
        try {
            // branches is not a template type, so build must throw ArgumentError with this
            // message; reaching QFAIL means nothing was thrown.
            MasterTemplateService::build(QStringLiteral("branches"), Timestamp{});
            QFAIL("no refusal");
        } catch (const ArgumentError& error) {
            QCOMPARE(error.message(), QStringLiteral("Jenis template tidak dikenal"));
        }
    }
};

TESSALY_TEST(MasterTemplateServiceTest)

#include "master_template_service_test.moc"
