/*
 * Checks mergeSaleHistory, which combines sale rows from the central server with rows from the
 * local database into one list sorted newest first. It also checks localCentralSaleTime, which
 * rewrites a server timestamp as a local one. Local rows are built through rowToJson so they carry
 * the types a database read gives, while central rows are parsed from JSON text. A synced local
 * row is replaced by its server copy, which is marked with a remote_only key, unless the local row
 * is pending upload or records a void, refund or return that the server lacks. Server times in the
 * expected values sit seven hours ahead of UTC.
 */
#include "domain/sale_history_merge.h"
#include "core/json.h"
#include "core/row_json.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;

namespace {

// Parses literal JSON so that central rows keep the exact types written in each test.
Json json(const char* text)
{
    return parseJson(QByteArray(text));
}

// Uses at(), which throws when a row has no id key.
QStringList idsOf(const QList<Json>& rows)
{
    QStringList ids;
    for (const Json& row : rows)
        ids << QString::fromStdString(row.at("id").get<std::string>());
    return ids;
}

// The defaults describe a completed, already uploaded sale with a total of 10000 and no refund.
// With them the merge prefers the server copy, unless a test passes another sync status.
Json localSale(const char* id, const char* occurredAt, const char* syncStatus = "synced")
{
    return rowToJson(Row{{QStringLiteral("id"), QString::fromLatin1(id)},
                         {QStringLiteral("occurred_at"), QString::fromLatin1(occurredAt)},
                         {QStringLiteral("total"), qint64(10000)},
                         {QStringLiteral("status"), QStringLiteral("COMPLETED")},
                         {QStringLiteral("sync_status"), QString::fromLatin1(syncStatus)},
                         {QStringLiteral("refund_amount"), qint64(0)}});
}

// Records whether the remote_only key is present, not its value.
QList<bool> remoteFlagsOf(const QList<Json>& rows)
{
    QList<bool> flags;
    for (const Json& row : rows)
        flags << row.contains("remote_only");
    return flags;
}

// Compares whole rows as serialized text, which also catches changes to keys that a test does not
// name.
QStringList textsOf(const QList<Json>& rows)
{
    QStringList texts;
    for (const Json& row : rows)
        texts << toJsonText(row);
    return texts;
}

}  // namespace

class SaleHistoryMergeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Central s1 at 03:00Z is 10:00 local, matching the local copy. The expected row keeps unknown
    // keys such as extra, turns branch_id 7 into the text "7" and copies items_count into
    // item_count. It fills absent text fields with "" and money fields with 0, and adds
    // remote_only.
    void showsServerCopyOfUploadedSale()
    {
        const QList<Json> central{json(R"({"id":"s1","occurred_at":"2024-03-05T03:00:00Z","total":"9999.5",
            "status":"COMPLETED","items_count":2,"branch_id":7,"extra":"kept"})")};
        const QList<Json> merged = mergeSaleHistory(central, true, {localSale("s1", "2024-03-05T10:00:00.000")});
        QCOMPARE(merged.size(), 1);
        const Json expected = json(R"({"id":"s1","occurred_at":"2024-03-05T10:00:00.000","total":10000,
            "status":"COMPLETED","items_count":2,"branch_id":"7","extra":"kept","cashier_id":"",
            "payment_method":"","payment_detail":"","item_count":2,"item_quantity":null,"discount":0,"paid":0,
            "change_amount":0,"sync_status":"synced","remote_only":true})");
        // Both sides pass through toJsonText, so the check covers values and keys rather than how
        // the literal was laid out.
        QCOMPARE(toJsonText(merged.at(0)), toJsonText(expected));
    }

    // Each row pairs a local and a central copy of s1 that differ in one field. localShown tells
    // whether the local copy wins, and the test reads that as the absence of remote_only.
    void keepsLocalRowWhenTerminalKnowsMore_data()
    {
        QTest::addColumn<QString>("local");
        QTest::addColumn<QString>("central");
        QTest::addColumn<bool>("localShown");
        const QString base = QStringLiteral(R"("id":"s1","occurred_at":"2024-03-05T10:00:00.000")");
        QTest::newRow("pending upload") << R"({"sync_status":"pending",)" + base + "}"
                                        << "{" + base + "}" << true;
        // A local void makes the local copy win only while the central copy is not VOIDED as well.
        QTest::newRow("voided here only") << R"({"sync_status":"synced","status":"VOIDED",)" + base + "}"
                                          << R"({"status":"COMPLETED",)" + base + "}" << true;
        QTest::newRow("voided on both") << R"({"sync_status":"synced","status":"VOIDED",)" + base + "}"
                                        << R"({"status":"VOIDED",)" + base + "}" << false;
        QTest::newRow("larger local refund") << R"({"sync_status":"synced","refund_amount":20000,)" + base + "}"
                                             << R"({"refund_amount":0,)" + base + "}" << true;
        // The central refund "20000" is text, yet it equals the local 20000, so the server copy is
        // shown.
        QTest::newRow("same refund") << R"({"sync_status":"synced","refund_amount":20000,)" + base + "}"
                                     << R"({"refund_amount":"20000",)" + base + "}" << false;
        // Returned quantities are compared across both key spellings. The local 1 under
        // returned_quantity beats the central 0.5 under returnedQuantity, and the non-object line
        // "x" does not stop the comparison.
        QTest::newRow("more returned here")
            << R"({"sync_status":"synced","items":[{"returned_quantity":1},"x"],)" + base + "}"
            << R"({"items":[{"returnedQuantity":0.5}],)" + base + "}" << true;
        // A null returned_quantity falls back to returnedQuantity 1, which equals the local 1, so
        // the server copy is shown.
        QTest::newRow("server returned as much")
            << R"({"sync_status":"synced","items":[{"returned_quantity":1}],)" + base + "}"
            << R"({"items":[{"returned_quantity":null,"returnedQuantity":1}],)" + base + "}" << false;
    }
    void keepsLocalRowWhenTerminalKnowsMore()
    {
        QFETCH(QString, local);
        QFETCH(QString, central);
        QFETCH(bool, localShown);
        const QList<Json> merged = mergeSaleHistory({parseJson(central)}, true, {parseJson(local)});
        QCOMPARE(merged.size(), 1);
        QCOMPARE(merged.at(0).contains("remote_only"), !localShown);
    }

    // Worked order: c1 at 01:00Z is 08:00 local. Central s1 at 09:00 with no zone becomes 16:00
    // and replaces the synced local s1 at 16:00. c2 at 12:30+07:00 stays 12:30, and the pending s2
    // is 09:00. This gives s1, c2, s2, c1.
    void addsCentralOnlySalesAndSortsNewestFirst()
    {
        const QList<Json> central{
            json(R"({"id":"c1","occurred_at":"2024-03-05T01:00:00Z"})"),  // 08:00 local
            json(R"({"id":"s1","occurred_at":"2024-03-05T09:00:00"})"),   // zoneless: UTC, 16:00 local
            json(R"({"id":"c2","occurred_at":"2024-03-05T12:00:00+07:00","total":1})"),
            json(R"({"id":"c2","occurred_at":"2024-03-05T12:30:00+07:00","total":2})"),  // later copy wins
        };
        const QList<Json> local{localSale("s2", "2024-03-05T09:00:00.000", "pending"),
                                localSale("s1", "2024-03-05T16:00:00.000")};
        const QList<Json> merged = mergeSaleHistory(central, true, local);
        QCOMPARE(idsOf(merged), (QStringList{"s1", "c2", "s2", "c1"}));
        // Only one c2 survives, and it has total 2 and its 12:30 time rewritten with milliseconds.
        QCOMPARE(merged.at(1).at("total").get<int>(), 2);
        QCOMPARE(merged.at(1).at("occurred_at").get<std::string>(), "2024-03-05T12:30:00.000");
    }

    // Rows of the same time keep the order they come in: local rows in their order, then central-only rows in
    // theirs. A central copy that two local rows of one id take is shown for both.
    void rowsOfTheSameTimeKeepTheirOrder()
    {
        const QList<Json> central{
            json(R"({"id":"c1","occurred_at":"2024-03-05T02:00:00Z","total":1})"),
            json(R"({"id":"s1","occurred_at":"2024-03-05T02:00:00Z","total":2})"),
            json(R"({"id":"c0","occurred_at":"2024-03-05T02:00:00Z","total":3})"),
        };
        const QList<Json> local{localSale("s3", "2024-03-05T09:00:00.000"), localSale("s1", "2024-03-05T09:00:00.000"),
                                localSale("s2", "2024-03-05T09:00:00.000"), localSale("s1", "2024-03-05T09:00:00.000")};
        const QList<Json> merged = mergeSaleHistory(central, true, local);
        // Same-time rows keep their input order. Local s3, s1, s2 and s1 come first, then
        // central-only c1 and c0, while central s1 is taken by the local ids.
        QCOMPARE(idsOf(merged), (QStringList{"s3", "s1", "s2", "s1", "c1", "c0"}));
        QCOMPARE(merged.at(1).at("total").get<int>(), 2);
        QCOMPARE(merged.at(3).at("total").get<int>(), 2);
        QCOMPARE(merged.at(1).at("remote_only").get<bool>(), true);
    }

    // Local sales l0..l3 at 10:00, 10:02, 10:04 and 10:06 (l1 still pending upload) and four central ones a minute
    // after each, of which the first `shared` carry the local sale's id.
    void mergesListsSharingIds_data()
    {
        QTest::addColumn<int>("shared");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QList<bool>>("remote");
        // Once shifted by seven hours, central row i lands a minute after local row i. With no ids
        // shared, the list therefore alternates c and l, newest first.
        QTest::newRow("none shared") << 0 << QStringList{"c3", "l3", "c2", "l2", "c1", "l1", "c0", "l0"}
                                     << QList<bool>{true, false, true, false, true, false, true, false};
        // Ids l0 and l1 now come from both lists. Synced l0 shows the server copy (remote true),
        // while pending l1 keeps its local row (remote false).
        QTest::newRow("half shared") << 2 << QStringList{"c3", "l3", "c2", "l2", "l1", "l0"}
                                     << QList<bool>{true, false, true, false, false, true};
        // With three shared, l2 also shows the server copy, and l1 stays local because it is still
        // pending.
        QTest::newRow("most shared") << 3 << QStringList{"c3", "l3", "l2", "l1", "l0"}
                                     << QList<bool>{true, false, true, false, true};
    }
    void mergesListsSharingIds()
    {
        QFETCH(int, shared);
        QFETCH(QStringList, ids);
        QFETCH(QList<bool>, remote);
        QList<Json> local;
        QList<Json> central;
        for (int i = 0; i < 4; ++i) {
            const QByteArray localId = "l" + QByteArray::number(i);
            // Zero-padded even minutes 00 to 06 give the local times. Central times use the odd
            // minutes 01 to 07 in UTC, which is 10:01 to 10:07 local.
            const QByteArray localTime =
                QStringLiteral("2024-03-05T10:%1:00.000").arg(2 * i, 2, 10, QLatin1Char('0')).toLatin1();
            local << localSale(localId.constData(), localTime.constData(), i == 1 ? "pending" : "synced");
            const QString centralTime = QStringLiteral("2024-03-05T03:%1:00Z").arg(2 * i + 1, 2, 10, QLatin1Char('0'));
            // The first `shared` central rows reuse the local id, and each central row carries one
            // line of quantity 1.0.
            central << Json{{"id", (i < shared ? localId : "c" + QByteArray::number(i)).toStdString()},
                            {"occurred_at", centralTime.toStdString()},
                            {"items", Json::array({Json{{"quantity", 1.0}}})}};
        }
        // These snapshots show that the call taking const lists leaves its inputs as they were.
        const QStringList localBefore = textsOf(local);
        const QStringList centralBefore = textsOf(central);

        const QList<Json> merged = mergeSaleHistory(central, true, local);
        QCOMPARE(idsOf(merged), ids);
        QCOMPARE(remoteFlagsOf(merged), remote);
        // Lists that the caller keeps are left as they were; handed over, they give the same rows.
        QCOMPARE(textsOf(local), localBefore);
        QCOMPARE(textsOf(central), centralBefore);
        // The call that takes moved lists must give the same text as the copying call.
        QCOMPARE(textsOf(mergeSaleHistory(std::move(central), true, std::move(local))), textsOf(merged));
    }

    void centralEntryThatIsNoObjectBecomesAnEmptySale()
    {
        // A plain string in the central list yields a sale with empty texts, zero money fields,
        // null counts and sync_status "synced", still marked remote_only.
        const QList<Json> merged = mergeSaleHistory({Json("rusak")}, true, {});
        QCOMPARE(merged.size(), 1);
        QCOMPARE(toJsonText(merged.at(0)),
                 toJsonText(json(R"({"occurred_at":"","id":"","branch_id":"","cashier_id":"","payment_method":"",
                    "payment_detail":"","status":"","item_count":null,"item_quantity":null,"discount":0,"total":0,
                    "paid":0,"change_amount":0,"sync_status":"synced","remote_only":true})")));
    }

    // With the second argument false, the central list is ignored, and local a and b come back
    // newest first with no remote_only key.
    void withoutCentralFlagShowsLocalRowsResorted()
    {
        const QList<Json> central{json(R"({"id":"c1","occurred_at":"2024-03-06T01:00:00Z"})")};
        const QList<Json> merged = mergeSaleHistory(
            central, false, {localSale("a", "2024-03-01T09:00:00.000"), localSale("b", "2024-03-02T09:00:00.000")});
        QCOMPARE(idsOf(merged), (QStringList{"b", "a"}));
        QVERIFY(!merged.at(0).contains("remote_only"));
    }

    // The rows trace these rules. A Z, a z or a missing zone means UTC, and the time gains seven
    // hours. An explicit offset is converted: 03:00-05:30 is 08:30 UTC, which is 15:30 local. A
    // space separator becomes T, and .000 is added unless a fraction was given. Text that does not
    // parse comes back trimmed but otherwise unchanged.
    void localCentralSaleTime_data()
    {
        QTest::addColumn<QString>("stamp");
        QTest::addColumn<QString>("local");
        QTest::newRow("UTC") << "2024-03-05T03:00:00Z"
                             << "2024-03-05T10:00:00.000";
        QTest::newRow("lower-case z") << "2024-03-05T03:00:00z"
                                      << "2024-03-05T10:00:00.000";
        QTest::newRow("zoneless is UTC") << "2024-03-05T03:00:00"
                                         << "2024-03-05T10:00:00.000";
        QTest::newRow("offset with colon") << "2024-03-05T03:00:00+07:00"
                                           << "2024-03-05T03:00:00.000";
        QTest::newRow("offset without colon") << "2024-03-05T03:00:00-0530"
                                              << "2024-03-05T15:30:00.000";
        QTest::newRow("microseconds kept") << "2024-03-05T03:00:00.123456Z"
                                           << "2024-03-05T10:00:00.123456";
        QTest::newRow("space separator, trimmed") << "  2024-03-05 03:00:00 "
                                                  << "2024-03-05T10:00:00.000";
        // An hour with no minutes is completed to a full time.
        QTest::newRow("hour alone") << "2024-03-05T03"
                                    << "2024-03-05T10:00:00.000";
        // An offset of hours without minutes does not parse, so the text is returned as given.
        QTest::newRow("offset in hours alone kept") << "2024-03-05T03:00:00+07"
                                                    << "2024-03-05T03:00:00+07";
        QTest::newRow("date only kept") << "2024-03-05"
                                        << "2024-03-05";
        QTest::newRow("garbage kept trimmed") << " kemarin "
                                              << "kemarin";
        QTest::newRow("empty") << ""
                               << "";
    }
    void localCentralSaleTime()
    {
        QFETCH(QString, stamp);
        QFETCH(QString, local);
        QCOMPARE(tessaly::localCentralSaleTime(Json(stamp.toStdString())), local);
    }

    // A null Json gives empty text rather than an error.
    void localCentralSaleTimeOfNone() { QCOMPARE(tessaly::localCentralSaleTime(Json()), QString()); }
};

TESSALY_TEST(SaleHistoryMergeTest)
#include "sale_history_merge_test.moc"
