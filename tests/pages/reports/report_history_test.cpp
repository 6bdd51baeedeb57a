/*
 * Tests how report history is built and read. mergeHistory combines local sale rows, built through
 * heldSale, with central JSON rows. remergeHistory reuses an earlier merge. filterHistory turns a
 * merge into listed rows and a summary. The helpers build both forms of a sale from the same JSON
 * so the in-place rules can be checked against their JSON counterparts. Further cases cover the
 * filter label, search, periods, item columns, reads of malformed server data and sync labels.
 */
#include "pages/reports/report_history.h"
#include "core/app_locale.h"
#include "core/row_json.h"
#include "data/database/sale_line_summary.h"
#include "domain/sale_history_rules.h"
#include "pages/reports/history_entry.h"
#include "pages/reports/history_row_view.h"
#include "pages/reports/report_filters.h"
#include "support/await_task.h"
#include "support/held_sale.h"
#include "support/test_registry.h"
#include "workspace/workspace_sale_history.h"

#include <QTest>

#include <nlohmann/json.hpp>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// Turns a JSON object into a Row with one column per key. Integers become qint64, other numbers
// double and strings QString. Booleans, null, arrays and objects all become a null SqlValue.
Row rowOf(const Json& object)
{
    QStringList names;
    QList<SqlValue> values;
    for (const auto& [key, value] : object.items()) {
        names << QString::fromStdString(key);
        // The integer test comes first because is_number is also true for integers: 5000 stays
        // qint64 while 1.5 becomes double.
        if (value.is_number_integer())
            values << SqlValue(value.get<qint64>());
        else if (value.is_number())
            values << SqlValue(value.get<double>());
        else if (value.is_string())
            values << SqlValue(QString::fromStdString(value.get<std::string>()));
        else
            values << SqlValue(nullptr);
    }
    return Row(names, values);
}

// A local sale as the window holds it, from the columns of its row and the columns of its lines.
SaleHistoryRow localSale(const Json& columns, const Json& lines = Json::array())
{
    QList<Row> lineRows;
    for (const Json& line : lines)
        lineRows << rowOf(line);
    // The sale's columns and each line's columns are converted separately, then handed to
    // heldSale.
    return heldSale(rowOf(columns), lineRows);
}

// The row of a sale with its lines, as the JSON rules read it.
Json withLines(Json columns, const Json& lines)
{
    // The JSON rules find a sale's lines under "items", so the lines are attached there.
    columns["items"] = lines;
    return columns;
}

// Every sale has the same branch, cashier and cash payment, with paid equal to total and no
// discount, change or refund. Its sync status is pending unless changed afterwards.
Json sale(const std::string& id, const std::string& occurredAt, qint64 total, const std::string& status = "COMPLETED")
{
    return Json{{"id", id},
                {"occurred_at", occurredAt},
                {"branch_id", "BRANCH-001"},
                {"cashier_id", "USR-001"},
                {"payment_method", "CASH"},
                {"status", status},
                {"sync_status", "pending"},
                {"discount", 0},
                {"total", total},
                {"paid", total},
                {"change_amount", 0},
                {"refund_amount", 0}};
}

// Unit price is fixed at 1000, and the product id doubles as the item name, so searches can match
// on it.
Json line(const std::string& product, double quantity, double returned = 0)
{
    return Json{{"product_id", product},
                {"name", product},
                {"quantity", quantity},
                {"unit_price", 1000},
                {"returned_quantity", returned}};
}

std::shared_ptr<const ReportLookups> lookupsOf(const QList<Branch>& branches = {}, const QList<Cashier>& users = {})
{
    auto lookups = std::make_shared<ReportLookups>();
    lookups->directory = ReportDirectory(branches, users);
    return lookups;
}

// Blocks on filterHistory; lookups default to an empty directory.
ReportResult filtered(std::shared_ptr<const MergedHistory> merged, const ReportFilters& filters, QDate today,
                      std::shared_ptr<const ReportLookups> lookups = lookupsOf())
{
    return awaitTask(filterHistory(std::move(merged), filters, std::move(lookups), today));
}

