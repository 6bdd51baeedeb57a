#include "data/files/master_csv.h"

#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;

namespace {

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
        QTest::newRow("quoted comma") << R"(P1,"Kopi, bubuk",)" << QStringList{"P1", "Kopi, bubuk", ""};
        QTest::newRow("doubled quote") << R"("a""b",c)" << QStringList{"a\"b", "c"};
        QTest::newRow("quote mid field") << R"(ab"c,d"e)" << QStringList{"abc,de"};
        QTest::newRow("empty") << "" << QStringList{""};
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
        const QList<Row> rows = readMasterCsv(QStringLiteral("id,name,id\n\n  \nA,x,B\n"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(fieldTexts(rows[0]), (QStringList{"id=B", "name=x"}));
        QVERIFY(readMasterCsv(QString()).isEmpty());
        QVERIFY(readMasterCsv(QStringLiteral("id,name")).isEmpty());
    }
};

TESSALY_TEST(MasterCsvTest)

#include "master_csv_test.moc"
