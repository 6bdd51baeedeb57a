/*
 * Builds, once per process, the sale data the reports benchmarks share. The Fixture constructor
 * fills the local sales and central rows. fixture() holds that Fixture, and mergedHistory() holds
 * the merge of its two lists. Both are function-local statics, so the first caller pays the whole
 * build and every later caller gets the same objects. mergedHistory() calls fixture() itself, so
 * either may be called first. Every row is worked out from its loop index and kStart alone.
 */
#pragma once

// The reports page's transaction history at its largest: 1,000,000 local sales held as the window holds them (the
// ledger's columns, the totals of two lines each, the cached item columns of every sale, one in fifty voided, one in
// ten still pending upload) and 50,000 central rows (UTC times with a zone, two line objects each, item_names), 1,000
// of them twins of local sales.

#include "core/json.h"
#include "core/timestamp.h"
#include "data/database/sale_line_summary.h"
#include "pages/reports/report_history.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace tessaly::bench {

inline constexpr int kLocalSales = 1'000'000;
inline constexpr int kCentralRows = 50'000;
inline constexpr int kTwins = 1'000;
// Local sales step back 30 s from here and central rows 600 s, so the newest of each is at kStart.
inline const Timestamp kStart{std::chrono::seconds(1'700'000'000)};

inline const QStringList kProducts{QStringLiteral("Kopi Susu"), QStringLiteral("Teh Manis"),
                                   QStringLiteral("Roti Bakar"), QStringLiteral("Air Mineral"),
                                   QStringLiteral("Mie Goreng")};

struct Fixture {
    QList<SaleHistoryRow> local;
    QList<Json> central;
    std::shared_ptr<ReportLookups> lookups = std::make_shared<ReportLookups>();

    Fixture()
    {
        // Has the same 22 names, in the same order, as the values built for each sale below; a
        // name out of step would pair a value with the wrong column.
        const QStringList saleColumns{"id",
                                      "occurred_at",
                                      "branch_id",
                                      "cashier_id",
                                      "customer_id",
                                      "subtotal",
                                      "discount",
                                      "tax",
                                      "total",
                                      "paid",
                                      "change_amount",
                                      "item_count",
                                      "payment_method",
                                      "payment_detail",
                                      "note",
                                      "sync_status",
                                      "status",
                                      "voided_at",
                                      "voided_by",
                                      "void_reason",
                                      "refund_amount",
                                      "net_item_quantity"};
        const QStringList lineColumns{"id",         "sale_id",           "product_id",        "quantity",
                                      "unit_price", "returned_quantity", "unit_cost_at_sale", "name",
                                      "unit"};
        local.reserve(kLocalSales);
        for (int i = 0; i < kLocalSales; ++i) {
            // Zero-padded to eight digits, for example i = 42 gives "sale-00000042", which is the
            // form the central twins rebuild.
            const QString id = QStringLiteral("sale-%1").arg(i, 8, 10, QLatin1Char('0'));
            // The two lines use products i % 5 and (i + 2) % 5, which always differ; for example i
            // = 4 gives Mie Goreng and Teh Manis.
            const QString first = kProducts.at(i % 5);
            const QString second = kProducts.at((i + 2) % 5);
            // i = 0 is voided, and so is every fiftieth sale after it.
            const QString status = i % 50 == 0 ? QStringLiteral("VOIDED") : QStringLiteral("COMPLETED");
            // Sale i is 30·i seconds before kStart, so the oldest sale is about 347 days back. Its
            // line quantities 1 and 2 match item_count 2 and net_item_quantity 3.0.
            const QList<SqlValue> values{id,
                                         toIsoLocal(kStart - std::chrono::seconds(30LL * i)),
                                         QStringLiteral("BRANCH-001"),
                                         QStringLiteral("USR-00%1").arg(i % 5),
                                         nullptr,
                                         qint64(30000),
                                         qint64(0),
                                         qint64(0),
                                         qint64(30000),
                                         qint64(50000),
                                         qint64(20000),
                                         qint64(2),
                                         QStringLiteral("CASH"),
                                         QString(),
                                         QString(),
                                         i % 10 == 0 ? QStringLiteral("pending") : QStringLiteral("synced"),
                                         status,
                                         nullptr,
                                         QString(),
                                         QString(),
                                         qint64(0),
                                         3.0};
            // The window holds the totals of a sale's lines, not the lines.
            const QList<Row> lines{Row(lineColumns, {qint64(2 * i), id, QStringLiteral("P-1"), 1.0, qint64(10000), 0.0,
                                                     qint64(6000), first, QStringLiteral("pcs")}),
                                   Row(lineColumns, {qint64(2 * i + 1), id, QStringLiteral("P-2"), 2.0, qint64(10000),
                                                     0.0, qint64(6000), second, QStringLiteral("pcs")})};
            // The item columns join the two names with "; ". A voided sale gets quantities of
            // zero; any other sale gets 1 and 2.
            local.append(SaleHistoryRow(Row(saleColumns, values), saleLineTotals(lines),
                                        SaleItemColumns{(first + QStringLiteral("; ") + second).toUtf8(),
                                                        status == QLatin1String("VOIDED") ? "0.0; 0.0" : "1.0; 2.0"}));
        }
        central.reserve(kCentralRows);
        for (int i = 0; i < kCentralRows; ++i) {
            // Twin i takes the local id 10·i + 1, running from sale-00000001 to sale-00009991.
            // That id is never a multiple of 10 or 50, so no twin is a pending or voided local
            // sale.
            const std::string id =
                i < kTwins ? QStringLiteral("sale-%1").arg(i * 10 + 1, 8, 10, QLatin1Char('0')).toStdString()
                           : "central-" + std::to_string(i);
            Json row{
                {"id", id},
                {"occurred_at", toIsoUtc(kStart - std::chrono::seconds(600LL * i)).toStdString()},
                {"branch_id", "BRANCH-002"},
                {"cashier_id", "USR-009"},
                {"payment_method", "QRIS"},
                {"status", "COMPLETED"},
                {"total", 45000},
                {"paid", 45000},
                {"item_names", "Kopi Susu; Roti Bakar"},
                {"item_quantity", "2"},
                {"items", Json::array({Json{{"product_name", "Kopi Susu"}, {"quantity", 1}, {"unit_price", 20000}},
                                       Json{{"product_name", "Roti Bakar"}, {"quantity", 1}, {"unit_price", 25000}}})}};
            // Moved in, so the JSON row with its items array is not built twice.
            central.append(std::move(row));
        }
    }
};

// The first call runs the whole constructor; later calls return the same object.
inline Fixture& fixture()
{
    static Fixture data;
    return data;
}

inline std::shared_ptr<const MergedHistory>& mergedHistory()
{
    // Built from fixture() on the first call only. The returned reference is to this static
    // itself.
    static std::shared_ptr<const MergedHistory> history = mergeHistory(fixture().local, fixture().central, true);
    return history;
}

}  // namespace tessaly::bench
