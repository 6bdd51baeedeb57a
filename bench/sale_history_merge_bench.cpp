// The transaction history's merge of the branch's local sales with the central server's list: 5,000 local rows
// (every column of the ledger with refund_amount and net_item_quantity, one in ten still pending upload, one in a
// hundred voided) and 5,000 central rows (UTC time stamps with a zone, three line objects each, item_names and the
// other keys the server sends). Arguments: how many ids both sides share: 0, 2,500 (half) or 4,500 (most); whether
// the caller hands its lists over (1: moved in, as a caller that no longer needs them does; their copies are made
// outside the timing) or keeps them (0: the merge copies every row it returns). The result is freed outside the
// timing: its caller keeps it while the rows are shown.

#include "core/json.h"
#include "core/timestamp.h"
#include "domain/sale_history_merge.h"

#include <QUuid>

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <chrono>

using namespace tessaly;

namespace {

constexpr int kRows = 5'000;
const Timestamp kStart{std::chrono::seconds(1'700'000'000)};

std::string newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
}

Json localRow(const std::string& id, int i)
{
    Json row = Json::object();
    row["id"] = id;
    row["occurred_at"] = toIsoLocal(kStart - std::chrono::minutes(2 * i)).toStdString();
    row["branch_id"] = "BRANCH-001";
    row["cashier_id"] = "USR-001";
    row["customer_id"] = nullptr;
    row["subtotal"] = 37500;
    row["discount"] = 0;
    row["tax"] = 0;
    row["total"] = 37500;
    row["paid"] = 40000;
    row["change_amount"] = 2500;
    row["item_count"] = 3;
    row["payment_method"] = "Tunai";
    row["payment_detail"] = "";
    row["note"] = "";
    row["sync_status"] = i % 10 == 0 ? "pending" : "synced";
    row["status"] = i % 100 == 7 ? "VOIDED" : "COMPLETED";
    row["refund_amount"] = 0;
    row["net_item_quantity"] = 3.0;
    return row;
}

Json centralRow(const std::string& id, int i)
{
    Json row = Json::object();
    row["id"] = id;
    row["occurred_at"] = toIsoUtc(kStart - std::chrono::minutes(2 * i + 1)).toStdString();
    row["branch_id"] = "BRANCH-001";
    row["cashier_id"] = "USR-002";
    row["payment_method"] = "QRIS";
    row["status"] = "COMPLETED";
    row["total"] = "37500";
    row["paid"] = 37500;
    row["discount"] = 0;
    row["change_amount"] = 0;
    row["item_count"] = 3;
    row["item_names"] = "Produk A; Produk B; Produk C";
    row["refund_amount"] = 0;
    Json items = Json::array();
    for (int l = 0; l < 3; ++l)
        items.push_back(Json{{"productId", "P-00000" + std::to_string(l)},
                             {"name", "Produk " + std::to_string(l)},
                             {"quantity", 1.0},
                             {"returned_quantity", 0.0},
                             {"unitPrice", 12500}});
    row["items"] = std::move(items);
    return row;
}

void mergeSaleHistory(benchmark::State& state)
{
    const int shared = int(state.range(0));
    QList<Json> local;
    QList<Json> central;
    for (int i = 0; i < kRows; ++i) {
        const std::string id = newId();
        local.append(localRow(id, i));
        central.append(centralRow(i < shared ? id : newId(), i));
    }
    const bool handedOver = state.range(1) != 0;
    qsizetype rows = 0;
    for (auto _ : state) {
        QList<Json> centralInput = central;
        QList<Json> localInput = local;
        if (handedOver) {
            state.PauseTiming();
            centralInput = QList<Json>(central.cbegin(), central.cend());
            localInput = QList<Json>(local.cbegin(), local.cend());
            state.ResumeTiming();
        }
        QList<Json> merged = tessaly::mergeSaleHistory(std::move(centralInput), true, std::move(localInput));
        benchmark::DoNotOptimize(merged.data());
        state.PauseTiming();
        rows = merged.size();
        merged = {};
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
}

}  // namespace

BENCHMARK(mergeSaleHistory)
    ->ArgNames({"shared", "handed_over"})
    ->ArgsProduct({{0, kRows / 2, kRows * 9 / 10}, {1, 0}})
    ->Unit(benchmark::kMillisecond);
