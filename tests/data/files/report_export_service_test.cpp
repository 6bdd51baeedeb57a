/*
 * Tests the export helpers: how one JSON value becomes a CSV cell, and how a report file is
 * written in blocks. Writing is expected to be all-or-nothing: a cancel or an unwritable path
 * leaves earlier files as they were and creates no new ones. ExportProgress carries both the count
 * of items done and the cancel flag that the writer checks.
 */
#include "data/files/report_export_service.h"

#include "core/app_error.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;

class ReportExportServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every cell is quoted, even null and numbers. Text starting with =, +, - or @, even after
    // leading blanks, gets a leading apostrophe so a spreadsheet keeps it as text.
    void cellsAreQuotedAndFormulasStayText_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("cell");
        QTest::newRow("null") << QByteArray("null") << QStringLiteral(R"("")");
        QTest::newRow("empty text") << QByteArray(R"("")") << QStringLiteral(R"("")");
        QTest::newRow("blank text") << QByteArray(R"("  ")") << QStringLiteral(R"("  ")");
        QTest::newRow("negative integer") << QByteArray("-500") << QStringLiteral(R"("-500")");
        // A whole real keeps its ".0", so it reads back as a real rather than an integer.
        QTest::newRow("whole real") << QByteArray("2.0") << QStringLiteral(R"("2.0")");
        QTest::newRow("real") << QByteArray("0.1") << QStringLiteral(R"("0.1")");
        QTest::newRow("formula") << QByteArray("\"=SUM(A1)\"") << QStringLiteral("\"'=SUM(A1)\"");
            QTest::newRow("blank then plus")
                                 << QByteArray(R"(" +62")") << QStringLiteral(R"("' +62")");
        // The number -500 stays plain, but the text "-500" is prefixed, because only text can
        // carry a formula.
        QTest::newRow("minus as text") << QByteArray(R"("-500")") << QStringLiteral(R"("'-500")");
        QTest::newRow("at") << QByteArray(R"("@cmd")") << QStringLiteral(R"("'@cmd")");
        QTest::newRow("inner equals") << QByteArray(R"("a=b")") << QStringLiteral(R"("a=b")");
        QTest::newRow("double quotes") << QByteArray(R"("Kopi \"Arabika\", 1kg")")
                                       << QStringLiteral(R"("Kopi ""Arabika"", 1kg")");
        // Both rules apply together: the apostrophe first, then every quote doubled.
        QTest::newRow("quoted formula") << QByteArray(R"("=\"x\"")") << QStringLiteral(R"("'=""x""")");
    }

    void cellsAreQuotedAndFormulasStayText()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, cell);
        QCOMPARE(ReportExportService::csvCell(parseJson(value)), cell);
    }

    void blocksAreWrittenWholeOrNotAtAll()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("report.csv"));
        const auto encode = [](qint64 begin, qint64 end) {
            QByteArray block;
            for (qint64 i = begin; i < end; ++i)
                block += "\r\n" + QByteArray::number(i);
            return block;
        };
        ExportProgress progress;
        // Five items in blocks of two are encoded as [0,2), [2,4) and [4,5), written between the
        // head and the tail. progress.done ends at 5.
        QVERIFY(ReportExportService::writeInBlocks(path, "head", 5, 2, encode, "\r\ntail", progress));
        QCOMPARE(progress.done.load(), 5);
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("head\r\n0\r\n1\r\n2\r\n3\r\n4\r\ntail"));
        written.close();

        // A cancel between blocks leaves the earlier file as it was and no other.
        ExportProgress cancelling;
        // The cancel is raised while the first block is encoded, so the writer sees it before the
        // next block.
        const auto cancelAfterFirst = [&](qint64 begin, qint64 end) {
            cancelling.cancelled = true;
            return encode(begin, end);
        };
        // A cancelled write returns false and the earlier report.csv is left in place, still
        // starting with "head".
        QVERIFY(!ReportExportService::writeInBlocks(path, "new", 5, 2, cancelAfterFirst, {}, cancelling));
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll().left(4), QByteArray("head"));
        written.close();
        const QString other = folder.filePath(QStringLiteral("other.csv"));
        ExportProgress cancelled;
        cancelled.cancelled = true;
        // A cancel that is already set before the first block means other.csv is never created.
        QVERIFY(!ReportExportService::writeInBlocks(other, "x", 3, 2, encode, {}, cancelled));
        QVERIFY(!QFile::exists(other));
        // No partial or temporary file is left in the folder after either cancel.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.csv")});
    }

    void anUnwritableFolderIsAStateError()
    {
        QTemporaryDir folder;
        // The folder "missing" does not exist, so the file cannot be opened for writing.
        const QString path = folder.filePath(QStringLiteral("missing/report.pdf"));
        QVERIFY_THROWS_EXCEPTION(StateError, ReportExportService::writeWhole(path, "pdf"));
        ExportProgress progress;
        QVERIFY_THROWS_EXCEPTION(StateError,
                                 ReportExportService::writeInBlocks(
                                     path, "x", 1, 1, [](qint64, qint64) { return QByteArray(); }, {}, progress));
        QVERIFY(!QFile::exists(path));
    }
};

TESSALY_TEST(ReportExportServiceTest)

#include "report_export_service_test.moc"
