/*
 * Tests for ClosingStore on PeriodSalesFixture. createLocalClosing allows one closing per branch,
 * period type and start day, and records an audit row. localClosingItemRows and
 * localClosingHasMissingCost read the period's sales lines. markClosingSynced replaces the
 * terminal's figures with those the server's snapshot provides. pendingClosingSyncEntries lists
 * closings not yet synced. Each slot builds a fresh fixture, and closing() supplies the stored
 * row.
 */
#include "data/database/closing_store.h"
#include "core/timestamp.h"
#include "database_test_support.h"
#include "period_sales_fixture.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The period's first and last day. Sales dated on the last day are left out of the item queries,
// so the end works as an exclusive bound there.
const QString kStart = QStringLiteral("2025-05-02");
const QString kEnd = QStringLiteral("2025-05-03");

// Figures are fixed: difference -1000 is counted cash 399000 minus expected cash 400000. Only the
// id, start day and creation time vary per test.
Row closing(const QString& id, const QString& periodStart = kStart,
            const QString& createdAt = QStringLiteral("2025-05-03T21:00:00.000"))
{
    return Row{{QStringLiteral("id"), id},
               {QStringLiteral("branch_id"), kBranch},
               {QStringLiteral("period_type"), QStringLiteral("DAILY")},
               {QStringLiteral("period_start"), periodStart},
               {QStringLiteral("period_end"), kEnd},
               {QStringLiteral("revenue"), qint64(500'000)},
               {QStringLiteral("hpp"), qint64(300'000)},
               {QStringLiteral("expenses"), qint64(20'000)},
               {QStringLiteral("tax"), qint64(11'000)},
               {QStringLiteral("expected_cash"), qint64(400'000)},
               {QStringLiteral("counted_cash"), qint64(399'000)},
               {QStringLiteral("difference"), qint64(-1'000)},
               {QStringLiteral("status"), QStringLiteral("LOCAL")},
               {QStringLiteral("actor_id"), QStringLiteral("USR-001")},
               {QStringLiteral("created_at"), createdAt},
               {QStringLiteral("sync_status"), QStringLiteral("pending")},
               {QStringLiteral("snapshot"), QStringLiteral(R"({"revenue":500000})")}};
}

// stored reads back the columns that markClosingSynced may change. first() assumes the id exists.
struct ClosingFixture : PeriodSalesFixture {
    ClosingStore closings{database};

    Row stored(const QString& id)
    {
        return rows(QStringLiteral("SELECT revenue, hpp, expenses, tax, expected_cash, counted_cash, difference, "
                                   "status, sync_status, server_id, document_number, snapshot, sync_error "
                                   "FROM closings WHERE id = ?"),
                    {id})
            .first();
    }
};

}  // namespace

class ClosingStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A second closing with the same branch, type and start day is refused (false) and stores
    // nothing. A different start day is accepted.
    void createLocalClosingOncePerBranchTypeAndStart()
    {
        ClosingFixture f;
        QVERIFY(awaitTask(f.closings.createLocalClosing(closing(QStringLiteral("LOCAL-1")))));
        QVERIFY(!awaitTask(f.closings.createLocalClosing(closing(QStringLiteral("LOCAL-2")))));
        QCOMPARE(f.rows(QStringLiteral("SELECT id FROM closings")), QList<Row>({row({{"id", "LOCAL-1"}})}));
        QVERIFY(
            awaitTask(f.closings.createLocalClosing(closing(QStringLiteral("LOCAL-3"), QStringLiteral("2025-05-03")))));
        QCOMPARE(f.count(QStringLiteral("closings")), 2);
    }

    // Only one audit row appears, so the refused closing wrote none. Its occurred_at is the
    // closing's created_at, not the clock.
    void aStoredClosingIsOnTheAuditTrailAndARefusedOneIsNot()
    {
        ClosingFixture f;
        QVERIFY(awaitTask(f.closings.createLocalClosing(closing(QStringLiteral("LOCAL-1")))));
        QVERIFY(!awaitTask(f.closings.createLocalClosing(closing(QStringLiteral("LOCAL-2")))));
        QCOMPARE(f.rows(QStringLiteral("SELECT occurred_at, actor_id, branch_id, action, entity_type, entity_id, "
                                       "description, after_value FROM audit_log WHERE synced_at IS NULL")),
                 QList<Row>({row({{"occurred_at", "2025-05-03T21:00:00.000"},
                                  {"actor_id", "USR-001"},
                                  {"branch_id", kBranch},
                                  {"action", "BOOK_CLOSING"},
                                  {"entity_type", "CLOSING"},
                                  {"entity_id", "LOCAL-1"},
                                  {"description", "Tutup harian 2025-05-02 sampai 2025-05-03 disimpan di perangkat"},
                                  {"after_value", "omzet=500000; biaya=20000; kas_fisik=399000; selisih=-1000"}})}));
    }

    // Quantities are net of returns and summed per product. SKU-001 gives (3-1)+(1-0)=3, subtotal
    // 30000, cost 3*6000=18000. GONE-1 has no product row, so its id is used as its name, and its
    // missing cost gives 0. SKU-002 is fully returned yet still listed with zeros. Voided sales
    // and both end-day sales are excluded. Note that the query takes the end before the start.
    void itemRowsOfThePeriod()
    {
        ClosingFixture f;
        f.addSale(QStringLiteral("S-1"), QStringLiteral("2025-05-02T00:00:00.000"));
        f.addLine(QStringLiteral("S-1"), QStringLiteral("SKU-001"), 3, 10'000, 1, 6'000);
        f.addLine(QStringLiteral("S-1"), QStringLiteral("GONE-1"), 1, 2'000, 0, std::nullopt);
        f.addSale(QStringLiteral("S-2"), QStringLiteral("2025-05-02T15:00:00.000"));
        f.addLine(QStringLiteral("S-2"), QStringLiteral("SKU-001"), 1, 10'000, 0, 6'000);
        f.addLine(QStringLiteral("S-2"), QStringLiteral("SKU-002"), 2, 20'000, 2, 9'000);
        f.addSale(QStringLiteral("S-VOID"), QStringLiteral("2025-05-02T16:00:00.000"), QStringLiteral("VOIDED"));
        f.addLine(QStringLiteral("S-VOID"), QStringLiteral("SKU-001"), 5, 10'000, 0, 6'000);
        f.addSale(QStringLiteral("S-AT-END"), kEnd + QStringLiteral("T00:00:00.000"));
        f.addLine(QStringLiteral("S-AT-END"), QStringLiteral("SKU-001"), 5, 10'000, 0, 6'000);
        f.addSale(QStringLiteral("S-END-TEXT"), kEnd);
        f.addLine(QStringLiteral("S-END-TEXT"), QStringLiteral("SKU-001"), 5, 10'000, 0, 6'000);

        QCOMPARE(awaitTask(f.closings.localClosingItemRows(kBranch, kEnd, kStart)),
                 QList<Row>({row({{"name", "Produk Contoh A"}, {"qty", 3.0}, {"subtotal", 30000.0}, {"hpp", 18000.0}}),
                             row({{"name", "GONE-1"}, {"qty", 1.0}, {"subtotal", 2000.0}, {"hpp", 0.0}}),
                             row({{"name", "Produk Contoh B"}, {"qty", 0.0}, {"subtotal", 0.0}, {"hpp", 0.0}})}));
    }

    // Net quantity 3-1=2, subtotal 2*10000=20000, cost 2*6000=12000.
    void oneSaleGivesItsQuantityLeft()
    {
        ClosingFixture f;
        f.addSale(QStringLiteral("S-1"), QStringLiteral("2025-05-02T10:00:00.000"));
        f.addLine(QStringLiteral("S-1"), QStringLiteral("SKU-001"), 3, 10'000, 1, 6'000);
        const QList<Row> items = awaitTask(f.closings.localClosingItemRows(kBranch, kEnd, kStart));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().real(QStringLiteral("qty")), 2.0);
        QCOMPARE(items.first().real(QStringLiteral("subtotal")), 20'000.0);
        QCOMPARE(items.first().real(QStringLiteral("hpp")), 12'000.0);
    }

    // The return count and presence of S-2's costless line. A line with 2-1=1 left counts as
    // missing cost, a fully returned one (2-2=0) does not, and a sale with no lines at all counts
    // as missing.
    void missingCost_data()
    {
        QTest::addColumn<double>("returned");
        QTest::addColumn<bool>("withLine");
        QTest::addColumn<bool>("missing");
        QTest::newRow("line with quantity left and no cost") << 1.0 << true << true;
        QTest::newRow("fully returned line without cost") << 2.0 << true << false;
        QTest::newRow("sale without a line") << 0.0 << false << true;
    }

    void missingCost()
    {
        QFETCH(double, returned);
        QFETCH(bool, withLine);
        QFETCH(bool, missing);
        ClosingFixture f;
        f.addSale(QStringLiteral("S-1"), QStringLiteral("2025-05-02T10:00:00.000"));
        f.addLine(QStringLiteral("S-1"), QStringLiteral("SKU-001"), 3, 10'000, 0, 6'000);
        f.addSale(QStringLiteral("S-2"), QStringLiteral("2025-05-02T11:00:00.000"));
        if (withLine)
            f.addLine(QStringLiteral("S-2"), QStringLiteral("SKU-002"), 2, 20'000, returned, std::nullopt);
        // Outside the period or voided: never counted.
        f.addSale(QStringLiteral("S-NEXT"), kEnd + QStringLiteral("T00:00:00.000"));
        f.addSale(QStringLiteral("S-VOID"), QStringLiteral("2025-05-02T12:00:00.000"), QStringLiteral("VOIDED"));
        QCOMPARE(awaitTask(f.closings.localClosingHasMissingCost(kBranch, kEnd, kStart)), missing);
    }

    // Revenue 480000.5 is stored rounded, as 480001. The text cost "x" leaves hpp at 300000.
    // Expected cash is 100000+20000=120000 from the Tunai and CASH entries. QRIS, the lowercase
    // entry with the text amount "7", the bare string and the entry with no method add nothing.
    // Difference is 118000-120000=-2000, and the earlier sync error is cleared to empty.
    void syncedClosingTakesTheServerFigures()
    {
        ClosingFixture f;
        awaitTask(f.closings.createLocalClosing(closing(QStringLiteral("LOCAL-1"))));
        awaitTask(f.closings.markClosingSyncError(QStringLiteral("LOCAL-1"), QStringLiteral("Bad state: HTTP 500")));
        const Json snapshot = json(
            R"({"revenue":480000.5,"cost_of_goods":"x","tax":12000,"physical_cash":118000,)"
            R"("payment_summary":[{"payment_method":"Tunai","amount":100000},{"payment_method":"CASH","amount":20000},)"
            R"({"payment_method":"QRIS","amount":50000},{"payment_method":"tunai","amount":"7"},"Tunai",)"
            R"({"amount":900}]})");

        awaitTask(f.closings.markClosingSynced(QStringLiteral("LOCAL-1"), QStringLiteral("CLS/2025/05/0001"),
                                               QStringLiteral("srv-1"), snapshot));

        QCOMPARE(f.stored(QStringLiteral("LOCAL-1")), row({{"revenue", 480001},
                                                           {"hpp", 300000},
                                                           {"expenses", 20000},
                                                           {"tax", 12000},
                                                           {"expected_cash", 120000},
                                                           {"counted_cash", 118000},
                                                           {"difference", -2000},
                                                           {"status", "SYNCED"},
                                                           {"sync_status", "synced"},
                                                           {"server_id", "srv-1"},
                                                           {"document_number", "CLS/2025/05/0001"},
                                                           {"snapshot", toJsonText(snapshot)},
                                                           {"sync_error", ""}}));
    }

    // Explicit expected_cash and cash_variance take priority over the 100000 summary, and taxes
    // (5) takes priority over tax (9).
    void serverCashFiguresWinOverTheSummary()
    {
        ClosingFixture f;
        awaitTask(f.closings.createLocalClosing(closing(QStringLiteral("LOCAL-1"))));
        awaitTask(f.closings.markClosingSynced(
            QStringLiteral("LOCAL-1"), QStringLiteral("D-1"), QStringLiteral("srv-1"),
            json(R"({"expected_cash":130000,"physical_cash":118000,"cash_variance":-11000,"taxes":5,"tax":9,)"
                 R"("payment_summary":[{"payment_method":"Tunai","amount":100000}]})")));
        const Row stored = f.stored(QStringLiteral("LOCAL-1"));
        QCOMPARE(stored.integer(QStringLiteral("expected_cash")), 130000);
        QCOMPARE(stored.integer(QStringLiteral("difference")), -11000);
        QCOMPARE(stored.integer(QStringLiteral("tax")), 5);
    }

    // Snapshots that carry no usable figures.
    void syncedWithoutSnapshotKeepsTheTerminalFigures_data()
    {
        QTest::addColumn<QString>("snapshot");
        QTest::newRow("null") << "null";
        QTest::newRow("empty object") << "{}";
        QTest::newRow("a list") << "[1]";
        QTest::newRow("summary that is no list") << R"({"payment_summary":{"payment_method":"Tunai"}})";
    }

    void syncedWithoutSnapshotKeepsTheTerminalFigures()
    {
        QFETCH(QString, snapshot);
        ClosingFixture f;
        awaitTask(f.closings.createLocalClosing(closing(QStringLiteral("LOCAL-1"))));
        awaitTask(f.closings.markClosingSyncError(QStringLiteral("LOCAL-1"), QStringLiteral("timeout")));
        const Json given = parseJson(snapshot);

        awaitTask(f.closings.markClosingSynced(QStringLiteral("LOCAL-1"), QStringLiteral("D-1"),
                                               QStringLiteral("srv-1"), given));

        // Only a non-empty object replaces the stored snapshot. The summary that is not a list is
        // such an object, so its text is stored while every figure stays at the terminal's values.
        const bool stored = given.is_object() && !given.empty();
        QCOMPARE(f.stored(QStringLiteral("LOCAL-1")),
                 row({{"revenue", 500000},
                      {"hpp", 300000},
                      {"expenses", 20000},
                      {"tax", 11000},
                      {"expected_cash", 400000},
                      {"counted_cash", 399000},
                      {"difference", -1000},
                      {"status", "SYNCED"},
                      {"sync_status", "synced"},
                      {"server_id", "srv-1"},
                      {"document_number", "D-1"},
                      {"snapshot", stored ? snapshot : QStringLiteral(R"({"revenue":500000})")},
                      {"sync_error", ""}}));
    }

    // LOCAL-S is synced and left out. LOCAL-A comes before LOCAL-B, whose creation time is a day
    // later, and LOCAL-B carries its error. LOCAL-X's created_at does not parse as ISO, so its
    // entry has an empty Timestamp.
    void pendingClosingsListForTheSyncQueueView()
    {
        ClosingFixture f;
        awaitTask(f.closings.createLocalClosing(closing(QStringLiteral("LOCAL-B"), QStringLiteral("2025-05-02"),
                                                        QStringLiteral("2025-05-03T21:00:00.000"))));
        awaitTask(f.closings.createLocalClosing(closing(QStringLiteral("LOCAL-A"), QStringLiteral("2025-05-01"),
                                                        QStringLiteral("2025-05-02T21:00:00.000"))));
        awaitTask(f.closings.createLocalClosing(
            closing(QStringLiteral("LOCAL-X"), QStringLiteral("2025-04-30"), QStringLiteral("kemarin"))));
        awaitTask(f.closings.createLocalClosing(closing(QStringLiteral("LOCAL-S"), QStringLiteral("2025-04-29"))));
        // An empty document number, server id and null snapshot are still enough to mark the
        // closing synced.
        awaitTask(f.closings.markClosingSynced(QStringLiteral("LOCAL-S"), QString(), QString(), Json()));
        awaitTask(f.closings.markClosingSyncError(QStringLiteral("LOCAL-B"), QStringLiteral("HTTP 500")));

        const QString endpoint = QStringLiteral("/api/v1/operations/closings");
        QCOMPARE(
            awaitTask(f.closings.pendingClosingSyncEntries()),
            QList<SyncQueueEntry>({{QStringLiteral("LOCAL-A"), endpoint, 0,
                                    parseIso(QStringLiteral("2025-05-02T21:00:00.000")), std::nullopt},
                                   {QStringLiteral("LOCAL-B"), endpoint, 0,
                                    parseIso(QStringLiteral("2025-05-03T21:00:00.000")), QStringLiteral("HTTP 500")},
                                   {QStringLiteral("LOCAL-X"), endpoint, 0, Timestamp{}, std::nullopt}}));
    }
};

TESSALY_TEST(ClosingStoreTest)
#include "closing_store_test.moc"
