/*
 * Checks how fromMap reads Purchase and AuditEntry from database rows, and how a purchase draft
 * rounds its subtotal. A column of the wrong type throws TypeError. A purchase date that will not
 * parse only leaves the date empty, whereas an audit time that will not parse throws FormatError.
 * Stored times are read as local time, seven hours ahead of UTC in these expectations.
 */
#include "core/app_error.h"
#include "domain/audit_entry.h"
#include "domain/purchase.h"
#include "row_test_support.h"
#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;

namespace {

// A partly paid purchase row holding the column types fromMap accepts. Tests copy it and overwrite
// one column.
const Row purchaseRow{
    {"id", QStringLiteral("PO-1")},
    {"supplier_id", QStringLiteral("S1")},
    {"branch_id", QStringLiteral("B1")},
    {"date", QStringLiteral("2024-03-05T14:07:00.000")},
    {"total", qint64(150000)},
    {"paid", qint64(50000)},
    {"status", QStringLiteral("Sebagian")},
    {"note", QStringLiteral("faktur 12")},
    {"supplier_name", QStringLiteral("PT")},
};

// An audit row with microseconds in its time and none of the optional columns.
const Row auditRow{
    {"id", qint64(42)},
    {"occurred_at", QStringLiteral("2024-03-05T14:07:00.250730")},
    {"actor_id", QStringLiteral("U1")},
    {"branch_id", QStringLiteral("B1")},
    {"action", QStringLiteral("SALE")},
    {"entity_type", QStringLiteral("sale")},
    {"entity_id", QStringLiteral("T1")},
    {"description", QStringLiteral("Penjualan T1")},
};

}  // namespace

class PurchaseAndAuditTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsAPurchase()
    {
        const Purchase purchase = Purchase::fromMap(purchaseRow);
        QCOMPARE(purchase.id, "PO-1");
        QCOMPARE(purchase.supplierId, "S1");
        QCOMPARE(purchase.branchId, "B1");
        // The local time reads back in the same text form it was stored in.
        QCOMPARE(toIsoLocal(purchase.date.value()), "2024-03-05T14:07:00.000");
        QCOMPARE(purchase.total, 150000);
        QCOMPARE(purchase.paid, 50000);
        QCOMPARE(purchase.status, "Sebagian");
        QCOMPARE(purchase.note, "faktur 12");

        Row withoutNote = purchaseRow;
        // A null note is accepted and reads as an empty string, unlike the null paid or status
        // columns refused below.
        withoutNote.set("note", nullptr);
        QCOMPARE(Purchase::fromMap(withoutNote).note, QString());
    }

    void purchaseDates_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("utc");
        // A date with no time is local midnight, which is 17:00 of the day before in UTC. A Z
        // suffix or an explicit offset is honoured.
        QTest::newRow("date only is local midnight") << "2024-03-05"
                                                     << "2024-03-04T17:00:00.000Z";
        QTest::newRow("zulu") << "2024-03-05T10:00:00Z"
                              << "2024-03-05T10:00:00.000Z";
        QTest::newRow("offset") << "2024-03-05T10:00:00+08:00"
                                << "2024-03-05T02:00:00.000Z";
    }
    void purchaseDates()
    {
        QFETCH(QString, stored);
        QFETCH(QString, utc);
        Row row = purchaseRow;
        row.set("date", stored);
        QCOMPARE(toIsoUtc(Purchase::fromMap(row).date.value()), utc);
    }

    void refusesBadPurchaseRows_data()
    {
        QTest::addColumn<QString>("column");
        QTest::addColumn<SqlValue>("stored");
        // Types are checked strictly: a real total, an integer date, or a null paid or status each
        // throws TypeError.
        QTest::newRow("total as real") << "total" << SqlValue(1000.0);
        QTest::newRow("paid null") << "paid" << SqlValue(nullptr);
        QTest::newRow("status null") << "status" << SqlValue(nullptr);
        QTest::newRow("date as integer") << "date" << SqlValue(qint64(20240305));
    }
    void refusesBadPurchaseRows()
    {
        QFETCH(QString, column);
        QFETCH(SqlValue, stored);
        Row row = purchaseRow;
        row.set(column, stored);
        QVERIFY_THROWS_EXCEPTION(TypeError, Purchase::fromMap(row));
    }

    void aDateThatDoesNotReadIsEmpty_data()
    {
        QTest::addColumn<QString>("stored");
        // A date text that does not parse, empty included, gives no date while the rest of the row
        // is still read.
        QTest::newRow("malformed") << "05/03/2024";
        QTest::newRow("empty") << "";
    }
    void aDateThatDoesNotReadIsEmpty()
    {
        QFETCH(QString, stored);
        Row row = purchaseRow;
        row.set("date", stored);
        const Purchase purchase = Purchase::fromMap(row);
        QCOMPARE(purchase.date, std::nullopt);
        QCOMPARE(purchase.id, "PO-1");
    }

    void draftSubtotalRoundsHalfAwayFromZero_data()
    {
        QTest::addColumn<double>("quantity");
        QTest::addColumn<qint64>("unitCost");
        QTest::addColumn<qint64>("subtotal");
        // 1.5 × 3,333 = 4,999.5 rounds to 5,000, 0.5 × 5 = 2.5 rounds to 3, and −2.5 rounds to −3.
        // Halves go away from zero in both directions.
        QTest::newRow("1.5 x 3,333") << 1.5 << qint64(3333) << qint64(5000);
        QTest::newRow("0.5 x 5") << 0.5 << qint64(5) << qint64(3);
        QTest::newRow("-0.5 x 5") << -0.5 << qint64(5) << qint64(-3);
        QTest::newRow("whole") << 4.0 << qint64(2500) << qint64(10000);
    }
    void draftSubtotalRoundsHalfAwayFromZero()
    {
        QFETCH(double, quantity);
        QFETCH(qint64, unitCost);
        QFETCH(qint64, subtotal);
        const PurchaseDraft draft{Product{}, quantity, unitCost};
        QCOMPARE(draft.subtotal(), subtotal);
    }

    void readsAnAuditEntry()
    {
        const AuditEntry entry = AuditEntry::fromMap(auditRow);
        QCOMPARE(entry.id, 42);
        // All six fraction digits survive the round trip.
        QCOMPARE(toIsoLocal(entry.occurredAt), "2024-03-05T14:07:00.250730");
        QCOMPARE(entry.actorId, "U1");
        QCOMPARE(entry.branchId, "B1");
        QCOMPARE(entry.action, "SALE");
        QCOMPARE(entry.entityType, "sale");
        QCOMPARE(entry.entityId, "T1");
        QCOMPARE(entry.description, "Penjualan T1");
        // The remote, before, after and reason columns are absent from auditRow and read as empty
        // strings.
        QCOMPARE(entry.remoteId, QString());
        QCOMPARE(entry.beforeValue, QString());
        QCOMPARE(entry.afterValue, QString());
        QCOMPARE(entry.reason, QString());

        // Once set, these four columns read back unchanged.
        Row full = auditRow;
        full.set("remote_id", QStringLiteral("R9"));
        full.set("before_value", QStringLiteral("{\"stock\":1.0}"));
        full.set("after_value", QStringLiteral("{\"stock\":2.0}"));
        full.set("reason", QStringLiteral("koreksi"));
        const AuditEntry synced = AuditEntry::fromMap(full);
        QCOMPARE(synced.remoteId, "R9");
        QCOMPARE(synced.beforeValue, "{\"stock\":1.0}");
        QCOMPARE(synced.afterValue, "{\"stock\":2.0}");
        QCOMPARE(synced.reason, "koreksi");
    }

    void refusesBadAuditRows()
    {
        Row row = auditRow;
        row.set("description", nullptr);
        // Unlike a purchase note, a null description is refused.
        QVERIFY_THROWS_EXCEPTION(TypeError, AuditEntry::fromMap(row));
        row = auditRow;
        row.set("id", QStringLiteral("42"));
        // An id stored as text is refused even though it holds only digits.
        QVERIFY_THROWS_EXCEPTION(TypeError, AuditEntry::fromMap(row));
        row = auditRow;
        row.set("occurred_at", QStringLiteral("kemarin"));
        // An audit time that does not parse throws FormatError rather than being left empty.
        QVERIFY_THROWS_EXCEPTION(FormatError, AuditEntry::fromMap(row));
    }
};

TESSALY_TEST(PurchaseAndAuditTest)
#include "purchase_and_audit_test.moc"
