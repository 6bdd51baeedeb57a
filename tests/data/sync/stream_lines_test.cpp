/*
 * Tests StreamLines, which splits fed bytes into lines, hands each finished line to a callback and
 * keeps the unfinished tail between feeds. A line ends at LF, CR or CRLF, even when a CRLF is
 * split across two feeds. A line longer than kMaxStreamLineBytes is dropped whole without its
 * bytes being buffered, while a line of exactly the cap passes.
 */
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
        // The CR and LF that arrive in separate pieces end one line, not two. "\r\r\n" yields the
        // data line and then one empty line. "tail" has no break, so it stays unfinished.
        for (const QByteArray& piece :
             {QByteArray("event: cha"), QByteArray("nge\r"), QByteArray("\ndata: {}\r\r\n"), QByteArray("tail")})
            QVERIFY(lines.feed(piece, take));
        QCOMPARE(taken, (QList<QByteArray>{"event: change", "data: {}", ""}));
        QCOMPARE(lines.unfinished(), QByteArray("tail"));
    }

    void aLongLineIsDroppedWithoutBeingKept_data()
    {
        QTest::addColumn<qsizetype>("chunkBytes");
        QTest::newRow("one chunk of 32 MiB") << qsizetype(32 * 1024 * 1024);
        QTest::newRow("chunks of 64 KiB") << qsizetype(64 * 1024);
    }

    void aLongLineIsDroppedWithoutBeingKept()
    {
        QFETCH(qsizetype, chunkBytes);
        StreamLines lines;
        QList<QByteArray> taken;
        const auto take = [&taken](const QByteArray& line) {
            taken.append(line);
            return true;
        };
        // Were it kept, the line would read as a change event.
        QVERIFY(lines.feed("event: change", take));
        const QByteArray chunk(chunkBytes, ' ');
        for (qsizetype fed = 0; fed < 32 * 1024 * 1024; fed += chunkBytes) {
            QVERIFY(lines.feed(chunk, take));
            // On every feed the buffer's capacity stays within twice the cap, because the dropped
            // line is not stored.
            QVERIFY(lines.unfinished().capacity() <= 2 * kMaxStreamLineBytes);
        }
        // CR and LF in separate feeds end the dropped line once. The change line after it is
        // taken, and the trailing chunk stays unfinished only when it fits within the cap.
        QVERIFY(lines.feed("\r", take));
        QVERIFY(lines.feed("\nevent: change\n" + chunk, take));
        QCOMPARE(taken, QList<QByteArray>{"event: change"});
        QCOMPARE(lines.unfinished(), chunkBytes > kMaxStreamLineBytes ? QByteArray() : chunk);
    }

    void aLineOfExactlyTheCapPasses()
    {
        StreamLines lines;
        qsizetype longest = 0;
        const auto take = [&longest](const QByteArray& line) {
            longest = std::max(longest, line.size());
            return true;
        };
        // Cap minus one bytes, then one more byte and a break: the line reaches exactly
        // kMaxStreamLineBytes and is handed on.
        QVERIFY(lines.feed(QByteArray(kMaxStreamLineBytes - 1, 'x'), take));
        QVERIFY(lines.feed(QByteArray("x\n"), take));
        QCOMPARE(longest, kMaxStreamLineBytes);
    }
};

TESSALY_TEST(StreamLinesTest)
#include "stream_lines_test.moc"
