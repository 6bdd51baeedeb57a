/*
 * Checks mergeStockCardMovements, which merges stock movements from the central server with local
 * ones into one list sorted newest first and capped at 200 rows. A local row is dropped when a
 * central row matches it. For most types a match needs equal branch, product, reference, movement
 * type and numeric quantity. For sale and purchase returns it needs a prefixed id. Central rows
 * keep whatever JSON type a test gives for the quantity.
 */
#include "domain/stock_card_merge.h"
#include "core/json.h"
#include "core/row_json.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

#include <algorithm>

using namespace tessaly;

namespace {

// Builds a central movement whose quantity keeps the JSON type the caller passes: integer, real or
// text.
Json movement(const QString& id, const QString& occurredAt, const QString& type, const Json& quantity,
              const QString& reference = QStringLiteral("sale-1"))
{
    Json row = Json::object();
    row["id"] = id.toStdString();
    row["branch_id"] = "b1";
    row["product_id"] = "p1";
    row["reference_id"] = reference.toStdString();
    row["movement_type"] = type.toStdString();
    row["quantity"] = quantity;
    row["occurred_at"] = occurredAt.toStdString();
    return row;
}

// A local row as the database reads it: the quantity is a REAL.
Json localMovement(const QString& id, const QString& occurredAt, const QString& type, double quantity,
                   const QString& reference = QStringLiteral("sale-1"))
{
    return rowToJson(Row{{QStringLiteral("id"), id},
                         {QStringLiteral("branch_id"), QStringLiteral("b1")},
                         {QStringLiteral("product_id"), QStringLiteral("p1")},
                         {QStringLiteral("reference_id"), reference},
                         {QStringLiteral("movement_type"), type},
                         {QStringLiteral("quantity"), quantity},
                         {QStringLiteral("occurred_at"), occurredAt},
                         {QStringLiteral("product_name"), QStringLiteral("Teh")},
                         {QStringLiteral("product_unit"), QStringLiteral("pcs")}});
}

QStringList entryIdsOf(const QList<Json>& rows)
{
    QStringList ids;
    for (const Json& row : rows)
        ids << QString::fromStdString(row.at("id").get<std::string>());
    return ids;
}

// Maps minutes since midnight to a timestamp, so tests can order rows by a counter; for example,
// 125 gives "2024-03-05T02:05:00.000".
QString at(int minute)
{
    return QStringLiteral("2024-03-05T%1:%2:00.000")
        .arg(minute / 60, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

class StockCardMergeTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void twinListedOnceAsServerRow()
    {
        // The rows share branch, product, reference, type and quantity, so the local twin l1 is
        // dropped and only c1 remains.
        const QList<Json> merged =
            mergeStockCardMovements({movement("c1", "2024-03-05T10:00:00", "SALE", -2)},
                                    {localMovement("l1", "2024-03-05T10:00:00.000", "SALE", -2.0)});
        QCOMPARE(entryIdsOf(merged), QStringList{"c1"});
    }

    void oldestLocalTwinIsMatched()
    {
        // Of two local rows with the same signature, c1 takes the one at 10:00, and the one at
        // 11:00 stays.
        const QList<Json> merged =
            mergeStockCardMovements({movement("c1", "2024-03-05T09:00:00", "SALE", -1)},
                                    {localMovement("newer", "2024-03-05T11:00:00.000", "SALE", -1),
                                     localMovement("older", "2024-03-05T10:00:00.000", "SALE", -1)});
        QCOMPARE(entryIdsOf(merged), (QStringList{"newer", "c1"}));
    }

    // Local l1 has quantity -2.0. Central integers and reals equal to it match, but the text "-2"
    // does not. Another type or reference, or a missing branch_id, also keeps l1, and c1 is listed
    // in every row.
    void signatureDecidesTheMatch_data()
    {
        QTest::addColumn<QString>("central");
        QTest::addColumn<bool>("localKept");
        const QString base = QStringLiteral(
            R"("id":"c1","branch_id":"b1","product_id":"p1","reference_id":"sale-1","occurred_at":"2024-03-05T09")");
        QTest::newRow("integer quantity") << R"({"movement_type":"SALE","quantity":-2,)" + base + "}" << false;
        QTest::newRow("real quantity") << R"({"movement_type":"SALE","quantity":-2.0,)" + base + "}" << false;
        QTest::newRow("text quantity") << R"({"movement_type":"SALE","quantity":"-2",)" + base + "}" << true;
        QTest::newRow("other quantity") << R"({"movement_type":"SALE","quantity":-3,)" + base + "}" << true;
        QTest::newRow("other type") << R"({"movement_type":"VOID","quantity":-2,)" + base + "}" << true;
        QTest::newRow("other reference")
            << R"({"movement_type":"SALE","quantity":-2,"reference_id":"sale-2","id":"c1","branch_id":"b1",
                  "product_id":"p1"})"
            << true;
        QTest::newRow("missing branch") << R"({"movement_type":"SALE","quantity":-2,"id":"c1","product_id":"p1",
                                              "reference_id":"sale-1"})"
                                        << true;
    }
    void signatureDecidesTheMatch()
    {
        QFETCH(QString, central);
        QFETCH(bool, localKept);
        const QList<Json> merged = mergeStockCardMovements(
            {parseJson(central)}, {localMovement("l1", "2024-03-05T10:00:00.000", "SALE", -2.0)});
        QCOMPARE(entryIdsOf(merged).contains("l1"), localKept);
        QVERIFY(entryIdsOf(merged).contains("c1"));
    }

    void returnsMatchById()
    {
        // Returns match by id alone. A SALE_RETURN central id is "SALE-RETURN-" plus the local id,
        // and a PURCHASE_RETURN one is "RETURN-" plus it. So r1 and p1 are dropped, while r2 and
        // p2 stay.
        const QList<Json> local{localMovement("r1", "2024-03-05T10:00:00.000", "SALE_RETURN", 1),
                                localMovement("r2", "2024-03-05T10:01:00.000", "SALE_RETURN", 1),
                                localMovement("p1", "2024-03-05T10:02:00.000", "PURCHASE_RETURN", -1),
                                localMovement("p2", "2024-03-05T10:03:00.000", "PURCHASE_RETURN", -1)};
        const QList<Json> central{movement("SALE-RETURN-r1", "2024-03-05T03:00:00Z", "SALE_RETURN", 1),
                                  // Same signature as r2, but returns never match by signature.
                                  movement("other", "2024-03-05T02:00:00Z", "SALE_RETURN", 1.0),
                                  movement("RETURN-p1", "2024-03-05T01:00:00Z", "PURCHASE_RETURN", -1)};
        // The expected order puts the central rows, stamped 03:00Z down to 01:00Z, after local r2
        // at 10:01.
        QCOMPARE(entryIdsOf(mergeStockCardMovements(central, local)),
                 (QStringList{"p2", "r2", "SALE-RETURN-r1", "other", "RETURN-p1"}));
    }

    void pendingLocalRowsKeepTheirPlaceInTheLimit()
    {
        QList<Json> local;
        // 150 local rows sit at even minutes 0 to 298, and 300 central rows at odd minutes 1 to
        // 599. Each row has its own reference, so nothing matches.
        for (int i = 0; i < 150; ++i)
            local << localMovement(QStringLiteral("l%1").arg(i), at(2 * i), "PURCHASE", 1,
                                   QStringLiteral("l%1").arg(i));
        QList<Json> central;
        for (int i = 0; i < 300; ++i)
            central << movement(QStringLiteral("c%1").arg(i), at(2 * i + 1), "SALE", -1, QStringLiteral("c%1").arg(i));
        const QList<Json> merged = mergeStockCardMovements(central, local);
        // The cap of 200 keeps all 150 local rows and gives only the remaining 50 slots to the
        // newest central rows, c250 to c299. This holds even though c100 to c249 are newer than
        // every local row.
        QCOMPARE(merged.size(), 200);
        const QStringList ids = entryIdsOf(merged);
        QCOMPARE(std::count_if(ids.begin(), ids.end(), [](const QString& id) { return id.startsWith('l'); }), 150);
        QCOMPARE(ids.first(), QStringLiteral("c299"));
        QVERIFY(ids.contains("c250") && !ids.contains("c249"));
        // Checks that the occurred_at text never rises from one merged row to the next.
        for (qsizetype i = 1; i < merged.size(); ++i)
            QVERIFY(merged.at(i - 1).at("occurred_at").get<std::string>() >=
                    merged.at(i).at("occurred_at").get<std::string>());
    }

    void oneSideEmpty()
    {
        QList<Json> rows;
        // 250 rows at minutes 0 to 249, passed first as the central list alone and then as the
        // local list alone.
        for (int i = 0; i < 250; ++i)
            rows << movement(QStringLiteral("m%1").arg(i), at(i), "PURCHASE", 1, QStringLiteral("m%1").arg(i));
        const QList<Json> centralOnly = mergeStockCardMovements(rows, {});
        QCOMPARE(centralOnly.size(), 200);
        QCOMPARE(entryIdsOf(centralOnly).first(), QStringLiteral("m249"));
        // The cap keeps the 200 newest, m249 down to m50, from either side alone.
        QCOMPARE(entryIdsOf(centralOnly).last(), QStringLiteral("m50"));
        const QList<Json> localOnly = mergeStockCardMovements({}, rows);
        QCOMPARE(entryIdsOf(localOnly), entryIdsOf(centralOnly));
    }
};

TESSALY_TEST(StockCardMergeTest)
#include "stock_card_merge_test.moc"
