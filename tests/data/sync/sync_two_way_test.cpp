/*
 * Tests syncTwoWay, which pushes the local outbox to the server before pulling the master-data
 * lists into the local database. The fake server is scripted with one row per list, outbox rows
 * are inserted through the fixture, and the tests check request order, outbox status and what
 * reached the products table. A push that leaves rows waiting must stop before any GET, yet
 * pending audit rows are still posted. A list that fails must leave the database unchanged.
 */
#include "core/app_error.h"
#include "data/database/settings_store.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "sync_test_fixture.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kCustomers = QStringLiteral("/api/v1/admin/customers");
const QString kAudit = QStringLiteral("/api/v1/audit");

// The six master-data lists with one plain row each.
void scriptSampleMasterData(SyncFixture& f)
{
    // The inventory and cashier rows refer to BRANCH-001 and P1, so they match the branch and
    // product rows.
    f.server.script("GET", kProducts, FakeAnswer::json(200, R"([{"id":"P1","name":"Teh","price":5000}])"));
    f.server.script("GET", kCustomers, FakeAnswer::json(200, R"([{"id":"C1","name":"Budi"}])"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/branches"),
                    FakeAnswer::json(200, R"([{"id":"BRANCH-001","name":"Pusat","active":true}])"));
    f.server.script("GET", QStringLiteral("/api/v1/purchasing/suppliers"),
                    FakeAnswer::json(200, R"([{"id":"S1","name":"Alfa"}])"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/inventory"),
                    FakeAnswer::json(200, R"([{"branch_id":"BRANCH-001","product_id":"P1","quantity":3}])"));
    f.server.script("GET", QStringLiteral("/api/v1/admin/cashiers"),
                    FakeAnswer::json(200, R"([{"id":"USR-001","name":"Admin","role":"Admin","active":true}])"));
}

// Ids are zero-padded to three digits and each row is created one second after the last, so the
// order is fixed: i = 7 gives R007, payload id L7 and second 7.
void addOutboxRows(SyncFixture& f, int count)
{
    for (int i = 0; i < count; ++i)
        f.insertOutboxRow(QStringLiteral("R%1").arg(i, 3, 10, QLatin1Char('0')), kProducts,
                          QStringLiteral(R"({"id":"L%1","name":"Lokal","price":1})").arg(i), QStringLiteral("POST"), i);
}

// nullopt means no P1 row exists, so the pull never wrote the product.
std::optional<QString> localProductName(SyncFixture& f, const QString& id)
{
    const QList<Row> rows = awaitTask(f.database.run([id](Connection& connection) {
        return connection.query(QStringLiteral("SELECT name FROM products WHERE id = ?"), {id});
    }));
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().text("name");
}

// Returns the position of the first request with that method in the server's log, or -1 if there
// is none; a value equal to the number of pushes shows that no GET came before the push ended.
qsizetype firstIndexOf(const SyncFixture& f, const QByteArray& method)
{
    const auto& requests = f.server.requests();
    for (qsizetype i = 0; i < requests.size(); ++i) {
        if (requests.at(i).method == method)
            return i;
    }
    return -1;
}

}  // namespace

class SyncTwoWayTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // All 120 rows go up before any pull: the first GET is request 120, and the 121st request to
    // products is the branch-filtered GET with the space escaped as %20. The return value counts
    // the rows sent.
    void theWholeOutboxIsPushedBeforeThePull()
    {
        SyncFixture f;
        addOutboxRows(f, 120);
        f.server.script("POST", kProducts, FakeAnswer::json(200, "{}"));
        scriptSampleMasterData(f);
        f.server.script("GET", kAudit, FakeAnswer::json(200, "[]"));

        QCOMPARE(awaitTask(f.sync->syncTwoWay(QStringLiteral("BRANCH 1"))), 120);
        QCOMPARE(f.outboxState(QStringLiteral("R119")).status, QStringLiteral("synced"));
        QCOMPARE(f.server.requestsTo(kProducts).size(), 121);
        QCOMPARE(firstIndexOf(f, "GET"), 120);
        QCOMPARE(f.server.requestsTo(kProducts).last().target, QStringLiteral("/api/v1/products?branchId=BRANCH%201"));
        QCOMPARE(localProductName(f, QStringLiteral("P1")), QStringLiteral("Teh"));
        // Purchases answered 404 (a server without that list) do not stop the sync; the audit trail is pulled.
        QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/purchasing/purchases/with-items")).size(), 1);
        QCOMPARE(f.server.requestsTo(kAudit).size(), 1);
    }

    // The three rows meet these answers in turn. With some rows sent the failure is a
    // SyncBacklogRemaining with both counts; with none sent it is a plain StateError.
    void rowsLeftWaitingStopThePull_data()
    {
        QTest::addColumn<QList<int>>("statuses");
        QTest::addColumn<QString>("failure");
        QTest::newRow("some sent") << QList<int>{200, 500, 200}
                                   << QStringLiteral("2 perubahan terkirim; 1 masih menunggu.");
        QTest::newRow("none sent") << QList<int>{500}
                                   << QStringLiteral(
                                          "Perubahan lokal masih menunggu server. Data lokal dipertahankan "
                                          "sampai antrean terkirim atau masalah sinkronisasi diselesaikan.");
    }

    void rowsLeftWaitingStopThePull()
    {
        QFETCH(QList<int>, statuses);
        QFETCH(QString, failure);
        SyncFixture f;
        addOutboxRows(f, 3);
        QList<FakeAnswer> answers;
        for (int status : statuses)
            answers.append(FakeAnswer::json(status, "{}"));
        f.server.script("POST", kProducts, answers);
        scriptSampleMasterData(f);
        // An audit_log row is inserted so the audit POST that follows an unfinished push can be
        // seen.
        awaitTask(f.database.run([](Connection& connection) {
            connection.execute(
                QStringLiteral("INSERT INTO audit_log (occurred_at, actor_id, branch_id, action, "
                               "entity_type, entity_id, description) VALUES "
                               "('2024-05-01T14:00:00.000', 'USR-001', 'BRANCH-001', 'X', 'PRODUCT', "
                               "'P1', 'Ubah')"));
        }));
        f.server.script("POST", kAudit, FakeAnswer::json(200, "{}"));

        // Sent rows are those answered 200: {200, 500, 200} gives 2 sent and 1 remaining.
        const int sent = statuses.count(200);
        try {
            awaitTask(f.sync->syncTwoWay(QStringLiteral("BRANCH-001"), false));
            QFAIL("the sync pulled over waiting changes");
        } catch (const SyncBacklogRemaining& backlog) {
            QCOMPARE(backlog.sent(), sent);
            QCOMPARE(backlog.remaining(), 3 - sent);
            QCOMPARE(backlog.message(), failure);
        } catch (const StateError& error) {
            QCOMPARE(sent, 0);
            QCOMPARE(error.message(), failure);
        }
        // No GET at all means the pull never started, so P1 is absent locally.
        QCOMPARE(firstIndexOf(f, "GET"), -1);
        QCOMPARE(localProductName(f, QStringLiteral("P1")), std::nullopt);
        // The audit rows still go up after an unfinished push, even when the sync leaves the audit trail out.
        const auto& requests = f.server.requests();
        QCOMPARE(requests.last().target, kAudit);
        QCOMPARE(f.server.requestsTo(kAudit).size(), 1);
    }

    void theBacklogTextNamesBothCounts()
    {
        // The constructor takes the sent count first and the remaining count second, and the text
        // names them in that order.
        const SyncBacklogRemaining backlog(3, 2);
        QCOMPARE(backlog.message(), QStringLiteral("3 perubahan terkirim; 2 masih menunggu."));
        QCOMPARE(backlog.sent(), 3);
        QCOMPARE(backlog.remaining(), 2);
    }

    // customers answers 500, so nothing from any list is written, not even the products that were
    // fetched successfully.
    void aFailedListAppliesNothing()
    {
        SyncFixture f;
        scriptSampleMasterData(f);
        f.server.script("GET", kCustomers, FakeAnswer::reply(500, "rusak"));

        try {
            awaitTask(f.sync->syncTwoWay(QStringLiteral("BRANCH-001")));
            QFAIL("a failed list was applied");
        } catch (const StateError& error) {
            QCOMPARE(error.message(), QStringLiteral("Server menolak /api/v1/admin/customers (HTTP 500)"));
        }
        // Six requests are recorded and no product row is written.
        QCOMPARE(f.server.requests().size(), 6);
        QCOMPARE(localProductName(f, QStringLiteral("P1")), std::nullopt);
    }

    // With no outbox rows nothing is posted and the return is 0; the lists are applied, and with
    // false no audit request is made.
    void anEmptyOutboxOnlyPulls()
    {
        SyncFixture f;
        scriptSampleMasterData(f);

        QCOMPARE(awaitTask(f.sync->syncTwoWay(QStringLiteral("BRANCH-001"), false)), 0);
        QCOMPARE(localProductName(f, QStringLiteral("P1")), QStringLiteral("Teh"));
        QVERIFY(f.server.requestsTo(kAudit).isEmpty());
    }
};

TESSALY_TEST(SyncTwoWayTest)
#include "sync_two_way_test.moc"
