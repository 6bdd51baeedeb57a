#include "data/sync/stream_lines.h"

#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;

class StreamLinesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void linesEndAtAnyBreakHoweverTheStreamIsCut()
    {
        StreamLines lines;
        QList<QByteArray> taken;
        const auto take = [&taken](const QByteArray& line) {
            taken.append(line);
            return true;
        };
        for (const QByteArray& piece :
             {QByteArray("event: cha"), QByteArray("nge\r"), QByteArray("\ndata: {}\r\r\n"), QByteArray("tail")})
            QVERIFY(lines.feed(piece, take));
        QCOMPARE(taken, (QList<QByteArray>{"event: change", "data: {}", ""}));
        QCOMPARE(lines.unfinished(), QByteArray("tail"));
    }

    void aLongLineIsRefusedBeforeItsBytesAreKept_data()
    {
        QTest::addColumn<qsizetype>("chunkBytes");
        QTest::newRow("one chunk of 32 MiB") << qsizetype(32 * 1024 * 1024);
        QTest::newRow("chunks of 64 KiB") << qsizetype(64 * 1024);
    }

    void aLongLineIsRefusedBeforeItsBytesAreKept()
    {
        QFETCH(qsizetype, chunkBytes);
        StreamLines lines;
        const auto take = [](const QByteArray&) { return true; };
        const QByteArray chunk(chunkBytes, 'x');
        bool refused = false;
        for (qsizetype fed = 0; !refused && fed < 32 * 1024 * 1024; fed += chunkBytes) {
            try {
                lines.feed(chunk, take);
            } catch (const FormatError& error) {
                QCOMPARE(error.message(), QStringLiteral("Realtime mengirim baris yang terlalu panjang"));
                refused = true;
            }
        }
        QVERIFY(refused);
        QVERIFY(lines.unfinished().size() <= kMaxStreamLineBytes);
        QVERIFY(lines.unfinished().capacity() <= 2 * kMaxStreamLineBytes);
    }

    void aLineOfExactlyTheCapPasses()
    {
        StreamLines lines;
        qsizetype longest = 0;
        const auto take = [&longest](const QByteArray& line) {
            longest = std::max(longest, line.size());
            return true;
        };
        QVERIFY(lines.feed(QByteArray(kMaxStreamLineBytes - 1, 'x'), take));
        QVERIFY(lines.feed(QByteArray("x\n"), take));
        QCOMPARE(longest, kMaxStreamLineBytes);
    }
};

TESSALY_TEST(StreamLinesTest)
#include "stream_lines_test.moc"
