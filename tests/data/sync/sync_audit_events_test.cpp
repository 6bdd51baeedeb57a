/*
 * Checks the two directions of audit sync against a fake central server. Uploads send local
 * audit_log rows in one bulk request, or one at a time if there is a single row or the bulk is
 * refused. They record the last error under a settings key and leave rows pending when the server
 * fails. A plain syncAuditEvents() call also pulls server events page by page from the stored
 * receipt position and caches them locally. The helpers seed rows straight into the database and
 * read back pending rows and settings through AuditStore and SettingsStore, so each check sees the
 * stored state rather than only the server's view.
 */
#include "core/app_error.h"
#include "data/database/audit_store.h"
#include "data/database/settings_store.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/test_registry.h"
#include "sync_test_fixture.h"

#include <QTest>
#include <QUrlQuery>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kSingle = QStringLiteral("/api/v1/audit");
const QString kBulk = QStringLiteral("/api/v1/audit/bulk");
// The setting that holds the text of the last failed audit sync; an empty value means the last run
// succeeded.
const QString kErrorKey = QStringLiteral("last_audit_sync_error");
// The setting that holds the newest receipt time pulled from the server, which the next pull
// starts from.
const QString kPositionKey = QStringLiteral("last_audit_received_at");

// Inserts one local audit row stamped '2024-05-01T14:00:00.000' and returns its id, read back as
// MAX(id) within the same database task.
qint64 addAuditRow(SyncFixture& f, const QString& action)
{
    return awaitTask(f.database.run([action](Connection& connection) {
        connection.execute(QStringLiteral("INSERT INTO audit_log (occurred_at, actor_id, branch_id, action, "
                                          "entity_type, entity_id, description) VALUES ('2024-05-01T14:00:00.000', "
                                          "'USR-001', 'BRANCH-001', ?, 'PRODUCT', 'P1', 'Ubah produk')"),
                           {action});
        return connection.query(QStringLiteral("SELECT MAX(id) AS id FROM audit_log")).first().integer("id");
    }));
}

// Counts the local rows AuditStore still reports as waiting for upload.
int pendingAuditRows(SyncFixture& f)
{
    return int(awaitTask(AuditStore(f.database).pendingAuditEvents()).size());
}

std::optional<QString> setting(SyncFixture& f, const QString& key)
{
    return awaitTask(SettingsStore(f.database).setting(key));
}

// Keeps only the recorded requests with the given method; GET requests here mean a pull took
// place.
QList<FakeRequest> requestsWithMethod(const SyncFixture& f, const QByteArray& method)
{
    QList<FakeRequest> matching;
    for (const FakeRequest& request : f.server.requests()) {
        if (request.method == method)
            matching.append(request);
    }
    return matching;
}

// Builds a JSON array of size events with ids E-firstId, E-firstId+1, and so on. All of them share
// receivedAt, a Json value, so a page can carry either a millisecond number or a text time.
QByteArray serverPage(int size, const Json& receivedAt, int firstId)
{
    Json events = Json::array();
    for (int i = 0; i < size; ++i) {
        events.push_back(Json{{"id", QStringLiteral("E-%1").arg(firstId + i).toStdString()},
                              {"occurred_at", "2024-05-01T07:00:00Z"},
                              {"actor_id", "USR-002"},
                              {"branch_id", "BRANCH-002"},
                              {"action", "SALE"},
                              {"entity_type", "SALE"},
                              {"entity_id", "S1"},
                              {"description", "Penjualan"},
                              {"received_at", receivedAt}});
    }
    return toJsonBytes(events);
}

// Returns the decoded receivedAfter query value of a pull request, for comparing the starting
// position.
QString receivedAfterOf(const FakeRequest& request)
{
    return QUrlQuery(QUrl(request.target).query()).queryItemValue(QStringLiteral("receivedAfter"), QUrl::FullyDecoded);
}

}  // namespace

class SyncAuditEventsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two rows go as one bulk request. A failed try keeps them pending and records the error, and
    // the retry sends the same body under the same key.
    void twoRowsGoInOneBulkWithAStableKey()
    {
        SyncFixture f;
        addAuditRow(f, QStringLiteral("PRODUCT_UPDATE"));
        addAuditRow(f, QStringLiteral("PRODUCT_DELETE"));
        f.server.script("POST", kBulk, {FakeAnswer::reply(500, "sibuk"), FakeAnswer::json(200, "{}")});

        // Passing true makes these runs upload only; no GET is sent.
        QCOMPARE(failureOf(f.sync->syncAuditEvents(true)),
                 QStringLiteral("Sinkronisasi audit ditolak server (HTTP 500): sibuk"));
        // The stored error carries a "Bad state: " prefix that the returned failure text lacks.
        QCOMPARE(setting(f, kErrorKey),
                 QStringLiteral("Bad state: Sinkronisasi audit ditolak server (HTTP 500): sibuk"));
        QCOMPARE(pendingAuditRows(f), 2);

        awaitTask(f.sync->syncAuditEvents(true));
        // A successful run leaves the error setting present but empty.
        QCOMPARE(setting(f, kErrorKey), QString());
        QCOMPARE(pendingAuditRows(f), 0);
        QVERIFY(f.server.requestsTo(kSingle).isEmpty());
        QVERIFY(requestsWithMethod(f, "GET").isEmpty());

        const auto bulks = f.server.requestsTo(kBulk);
        QCOMPARE(bulks.size(), 2);
        // The key is derived from "BULK-AUDIT\n" plus the body, so identical bodies on both tries
        // give identical keys.
        const QByteArray key =
            SyncService::stableSyncKey(QStringLiteral("BULK-AUDIT\n") + QString::fromUtf8(bulks.first().body)).toUtf8();
        for (const FakeRequest& bulk : bulks) {
            QCOMPARE(bulk.body, bulks.first().body);
            QCOMPARE(bulk.header("idempotency-key"), key);
            QCOMPARE(bulk.header("x-idempotency-key"), key);
        }
        const Json events = bulks.first().bodyJson();
        QCOMPARE(events.size(), std::size_t(2));
        QVERIFY(events.at(1).at("action") == Json("PRODUCT_DELETE"));
        QStringList keys;
        for (const auto& [name, value] : events.at(0).items())
            keys.append(fromStdString(name));
        // The uploaded fields and their order; terminalId comes from the fixture's device.
        QCOMPARE(keys, QStringList({"id", "occurredAt", "actorId", "branchId", "terminalId", "action", "entityType",
                                    "entityId", "description", "beforeValue", "afterValue", "reason"}));
        // The stored local time 14:00 is sent as 07:00 UTC with milliseconds.
        QVERIFY(events.at(0).at("occurredAt") == Json("2024-05-01T07:00:00.000Z"));
        QVERIFY(events.at(0).at("terminalId") == Json("DEV-1"));
    }

    // A single row skips the bulk path and goes alone, with its remote id as both the body id and
    // the idempotency key.
    void oneRowGoesAloneWithItsIdAsKey()
    {
        SyncFixture f;
        const qint64 row = addAuditRow(f, QStringLiteral("PRODUCT_UPDATE"));
        f.server.script("POST", kSingle, FakeAnswer::json(200, "{}"));

        awaitTask(f.sync->syncAuditEvents(true));
        QVERIFY(f.server.requestsTo(kBulk).isEmpty());
        const auto singles = f.server.requestsTo(kSingle);
        QCOMPARE(singles.size(), 1);
        // This relies on ensureAuditRemoteId returning the id the upload already assigned, not a
        // new one.
        const QString remoteId = awaitTask(AuditStore(f.database).ensureAuditRemoteId(row));
        QVERIFY(singles.first().bodyJson().at("id") == Json(remoteId.toStdString()));
        QCOMPARE(singles.first().header("idempotency-key"), remoteId.toUtf8());
        QCOMPARE(pendingAuditRows(f), 0);
    }

    // The event's id is one path segment; an empty answer is an empty object, a refusal the transport's error.
    void theContextOfAnEventIsAskedByItsEncodedId()
    {
        SyncFixture f;
        // "E/1 x" is expected with its slash and space percent-encoded.
        const QString path = QStringLiteral("/api/v1/audit/E%2F1%20x/context");
        // Three answers for three calls in turn: a JSON object, an empty body, then a refusal.
        f.server.script("GET", path,
                        {FakeAnswer::json(200, R"({"name":"Kopi","items":[1]})"), FakeAnswer::reply(200),
                         FakeAnswer::reply(404, "tidak ada")});

        QVERIFY(awaitTask(f.sync->auditContext(QStringLiteral("E/1 x"))) ==
                Json::parse(R"({"name":"Kopi","items":[1]})"));
        QVERIFY(awaitTask(f.sync->auditContext(QStringLiteral("E/1 x"))) == Json::object());
        QVERIFY(failureOf(f.sync->auditContext(QStringLiteral("E/1 x"))).contains(QStringLiteral("HTTP 404")));
        QCOMPARE(f.server.requestsTo(path).size(), 3);
        QVERIFY(f.server.requestsTo(path).first().body.isEmpty());
    }

    // A bulk refused with 404 falls back to one upload per row, and a row refused with 409 is set
    // aside as rejected instead of blocking the rest.
    void aRefusedBulkFallsBackToSingleUploads()
    {
        SyncFixture f;
        for (int i = 0; i < 3; ++i)
            addAuditRow(f, QStringLiteral("A%1").arg(i));
        f.server.script("POST", kBulk, FakeAnswer::reply(404));
        // Two answers cover three uploads: the first row gets 409 and the later two get 200, so
        // only A0 ends up rejected.
        f.server.script("POST", kSingle, {FakeAnswer::reply(409, "ganda"), FakeAnswer::json(200, "{}")});

        awaitTask(f.sync->syncAuditEvents(true));
        QCOMPARE(f.server.requestsTo(kBulk).size(), 1);
        QCOMPARE(f.server.requestsTo(kSingle).size(), 3);
        QCOMPARE(pendingAuditRows(f), 0);
        const QList<Row> rejected = awaitTask(AuditStore(f.database).rejectedAuditEvents());
        QCOMPARE(rejected.size(), 1);
        QCOMPARE(rejected.first().text("action"), QStringLiteral("A0"));
        // The rejected row keeps the server's status in its sync_rejection text and no longer
        // counts as pending.
        QVERIFY(rejected.first().text("sync_rejection").contains(QLatin1String("HTTP 409")));
    }

    // After a refused bulk, a 500 on the first single upload stops the run: no further rows are
    // tried, none leave the pending list, and no pull follows.
    void aServerErrorOnASingleUploadStopsTheSync()
    {
        SyncFixture f;
        addAuditRow(f, QStringLiteral("A0"));
        addAuditRow(f, QStringLiteral("A1"));
        f.server.script("POST", kBulk, FakeAnswer::reply(400));
        f.server.script("POST", kSingle, FakeAnswer::reply(500, "rusak"));

        QVERIFY(failureOf(f.sync->syncAuditEvents()).contains(QLatin1String("HTTP 500")));
        QCOMPARE(f.server.requestsTo(kSingle).size(), 1);
        QCOMPARE(pendingAuditRows(f), 2);
        QVERIFY(setting(f, kErrorKey)->contains(QLatin1String("HTTP 500")));
        QVERIFY(requestsWithMethod(f, "GET").isEmpty());
    }

    // A full page of 500 events makes the pull ask for the next offset, and a shorter page ends
    // it. The newest receipt time becomes the stored position.
    void pullsPagesFromTheStoredPosition()
    {
        SyncFixture f;
        // The first page stamps its events with a millisecond number (07:00Z) and the second with
        // zoneless text (08:00), so the later one, 08:00Z, must win.
        f.server.script("GET", kSingle,
                        {FakeAnswer::json(200, serverPage(500, 1714546800000, 0)),
                         FakeAnswer::json(200, serverPage(1, "2024-05-01T08:00:00", 500))});

        awaitTask(f.sync->syncAuditEvents());
        auto pulls = f.server.requestsTo(kSingle);
        QCOMPARE(pulls.size(), 2);
        // With no stored position the pull starts one microsecond before the epoch, so events
        // stamped exactly at the epoch are still included.
        QCOMPARE(receivedAfterOf(pulls.at(0)), QStringLiteral("1969-12-31T23:59:59.999999Z"));
        QVERIFY(pulls.at(0).target.endsWith(QLatin1String("&offset=0&limit=500")));
        QVERIFY(pulls.at(1).target.endsWith(QLatin1String("&offset=500&limit=500")));
        QCOMPARE(setting(f, kPositionKey), QStringLiteral("2024-05-01T08:00:00.000Z"));
        QCOMPARE(setting(f, kErrorKey), QString());
        const qint64 cached = awaitTask(f.database.run([](Connection& connection) {
            return connection.query(QStringLiteral("SELECT COUNT(*) AS n FROM audit_log")).first().integer("n");
        }));
        // 500 + 1 pulled events; no local rows were added in this test.
        QCOMPARE(cached, 501);

        // The next pull starts just before the stored position; a 403 ends it quietly and keeps the position.
        f.server.clearRequests();
        f.server.script("GET", kSingle, FakeAnswer::reply(403, "dilarang"));
        awaitTask(f.sync->syncAuditEvents());
        pulls = f.server.requestsTo(kSingle);
        QCOMPARE(pulls.size(), 1);
        // The stored 08:00:00.000Z minus one microsecond gives 07:59:59.999999Z, so events
        // received at the stored instant are asked for again rather than skipped.
        QCOMPARE(receivedAfterOf(pulls.at(0)), QStringLiteral("2024-05-01T07:59:59.999999Z"));
        QCOMPARE(setting(f, kPositionKey), QStringLiteral("2024-05-01T08:00:00.000Z"));
        QCOMPARE(setting(f, kErrorKey), QString());
    }

    // Each row gives a JSON literal for received_at and the UTC text it should parse to, or empty
    // when it must be rejected.
    void receiptTimes_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("expected");
        const QString instant = QStringLiteral("2024-05-01T07:00:00.000Z");
        QTest::newRow("milliseconds") << "1714546800000" << instant;
        // The fraction of a millisecond is cut off, not rounded up.
        QTest::newRow("fraction cut off") << "1714546800000.9" << instant;
        QTest::newRow("digits as text") << R"(" 1714546800000 ")" << instant;
        // 14:00 at +07:00 is 07:00 UTC; a zone without a colon gives the same result.
        QTest::newRow("zoned text") << R"("2024-05-01T14:00:00+07:00")" << instant;
        QTest::newRow("lower-case zone") << R"("2024-05-01T07:00:00z")" << instant;
        QTest::newRow("zone without colon") << R"("2024-05-01T14:00:00+0700")" << instant;
        QTest::newRow("zoneless text is UTC") << R"("2024-05-01T07:00:00")" << instant;
        QTest::newRow("empty") << R"("  ")" << QString();
        QTest::newRow("missing") << "null" << QString();
        QTest::newRow("unreadable") << R"("kemarin")" << QString();
        // A number far beyond any representable date gives no time instead of an overflowed one.
        QTest::newRow("beyond the dates") << "1e300" << QString();
    }

    void receiptTimes()
    {
        QFETCH(QString, json);
        QFETCH(QString, expected);
        const std::optional<Timestamp> parsed = SyncService::parseRemoteAuditReceivedAt(parseJson(json));
        // A rejected value renders as an empty string so both outcomes fit one comparison.
        QCOMPARE(parsed ? toIsoUtc(*parsed) : QString(), expected);
    }
};

// The following moc include provides the meta-object code this .cpp's Q_OBJECT class needs for
// QTest to run its slots.
TESSALY_TEST(SyncAuditEventsTest)
#include "sync_audit_events_test.moc"