QStringList idsOf(const QList<HistoryEntry>& rows)
{
    QStringList ids;
    for (const HistoryEntry& entry : rows)
        ids << entry.id();
    return ids;
}

// Each entry as its id and where it was read ("L" local, "C" central).
QStringList sourcesOf(const QList<HistoryEntry>& rows)
{
    QStringList sources;
    for (const HistoryEntry& entry : rows)
        sources << entry.id() + (entry.localRow() ? QStringLiteral(":L") : QStringLiteral(":C"));
    return sources;
}

Json syncedSale(const std::string& id, const std::string& occurredAt, qint64 total)
{
    Json row = sale(id, occurredAt, total);
    row["sync_status"] = "synced";
    return row;
}

// A reload's rows: the earlier list with the named change; the rows of the other sales stay the shared ones.
QList<SaleHistoryRow> reloaded(QList<SaleHistoryRow> rows, const QString& change)
{
    // Linear search by the id column; returns -1 when no row has that id.
    const auto indexOf = [&rows](const char* id) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).sale.text(QStringLiteral("id")) == QLatin1String(id))
                return i;
        }
        return qsizetype(-1);
    };
    // "void" flips b to VOIDED in place.
    if (change == QLatin1String("void")) {
        rows[indexOf("b")].sale.set(QStringLiteral("status"), QStringLiteral("VOIDED"));
    } else if (change == QLatin1String("return")) {
        Json returned = syncedSale("d", "2024-03-04T09:00:00.000", 2000);
        returned["refund_amount"] = 1000;
        rows[indexOf("d")] = localSale(returned, Json::array({line("Susu", 2, 1)}));
    } else if (change == QLatin1String("new sale")) {
        rows.prepend(localSale(sale("e", "2024-03-05T13:00:00.000", 2500), Json::array({line("Teh", 1)})));
    } else if (change == QLatin1String("new sale at a kept time")) {
        rows.insert(indexOf("c"), localSale(sale("e", "2024-03-05T10:00:00.000", 2500)));
    } else if (change == QLatin1String("dropped sale with a twin")) {
        rows.removeAt(indexOf("a"));
    } else if (change == QLatin1String("every row read again")) {
        for (SaleHistoryRow& row : rows)
            row = SaleHistoryRow{Row(row.sale.columns(), row.sale.values()), row.lineTotals, row.itemColumns};
    }
    return rows;
}

}  // namespace

class ReportHistoryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void voidedSaleIsListedButAddsNothing()
    {
        auto merged =
            mergeHistory({localSale(sale("a", "2024-03-05T10:00:00.000", 5000), Json::array({line("P", 2)})),
                          localSale(sale("v", "2024-03-05T11:00:00.000", 7000, "VOIDED"), Json::array({line("P", 3)}))},
                         {}, false);
        const ReportResult result = filtered(merged, {}, QDate(2024, 3, 5));
        QCOMPARE(idsOf(result.rows), (QStringList{"v", "a"}));
        QCOMPARE(result.summary.transactions, 1);
        QCOMPARE(result.summary.revenue, 5000);
        QCOMPARE(result.summary.itemsSold, 2);
        QCOMPARE(result.summary.todayRevenue, 5000);
    }

    void itemsSoldRoundsEachRow()
    {
        auto merged = mergeHistory({localSale(sale("a", "2024-03-05T10:00:00.000", 1), Json::array({line("P", 1.5)})),
                                    localSale(sale("b", "2024-03-05T11:00:00.000", 1), Json::array({line("P", 1.5)}))},
                                   {}, false);
        QCOMPARE(filtered(merged, {}, QDate(2024, 3, 5)).summary.itemsSold, 4);
    }

    void saleEarlyTodayStoredYesterdayInUtcCountsToday()
    {
        // 02:00 in Jakarta (UTC+7) is 19:00 of the day before in UTC.
        Json central = sale("c", "2024-03-04T19:00:00Z", 9000);
        central["sync_status"] = "synced";
        // The third argument true lets central rows in; with false, as in kasirSeesLocalRowsOnly,
        // they are left out.
        auto merged = mergeHistory({}, {central}, true);
        const ReportResult result = filtered(merged, {}, QDate(2024, 3, 5));
        QCOMPARE(result.summary.todayRevenue, 9000);
        // The same sale seen from 4 March adds nothing to that day's revenue.
        QCOMPARE(filtered(merged, {}, QDate(2024, 3, 4)).summary.todayRevenue, 0);
    }

    void filterLabelNamesEveryAppliedFilter()
    {
        AppLocale::instance().setLanguageCode(QStringLiteral("id"));
        ReportFilters filters;
        filters.range = ReportPeriod{QDate(2024, 3, 1), QDate(2024, 3, 31)};
        filters.branch = QStringLiteral("BRANCH-001");
        filters.status = QStringLiteral("VOIDED");
        filters.cashier = QStringLiteral("USR-002");
        filters.query = QStringLiteral("kopi");
        Branch branch;
        branch.id = QStringLiteral("BRANCH-001");
        branch.name = QStringLiteral("Cabang Utama");
        Cashier siti{QStringLiteral("USR-002"), QStringLiteral("Siti"), {}, QStringLiteral("kasir"), true};
        QCOMPARE(
            reportFilterLabel(filters, ReportDirectory({branch}, {siti})),
            QStringLiteral("2024-03-01 – 2024-03-31 · cabang: Cabang Utama · status: Dibatalkan · Siti · cari: kopi"));
        QCOMPARE(reportFilterLabel({}, {}), QString());
        // A cashier and a branch no list knows read as their ids.
        ReportFilters unknown;
        unknown.branch = QStringLiteral("BR-9");
        unknown.cashier = QStringLiteral("USR-9");
        QCOMPARE(reportFilterLabel(unknown, {}), QStringLiteral("cabang: BR-9 · USR-9"));
    }

    void kasirSeesLocalRowsOnly()
    {
        Json central = sale("c", "2024-03-05T10:00:00Z", 9000);
        auto merged = mergeHistory({localSale(sale("a", "2024-03-05T10:00:00.000", 5000))}, {central}, false);
        QCOMPARE(idsOf(merged->entries), QStringList{"a"});
    }

    void syncedLocalRowGivesWayToItsCentralTwinUnlessAhead()
    {
        Json synced = sale("a", "2024-03-05T10:00:00.000", 5000);
        synced["sync_status"] = "synced";
        Json pending = sale("b", "2024-03-05T09:00:00.000", 4000);
        Json twinA = sale("a", "2024-03-05T03:00:00Z", 5000);
        Json twinB = sale("b", "2024-03-05T02:00:00Z", 4000);
        Json centralOnly = sale("c", "2024-03-05T04:00:00Z", 3000);
        auto merged = mergeHistory({localSale(synced), localSale(pending)}, {twinA, twinB, centralOnly}, true);
        QCOMPARE(idsOf(merged->entries), (QStringList{"c", "a", "b"}));
        QVERIFY(merged->entries.at(1).centralRow());
        QVERIFY(merged->entries.at(2).localRow());
    }

    void aReloadIsMergedAndFilteredAsAWholeMergeWouldBe_data()
    {
        // One row per change that reloaded knows, plus "none", which matches no branch there and
        // leaves the list unchanged.
        QTest::addColumn<QString>("change");
        for (const char* change : {"void", "return", "new sale", "new sale at a kept time", "dropped sale with a twin",
                                   "every row read again", "none"})
            QTest::newRow(change) << QString::fromLatin1(change);
    }

    void aReloadIsMergedAndFilteredAsAWholeMergeWouldBe()
    {
        QFETCH(QString, change);
        // a and b are synced and twinned by the server; c is still pending; x is known only to the server.
        const QList<SaleHistoryRow> before{
            localSale(syncedSale("a", "2024-03-05T12:00:00.000", 5000), Json::array({line("Kopi", 2)})),
            localSale(syncedSale("b", "2024-03-05T11:00:00.000", 4000), Json::array({line("Roti", 1)})),
            localSale(sale("c", "2024-03-05T10:00:00.000", 3000), Json::array({line("Teh", 3)})),
            localSale(syncedSale("d", "2024-03-04T09:00:00.000", 2000), Json::array({line("Susu", 2)}))};
        Json central = Json::array();
        for (const char* id : {"a", "b"}) {
            // The central twins carry 1 item each while the local rows carry 2, so the summary
            // shows which side of a pair was kept.
            Json twin = syncedSale(id, id == std::string("a") ? "2024-03-05T12:00:00.000" : "2024-03-05T11:00:00.000",
                                   id == std::string("a") ? 5000 : 4000);
            twin["items"] = Json::array({line(id == std::string("a") ? "Kopi" : "Roti", 1)});
            central.push_back(twin);
        }
        central.push_back(syncedSale("x", "2024-03-05T10:30:00.000", 7000));
        const QList<Json> centralRows(central.begin(), central.end());
        const auto earlier = mergeHistory(before, centralRows, true);
        const QDate today(2024, 3, 5);
        ReportFilters completed;
        completed.status = QStringLiteral("COMPLETED");
        const ReportResult earlierResult = filtered(earlier, completed, today);

        const QList<SaleHistoryRow> after = reloaded(before, change);
        const auto remerged = remergeHistory(earlier, after);
        // A null result would fail here, before any comparison.
        QVERIFY(remerged);
        const auto whole = mergeHistory(after, centralRows, true);
        QCOMPARE(sourcesOf(remerged->entries), sourcesOf(whole->entries));

        // The earlier result is passed in as the fifth argument; the comparison shows the outcome
        // equals a full filter run.
        const ReportResult corrected = awaitTask(filterHistory(remerged, completed, lookupsOf(), today, earlierResult));
        const ReportResult anew = filtered(whole, completed, today);
        QCOMPARE(sourcesOf(corrected.rows), sourcesOf(anew.rows));
        QCOMPARE(corrected.summary, anew.summary);
    }

    void searchMatchesTheExactPhrase()
    {
        auto merged = mergeHistory(
            {localSale(sale("a", "2024-03-05T10:00:00.000", 1), Json::array({line("Kopi Susu", 1)})),
             localSale(sale("b", "2024-03-05T11:00:00.000", 1), Json::array({line("Kopi", 1), line("Susu", 1)})),
             localSale(sale("0c7e-x", "2024-03-05T12:00:00.000", 1))},
            {}, false);
        ReportFilters filters;
        filters.query = QStringLiteral("kopi susu");
        QCOMPARE(idsOf(filtered(merged, filters, {}).rows), QStringList{"a"});
        filters.query = QStringLiteral("0C7E");
        QCOMPARE(idsOf(filtered(merged, filters, {}).rows), QStringList{"0c7e-x"});
        // Plain text, never a pattern.
        filters.query = QStringLiteral("(.*");
        QVERIFY(filtered(merged, filters, {}).rows.isEmpty());
    }

    void oneDayPeriodKeepsItsLastMinute()
    {
        auto merged = mergeHistory(
            {localSale(sale("late", "2024-03-05T23:59:00.000", 1)),
             localSale(sale("next", "2024-03-06T00:00:00.000", 1)), localSale(sale("bad", "not a time", 1))},
            {}, false);
        ReportFilters filters;
        filters.range = ReportPeriod{QDate(2024, 3, 5), QDate(2024, 3, 5)};
        QCOMPARE(idsOf(filtered(merged, filters, {}).rows), QStringList{"late"});
        QCOMPARE(filtered(merged, {}, {}).rows.size(), 3);
    }

    void itemColumnsShowRemainingQuantities()
    {
        const SaleHistoryRow voided = localSale(sale("v", "2024-03-05T10:00:00.000", 1, "VOIDED"),
                                                Json::array({line("Teh", 2), line("Kopi", 1)}));
        QCOMPARE(visibleItemColumns(HistoryEntry(voided)), (QStringList{"Teh; Kopi", "0.0; 0.0"}));
        const SaleHistoryRow returned =
            localSale(sale("r", "2024-03-05T10:00:00.000", 1), Json::array({line("Teh", 2, 0.5)}));
        QCOMPARE(visibleItemColumns(HistoryEntry(returned)), (QStringList{"Teh", "1.5"}));
        // A central row's own items, under the keys the server may use.
        Json central = sale("c", "2024-03-05T10:00:00Z", 1);
        central["items"] = Json::array({Json{{"productName", "Roti"}, {"quantity", 3}, {"returnedQuantity", 1}}});
        QCOMPARE(visibleItemColumns(HistoryEntry(central)), (QStringList{"Roti", "2.0"}));
    }

    void badCentralDataReadsAsZeroAndEmpty()
    {
        Json central = Json{{"id", "c"},
                            {"occurred_at", "2024-03-05T10:00:00Z"},
                            {"total", "abc"},
                            {"paid", "12.5"},
                            {"items", "not a list"}};
        auto merged = mergeHistory({}, {central}, true);
        const HistoryEntry entry = merged->entries.at(0);
        QCOMPARE(entry.netTotal(), 0);
        QCOMPARE(entry.amount(HistoryKey::Discount), 0);
        QVERIFY(remoteSaleItems(*entry.centralRow()) == Json::array());
        QCOMPARE(visibleItemColumns(entry), (QStringList{"-", "-"}));
        const ReportResult result = filtered(merged, {}, QDate(2024, 3, 5));
        QCOMPARE(result.summary.revenue, 0);
        QCOMPARE(result.rows.size(), 1);
    }

    void serverReportIntReadsEveryForm_data()
    {
        QTest::addColumn<QString>("json");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("integer") << "12" << qint64(12);
        QTest::newRow("real cut towards zero") << "12.9" << qint64(12);
        QTest::newRow("negative real cut towards zero") << "-12.9" << qint64(-12);
        QTest::newRow("text rounded half away") << "\"12.5\"" << qint64(13);
        QTest::newRow("negative text rounded half away") << "\"-12.5\"" << qint64(-13);
        QTest::newRow("text with blanks") << "\" 7 \"" << qint64(7);
        QTest::newRow("word") << "\"abc\"" << qint64(0);
        QTest::newRow("null") << "null" << qint64(0);
        QTest::newRow("true") << "true" << qint64(0);
        QTest::newRow("list") << "[1]" << qint64(0);
    }

    void serverReportIntReadsEveryForm()
    {
        QFETCH(QString, json);
        QFETCH(qint64, expected);
        QCOMPARE(serverReportInt(parseJson(json)), expected);
    }

    void syncLabelsOfTableAndCard_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("card");
        QTest::newRow("void pending") << R"({"void_pending":true,"sync_status":"synced"})"
                                      << "Pembatalan tertunda"
                                      << "Pembatalan menunggu sinkronisasi";
        QTest::newRow("central") << R"({"sync_status":"synced","remote_only":true})"
                                 << "Server pusat"
                                 << "Dari server";
        QTest::newRow("synced") << R"({"sync_status":"synced"})"
                                << "Tersinkron"
                                << "Tersinkron";
        QTest::newRow("pending") << R"({"sync_status":"pending"})"
                                 << "Tertunda"
                                 << "Menunggu sinkronisasi";
    }

    void syncLabelsOfTableAndCard()
    {
        QFETCH(QString, row);
        QFETCH(QString, table);
        QFETCH(QString, card);
        const Json json = parseJson(row);
        QCOMPARE(historyTableSyncLabel(HistoryEntry(json)), table);
        QCOMPARE(historyCardSyncLabel(HistoryEntry(json)), card);
    }

    // The rules give one answer on a local row read in place and on the same row as one JSON object.
    void bothFormsGiveOneAnswer_data()
    {
        QTest::addColumn<QString>("columns");
        QTest::addColumn<QString>("lines");
        QTest::newRow("plain")
            << R"({"id":"a","occurred_at":"2024-03-05T10:00:00.000","status":"COMPLETED","sync_status":"synced","total":5000,"refund_amount":0})"
            << R"([{"product_id":"P","name":"Teh","quantity":2.0,"returned_quantity":0.0}])";
        QTest::newRow("refunded beyond total")
            << R"({"id":"b","occurred_at":"2024-03-05T10:00:00","status":"COMPLETED","total":5000,"refund_amount":9000})"
            << R"([{"product_id":"P","name":"Teh","quantity":2.0,"returned_quantity":2.0}])";
        QTest::newRow("voided")
            << R"({"id":"c","occurred_at":"2024-03-05 23:59:59","status":"VOIDED","total":5000,"refund_amount":0})"
            << R"([{"product_id":"P","name":"Teh","quantity":1.5,"returned_quantity":0.0}])";
        QTest::newRow("no lines, textual amounts")
            << R"({"id":"d","occurred_at":"2024-03-06T00:00:00+07:00","status":"COMPLETED","total":"4000.5","refund_amount":"abc","net_item_quantity":3.5})"
            << "[]";
        QTest::newRow("bad time, missing total")
            << R"({"id":"e","occurred_at":"2024-02-30T10:00:00","status":"COMPLETED"})"
            << R"([{"product_id":"P","quantity":2.0,"returned_quantity":0.5}])";
    }

    // The window holds a local sale's lines only as their totals and item columns: every rule answers as the JSON
    // rule of the same name does over the row with its lines.
    void bothFormsGiveOneAnswer()
    {
        QFETCH(QString, columns);
        QFETCH(QString, lines);
        const SaleHistoryRow local = localSale(parseJson(columns), parseJson(lines));
        const HistoryEntry inPlace(local);
        const Json json = withLines(inPlace.toJson(), parseJson(lines));
        const HistoryEntry asJson(json);
        QCOMPARE(inPlace.netTotal(), saleNetTotal(json));
        QCOMPARE(inPlace.netItemQuantity(), saleNetItemQuantity(json));
        QCOMPARE(inPlace.returnedQuantity(), saleReturnedQuantity(json));
        for (bool english : {false, true})
            QCOMPARE(inPlace.statusText(english), saleHistoryStatus(json, english));
        QCOMPARE(inPlace.canBeVoided(), saleCanBeVoided(json));
        QCOMPARE(inPlace.hasReturnableItems(), saleHasReturnableItems(json));
        QCOMPARE(inPlace.localDay(), asJson.localDay());
        QCOMPARE(inPlace.isVoided(), asJson.isVoided());
        // Every HistoryKey below Count is compared as text, so a key added later is covered
        // without changing this test.
        for (int key = 0; key < int(HistoryKey::Count); ++key)
            QCOMPARE(inPlace.text(HistoryKey(key)), asJson.text(HistoryKey(key)));
        QCOMPARE(visibleItemColumns(inPlace), visibleItemColumns(asJson));
        QCOMPARE(summariseHistory({inPlace}, QDate(2024, 3, 5)), summariseHistory({asJson}, QDate(2024, 3, 5)));
        ReportFilters filters;
        // A one-day range and a query naming the test item make the filter check depend on both
        // the time and the line names.
        filters.range = ReportPeriod{QDate(2024, 3, 5), QDate(2024, 3, 5)};
        filters.query = QStringLiteral("teh");
        const ReportLookups lookups;
        QCOMPARE(matchesReportFilters(inPlace, filters, lookups), matchesReportFilters(asJson, filters, lookups));
    }
};

// Registers the test class with the shared test runner.
TESSALY_TEST(ReportHistoryTest)

}  // namespace tessaly

#include "report_history_test.moc"
