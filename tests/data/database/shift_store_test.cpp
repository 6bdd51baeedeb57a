#include "data/database/shift_store.h"
#include "core/app_error.h"
#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "database_test_support.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "support/test_registry.h"

#include <QTest>
#include <QUuid>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kCashier = QStringLiteral("USR-001");
const QString kOpenedAt = QStringLiteral("2024-05-01T14:00:00.000");
const QString kClosedAt = QStringLiteral("2024-05-01T16:00:00.000");

// A fresh database with an empty audit trail and outbox; the clock stands at the opening time (14:00 local).
struct ShiftFixture {
    TempDataFolder folder;
    FakeClock clock{parseIso(QStringLiteral("2024-05-01T07:00:00.000Z"))};
    LocalDatabase database{folder.platform().services, clock};
    ShiftStore shifts{database};

    ShiftFixture()
    {
        exec(QStringLiteral("DELETE FROM audit_log"));
        exec(QStringLiteral("DELETE FROM sync_queue"));
    }

    void exec(const QString& statement)
    {
        awaitTask(database.run([statement](Connection& connection) { connection.execute(statement); }));
    }

    QList<Row> rows(const QString& statement)
    {
        return awaitTask(database.run([statement](Connection& connection) { return connection.query(statement); }));
    }

    int count(const QString& table) { return int(rows(QStringLiteral("SELECT * FROM ") + table).size()); }

    Row openAndMoveToClosing(qint64 openingCash = 200'000)
    {
        awaitTask(shifts.openShift(kBranch, kCashier, openingCash));
        clock.advance(std::chrono::hours(2));
        return active().value();
    }

    std::optional<Row> active(const QString& branchId = kBranch)
    {
        return awaitTask(shifts.activeShift(kCashier, branchId));
    }

    Row shiftRow() { return rows(QStringLiteral("SELECT * FROM cash_shifts")).first(); }
};

QString sale(const QString& id, const QString& method, qint64 paid, qint64 change,
             const QString& occurredAt = QStringLiteral("2024-05-01T15:00:00.000"), const QString& cashierId = kCashier,
             const QString& branchId = kBranch, const QString& status = QStringLiteral("COMPLETED"))
{
    return QStringLiteral(
               "INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, total, paid, "
               "change_amount, item_count, payment_method, status) VALUES ('%1', '%2', '%3', '%4', %5, "
               "%5, %6, 1, '%7', '%8')")
        .arg(id, occurredAt, branchId, cashierId, QString::number(paid), QString::number(change), method, status);
}

QString split(const QString& id, const QString& saleId, const QString& method, qint64 amount)
{
    return QStringLiteral(
               "INSERT INTO local_sale_payment_splits (id, sale_id, method, amount) VALUES ('%1', "
               "'%2', '%3', %4)")
        .arg(id, saleId, method, QString::number(amount));
}

QString refund(const QString& id, const QString& method, qint64 amount, const QString& actorId = kCashier,
               const QString& occurredAt = QStringLiteral("2024-05-01T15:30:00.000"))
{
    return QStringLiteral(
               "INSERT INTO sales_returns (id, occurred_at, sale_id, product_id, quantity, "
               "refund_amount, reason, actor_id, branch_id, refund_method) VALUES ('%1', '%2', 'S0', "
               "'SKU-001', 1, %3, 'Rusak', '%4', '%5', '%6')")
        .arg(id, occurredAt, QString::number(amount), actorId, kBranch, method);
}

void expectStateError(QCoro::Task<> task, const QString& message)
{
    try {
        awaitTask(std::move(task));
        QFAIL("the operation was accepted");
    } catch (const StateError& error) {
        QCOMPARE(error.message(), message);
    }
}

}  // namespace

class ShiftStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void expectedCashCountsCashTakenInLessCashRefunds_data()
    {
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<qint64>("cashIn");

        QTest::newRow("cash sale, paid less change") << QStringList{sale("S1", "Tunai", 50'000, 5'000)} << 45'000LL;
        QTest::newRow("CASH in any case") << QStringList{sale("S1", "cash", 20'000, 0)} << 20'000LL;
        QTest::newRow("QRIS, card, transfer, credit")
            << QStringList{sale("S1", "QRIS", 10'000, 0), sale("S2", "Kartu Debit", 10'000, 0),
                           sale("S3", "Transfer", 10'000, 0), sale("S4", "Kredit", 0, 0)}
            << 0LL;
        QTest::newRow("cash and QRIS splits")
            << QStringList{sale("S1", "Split", 55'000, 5'000), split("P1", "S1", "TUNAI", 30'000),
                           split("P2", "S1", "QRIS", 20'000)}
            << 25'000LL;
        QTest::newRow("change above the cash splits")
            << QStringList{sale("S1", "Split", 90'000, 40'000), split("P1", "S1", "Tunai", 30'000),
                           split("P2", "S1", "QRIS", 20'000)}
            << 0LL;
        QTest::newRow("splits decide over the header's method")
            << QStringList{sale("S1", "Tunai", 50'000, 0), split("P1", "S1", "QRIS", 50'000)} << 0LL;
        QTest::newRow("voided, other cashier, other branch")
            << QStringList{sale("S1", "Tunai", 10'000, 0, "2024-05-01T15:00:00.000", kCashier, kBranch, "VOIDED"),
                           sale("S2", "Tunai", 10'000, 0, "2024-05-01T15:00:00.000", "USR-002"),
                           sale("S3", "Tunai", 10'000, 0, "2024-05-01T15:00:00.000", kCashier, "BRANCH-002")}
            << 0LL;
        QTest::newRow("both ends of the span included")
            << QStringList{sale("S1", "Tunai", 1'000, 0, kOpenedAt), sale("S2", "Tunai", 2'000, 0, kClosedAt),
                           sale("S3", "Tunai", 4'000, 0, "2024-05-01T13:59:59.999"),
                           sale("S4", "Tunai", 8'000, 0, "2024-05-01T16:00:00.001")}
            << 3'000LL;
        QTest::newRow("cash refund by the cashier") << QStringList{refund("R1", "TUNAI", 10'000)} << -10'000LL;
        QTest::newRow("refunds not in cash, by others or outside the span")
            << QStringList{refund("R1", "QRIS", 10'000), refund("R2", "Tunai", 10'000),
                           refund("R3", "TUNAI", 10'000, "USR-002"),
                           refund("R4", "TUNAI", 10'000, kCashier, "2024-05-01T16:00:00.001")}
            << 0LL;
    }

    void expectedCashCountsCashTakenInLessCashRefunds()
    {
        QFETCH(QStringList, statements);
        QFETCH(qint64, cashIn);

        ShiftFixture f;
        awaitTask(f.shifts.openShift(kBranch, kCashier, 200'000));
        for (const QString& statement : statements)
            f.exec(statement);
        f.clock.advance(std::chrono::hours(2));
        awaitTask(f.shifts.closeShift(0, QStringLiteral("Laci kosong"), f.active().value()));

        const Row shift = f.shiftRow();
        QCOMPARE(shift.integer("expected_cash"), 200'000 + cashIn);
        QCOMPARE(shift.integer("difference"), -(200'000 + cashIn));
    }

    void shiftOpensAndClosesWithAuditAndOutbox()
    {
        ShiftFixture f;
        QVERIFY(!f.active().has_value());
        awaitTask(f.shifts.openShift(kBranch, kCashier, 200'000));
        const Row opened = f.active().value();
        const QString id = opened.text("id");
        QCOMPARE(QUuid(id).version(), QUuid::Random);
        QCOMPARE(opened.text("opened_at"), kOpenedAt);
        QCOMPARE(opened.integer("opening_cash"), 200'000);
        QCOMPARE(opened.text("status"), QStringLiteral("open"));
        QVERIFY(opened.isNull("closed_at"));
        QVERIFY(opened.isNull("expected_cash"));
        QCOMPARE(opened.text("note"), QString(""));

        for (const QString& statement : {sale("S1", "Tunai", 50'000, 5'000), sale("S2", "Tunai", 100'000, 0),
                                         sale("S3", "QRIS", 75'000, 0), refund("R1", "TUNAI", 10'000)})
            f.exec(statement);
        f.clock.advance(std::chrono::hours(2));
        awaitTask(f.shifts.closeShift(335'000, QString(), opened));

        const Row closed = f.shiftRow();
        QCOMPARE(closed.text("closed_at"), kClosedAt);
        QCOMPARE(closed.integer("expected_cash"), 335'000);
        QCOMPARE(closed.integer("counted_cash"), 335'000);
        QCOMPARE(closed.integer("difference"), 0);
        QCOMPARE(closed.text("status"), QStringLiteral("closed"));
        QVERIFY(!f.active().has_value());

        const QList<Row> outbox = f.rows(
            "SELECT transaction_id, endpoint, method, status, payload FROM sync_queue "
            "ORDER BY created_at");
        QCOMPARE(outbox.size(), 2);
        QCOMPARE(outbox.at(0).text("transaction_id"), "SHIFT-OPEN-" + id);
        QCOMPARE(outbox.at(0).text("endpoint"), QStringLiteral("/api/v1/operations/shifts/open"));
        QCOMPARE(outbox.at(0).text("method"), QStringLiteral("POST"));
        QCOMPARE(outbox.at(0).text("payload"),
                 QStringLiteral(R"({"id":"%1","branchId":"BRANCH-001","cashierId":"USR-001",)"
                                R"("openedAt":"2024-05-01T07:00:00.000Z","openingCash":200000})")
                     .arg(id));
        QCOMPARE(outbox.at(1).text("transaction_id"), "SHIFT-CLOSE-" + id);
        QCOMPARE(outbox.at(1).text("endpoint"), "/api/v1/operations/shifts/" + id + "/close");
        QCOMPARE(outbox.at(1).text("status"), QStringLiteral("pending"));
        QCOMPARE(outbox.at(1).text("payload"),
                 QStringLiteral(R"({"countedCash":335000,"note":"","closedAt":"2024-05-01T09:00:00.000Z"})"));

        const QList<Row> audit = f.rows(
            "SELECT occurred_at, actor_id, branch_id, action, entity_type, entity_id, "
            "description, before_value, after_value, reason, remote_id FROM audit_log "
            "ORDER BY id");
        QCOMPARE(audit.size(), 2);
        const QStringList columns = audit.first().columns();
        const auto values = [&columns](const Row& row) {
            QStringList result;
            for (const QString& column : columns)
                result.append(row.isNull(column) ? QStringLiteral("NULL") : row.text(column));
            return result;
        };
        QCOMPARE(values(audit.at(0)), QStringList({kOpenedAt, kCashier, kBranch, "SHIFT_OPEN", "SHIFT", id,
                                                   "Buka shift kasir", "", "modal=200000", "", "NULL"}));
        QCOMPARE(values(audit.at(1)),
                 QStringList({kClosedAt, kCashier, kBranch, "SHIFT_CLOSE", "SHIFT", id, "Tutup shift kasir",
                              "harus=335000", "fisik=335000; selisih=0", "", "NULL"}));
    }

    void differenceNeedsAReasonOfFiveCharacters()
    {
        ShiftFixture f;
        const Row shift = f.openAndMoveToClosing(335'000);
        expectStateError(f.shifts.closeShift(330'000, QStringLiteral("  abc  "), shift),
                         QStringLiteral("Alasan selisih kas minimal 5 karakter"));
        QCOMPARE(f.shiftRow().text("status"), QStringLiteral("open"));
        QCOMPARE(f.count("sync_queue"), 1);
        QCOMPARE(f.count("audit_log"), 1);

        awaitTask(f.shifts.closeShift(330'000, QStringLiteral("  Kurang  "), shift));
        const Row closed = f.shiftRow();
        QCOMPARE(closed.integer("difference"), -5'000);
        QCOMPARE(closed.text("note"), QStringLiteral("Kurang"));
        const Row audit = f.rows(
                               "SELECT before_value, after_value, reason FROM audit_log WHERE action = "
                               "'SHIFT_CLOSE'")
                              .first();
        QCOMPARE(audit.text("before_value"), QStringLiteral("harus=335000"));
        QCOMPARE(audit.text("after_value"), QStringLiteral("fisik=330000; selisih=-5000"));
        QCOMPARE(audit.text("reason"), QStringLiteral("Kurang"));
        QVERIFY(f.rows("SELECT payload FROM sync_queue WHERE transaction_id LIKE 'SHIFT-CLOSE-%'")
                    .first()
                    .text("payload")
                    .contains(R"("note":"Kurang")"));
    }

    void oneOpenShiftPerCashierAndBranch()
    {
        ShiftFixture f;
        awaitTask(f.shifts.openShift(kBranch, kCashier, 100'000));
        expectStateError(f.shifts.openShift(kBranch, kCashier, 50'000), QStringLiteral("Shift kasir masih terbuka"));
        QCOMPARE(f.count("cash_shifts"), 1);
        QCOMPARE(f.count("sync_queue"), 1);

        awaitTask(f.shifts.openShift(QStringLiteral("BRANCH-002"), kCashier, 50'000));
        QCOMPARE(f.active(QStringLiteral("BRANCH-002")).value().integer("opening_cash"), 50'000);
        QCOMPARE(f.active().value().integer("opening_cash"), 100'000);
    }

    void aShiftClosesOnlyOnce()
    {
        ShiftFixture f;
        const Row shift = f.openAndMoveToClosing(100'000);
        awaitTask(f.shifts.closeShift(100'000, QString(), shift));
        const Row closed = f.shiftRow();
        const QList<Row> outboxBefore = f.rows("SELECT * FROM sync_queue ORDER BY transaction_id");

        expectStateError(f.shifts.closeShift(100'000, QString(), closed), QStringLiteral("Shift sudah ditutup"));

        // Another window still holds the row as it was while open.
        f.clock.advance(std::chrono::minutes(5));
        expectStateError(f.shifts.closeShift(90'000, QStringLiteral("Kurang uang"), shift),
                         QStringLiteral("Shift sudah ditutup di jendela lain"));
        QCOMPARE(f.shiftRow(), closed);
        QCOMPARE(f.rows("SELECT * FROM sync_queue ORDER BY transaction_id"), outboxBefore);
        QCOMPARE(f.count("audit_log"), 2);
    }

    void failedWritesLeaveNothingBehind()
    {
        ShiftFixture f;
        f.exec("CREATE TRIGGER fail_audit BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'disk penuh'); END");
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(f.shifts.openShift(kBranch, kCashier, 100'000)));
        QCOMPARE(f.count("cash_shifts"), 0);
        QCOMPARE(f.count("sync_queue"), 0);

        f.exec("DROP TRIGGER fail_audit");
        const Row shift = f.openAndMoveToClosing(100'000);
        f.exec("CREATE TRIGGER fail_audit BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'disk penuh'); END");
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(f.shifts.closeShift(100'000, QString(), shift)));
        QCOMPARE(f.shiftRow(), shift);
        QCOMPARE(f.count("sync_queue"), 1);
    }
};

TESSALY_TEST(ShiftStoreTest)
#include "shift_store_test.moc"
