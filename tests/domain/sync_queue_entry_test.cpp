/*
 * Checks SyncQueueEntry::fromMap, which turns a sync outbox Row into an entry, and the entry's
 * failed() rule. The rows cover a full read, defaults for missing or null columns, zone handling
 * of created_at, TypeError on values of the wrong kind, and the blank-error rule of failed().
 */
#include "domain/sync_queue_entry.h"
#include "core/app_error.h"
#include "core/row.h"
#include "support/test_registry.h"

#include <QTest>

#include <chrono>

using namespace tessaly;
using namespace std::chrono;

class SyncQueueEntryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAnOutboxRow()
    {
        // The payload, method and status columns are supplied, but no field for them is compared
        // here.
        const Row row{{"transaction_id", QStringLiteral("SHIFT-OPEN-7")},
                      {"payload", QStringLiteral("{}")},
                      {"endpoint", QStringLiteral("/api/v1/operations/shifts/open")},
                      {"method", QStringLiteral("POST")},
                      {"status", QStringLiteral("pending")},
                      {"attempts", qint64(3)},
                      {"created_at", QStringLiteral("2024-05-01T07:30:00.123456Z")},
                      {"last_error", QStringLiteral("Bad state: HTTP 500")}};

        const SyncQueueEntry entry = SyncQueueEntry::fromMap(row);
        QCOMPARE(entry.transactionId, "SHIFT-OPEN-7");
        QCOMPARE(entry.endpoint, "/api/v1/operations/shifts/open");
        QCOMPARE(entry.attempts, 3);
        // 2024-05-01T07:30:00Z is 1714548600 seconds after the epoch, and the .123456 fraction
        // adds microseconds to give 1714548600123456, so sub-second precision must survive the
        // parse.
        QCOMPARE(epochMicros(entry.createdAt), 1714548600123456);
        QCOMPARE(entry.lastError, QStringLiteral("Bad state: HTTP 500"));
        // A non-blank last_error makes the entry count as failed.
        QVERIFY(entry.failed());
    }

    void fillsDefaults_data()
    {
        QTest::addColumn<Row>("row");
        // Missing keys and explicit nulls must give the same defaults: the sales endpoint, zero
        // attempts, epoch zero and no error.
        QTest::newRow("keys missing") << Row{{"transaction_id", QStringLiteral("S-1")}};
        QTest::newRow("values null") << Row{{"transaction_id", QStringLiteral("S-1")},
                                            {"endpoint", nullptr},
                                            {"attempts", nullptr},
                                            {"created_at", nullptr},
                                            {"last_error", nullptr}};
        // Unparsable text and an impossible date such as 30 February both fall back to epoch zero
        // instead of throwing. A created_at that is not text throws, as the rows below show.
        QTest::newRow("created_at unreadable")
            << Row{{"transaction_id", QStringLiteral("S-1")}, {"created_at", QStringLiteral("kemarin")}};
        QTest::newRow("created_at impossible date")
            << Row{{"transaction_id", QStringLiteral("S-1")}, {"created_at", QStringLiteral("2024-02-30T10:00:00Z")}};
    }
    void fillsDefaults()
    {
        QFETCH(Row, row);
        const SyncQueueEntry entry = SyncQueueEntry::fromMap(row);
        QCOMPARE(entry.transactionId, "S-1");
        QCOMPARE(entry.endpoint, "/api/v1/sync/sales");
        QCOMPARE(entry.attempts, 0);
        QCOMPARE(epochMicros(entry.createdAt), 0);
        QCOMPARE(entry.lastError, std::nullopt);
        QVERIFY(!entry.failed());
    }

    void readsAZonelessTimeAsLocal()
    {
        // Tests run in Asia/Jakarta (UTC+7).
        const SyncQueueEntry entry = SyncQueueEntry::fromMap(
            Row{{"transaction_id", QStringLiteral("S-1")}, {"created_at", QStringLiteral("2024-05-01T14:30:00")}});
        // At UTC+7, 14:30 local time is 07:30 UTC, which is 1714548600 seconds. The offset must be
        // applied rather than reading the text as UTC.
        QCOMPARE(entry.createdAt, Timestamp(seconds(1714548600)));
    }

    // Each row has exactly one bad value. A missing or null transaction_id throws even though
    // other missing fields get defaults. The text '2' and the real 2.0 for attempts are both
    // refused, so no conversion between kinds is expected.
    void refusesValuesOfTheWrongKind_data()
    {
        QTest::addColumn<Row>("row");
        QTest::newRow("transaction_id missing") << Row{{"endpoint", QStringLiteral("/api/v1/sync/sales")}};
        QTest::newRow("transaction_id null") << Row{{"transaction_id", nullptr}};
        QTest::newRow("transaction_id integer") << Row{{"transaction_id", qint64(12)}};
        QTest::newRow("endpoint integer") << Row{{"transaction_id", QStringLiteral("S-1")}, {"endpoint", qint64(1)}};
        QTest::newRow("attempts text") << Row{{"transaction_id", QStringLiteral("S-1")},
                                              {"attempts", QStringLiteral("2")}};
        QTest::newRow("attempts real") << Row{{"transaction_id", QStringLiteral("S-1")}, {"attempts", 2.0}};
        QTest::newRow("created_at integer")
            << Row{{"transaction_id", QStringLiteral("S-1")}, {"created_at", qint64(1714548600)}};
        QTest::newRow("last_error integer")
            << Row{{"transaction_id", QStringLiteral("S-1")}, {"last_error", qint64(0)}};
    }
    void refusesValuesOfTheWrongKind()
    {
        QFETCH(Row, row);
        // Only TypeError is accepted; any other exception type fails the row.
        QVERIFY_THROWS_EXCEPTION(TypeError, SyncQueueEntry::fromMap(row));
    }

    void failedNeedsANonBlankError_data()
    {
        QTest::addColumn<std::optional<QString>>("lastError");
        QTest::addColumn<bool>("failed");
        QTest::newRow("none") << std::optional<QString>() << false;
        QTest::newRow("empty") << std::optional<QString>(QString()) << false;
        // Empty and whitespace-only errors count as no error, while padded text counts. So
        // failed() looks for a non-space character and does not just test for emptiness.
        QTest::newRow("blanks") << std::optional<QString>(QStringLiteral(" \t\n ")) << false;
        QTest::newRow("text") << std::optional<QString>(QStringLiteral("timeout")) << true;
        QTest::newRow("padded text") << std::optional<QString>(QStringLiteral("  x  ")) << true;
    }
    void failedNeedsANonBlankError()
    {
        QFETCH(std::optional<QString>, lastError);
        QFETCH(bool, failed);
        // The entry is built directly, not through fromMap, so only lastError varies between rows.
        const SyncQueueEntry entry{QStringLiteral("S-1"), QStringLiteral("/api/v1/sync/sales"), 0, Timestamp{},
                                   lastError};
        QCOMPARE(entry.failed(), failed);
    }
};

TESSALY_TEST(SyncQueueEntryTest)

#include "sync_queue_entry_test.moc"
