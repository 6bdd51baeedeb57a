/*
 * Tests the master-data CSV reader: splitCsvLine's quote handling, readMasterCsv's header
 * normalization and row building, and the line and field limits from import_limits beyond which
 * readMasterCsv throws FormatError. Rows are compared as column=value texts in column order, so
 * the tests check both which columns exist and what each one holds.
 */
#include "data/files/master_csv.h"

#include "core/app_error.h"
#include "data/files/import_limits.h"
#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;

namespace {

// Renders a row as column=value entries in the row's own column order, empty values included.
QStringList fieldTexts(const Row& row)
{
    QStringList values;
    for (const QString& column : row.columns())
        values.append(column + QLatin1Char('=') + row.text(column));
    return values;
}

}  // namespace

class MasterCsvTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void splitHandlesQuotes_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QStringList>("fields");
        // The quotes hide the comma, and a trailing comma yields a final empty field.
        QTest::newRow("quoted comma") << R"(P1,"Kopi, bubuk",)" << QStringList{"P1", "Kopi, bubuk", ""};
        QTest::newRow("doubled quote") << R"("a""b",c)" << QStringList{"a\"b", "c"};
        // Quotes may open and close inside a field: ab"c,d"e is one field, abc,de, with both
        // quotes removed.
        QTest::newRow("quote mid field") << R"(ab"c,d"e)" << QStringList{"abc,de"};
        // An empty line still gives one empty field.
        QTest::newRow("empty") << "" << QStringList{""};
        // Only commas separate fields, so semicolons stay inside the field.
        QTest::newRow("semicolons") << "id;name" << QStringList{"id;name"};
    }
    void splitHandlesQuotes()
    {
        QFETCH(QString, line);
        QFETCH(QStringList, fields);
        QCOMPARE(splitCsvLine(line), fields);
    }

    void headerCellsAreTrimmedLowerCasedAndTheMarkDropped()
    {
        const QList<Row> rows =
            readMasterCsv(QStringLiteral("\uFEFFID, Name ,MIN_STOCK\r\nP1,Kopi\rP2 , Teh ,3,extra\n"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(fieldTexts(rows[0]), (QStringList{"id=P1", "name=Kopi", "min_stock="}));
        QCOMPARE(fieldTexts(rows[1]), (QStringList{"id=P2", "name=Teh", "min_stock=3"}));
    }

    void blankLinesAreSkippedAndTheLaterDuplicateWins()
    {
        // The header names id twice and the later column wins, so id is B; the empty and all-space
        // lines make no rows.
        const QList<Row> rows = readMasterCsv(QStringLiteral("id,name,id\n\n  \nA,x,B\n"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(fieldTexts(rows[0]), (QStringList{"id=B", "name=x"}));
        // Empty text, or a header with no rows, gives an empty list.
        QVERIFY(readMasterCsv(QString()).isEmpty());
        QVERIFY(readMasterCsv(QStringLiteral("id,name")).isEmpty());
    }

    void linesAndFieldsAreRefusedPastTheirCount_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // The exact messages expected, with the limits written using dots as thousands separators.
        const QString tooManyLines = QStringLiteral("File CSV melebihi batas 1.048.576 baris; file ditolak");
        const QString tooManyFields = QStringLiteral("Baris CSV berisi lebih dari 16.384 kolom; file ditolak");
        QTest::newRow("blank lines past the grid")
            << QStringLiteral("id,name") + QString(int(kMaxCsvLines), QLatin1Char('\n')) << tooManyLines;
        QTest::newRow("CR LF lines past the grid")
            << QStringLiteral("id,name") + QStringLiteral("\r\n").repeated(int(kMaxCsvLines)) << tooManyLines;
        QTest::newRow("a line of commas")
            << QStringLiteral("id,name\n") + QString(int(kMaxCsvFields), QLatin1Char(',')) << tooManyFields;
        // The header line is held to the same field limit.
        QTest::newRow("a header of commas") << QString(int(kMaxCsvFields), QLatin1Char(',')) << tooManyFields;
    }

    void linesAndFieldsAreRefusedPastTheirCount()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        QString failure;
        // failure stays empty when nothing is thrown, so the comparison also fails if no error is
        // raised.
        try {
            readMasterCsv(text);
        } catch (const FormatError& error) {
            failure = error.message();
        }
        QCOMPARE(failure, message);
    }

    void theGridItselfIsRead()
    {
        const QList<Row> rows =
            readMasterCsv(QStringLiteral("id") + QString(int(kMaxCsvFields) - 1, QLatin1Char(',')) +
                          QString(int(kMaxCsvLines) - 2, QLatin1Char('\n')) + QStringLiteral("\nP1"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().text("id"), QStringLiteral("P1"));
    }
};

TESSALY_TEST(MasterCsvTest)

#include "master_csv_test.moc"
