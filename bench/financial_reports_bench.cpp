// The financial page's local receipts and its report export. Measured:
// - the local closing receipt of a monthly closing whose snapshot lists 500 products and 10 payment methods;
// - the local sales report of one day of 10,000 sales (its roll continues over several pages);
// - the export dialog's four filter lists for 100,000 products;
// - a 50 MiB report downloaded from the fake central server (TLS on loopback, on a thread of its own) with its
//   progress watched, and how late the window thread's 5 ms timer came at worst meanwhile (ui_late_ms; under 100
//   wanted) and the window thread's own longest stretch of work (ui_busy_ms).
// The receipts are read and built off the window's thread; ui_late_ms says what the window noticed.

#include "catalogue_products.h"
#include "core/fake_clock.h"
#include "core/json.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/database/sqlite/transaction.h"
#include "data/sync/cloud_session.h"
#include "data/sync/download_watch.h"
#include "data/sync/sync_service.h"
#include "fake_server_thread.h"
#include "pages/financial/local_receipts.h"
#include "pages/reports/report_export_options.h"
#include "support/await_task.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "ui_thread_watch.h"
#include "workspace/workspace.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <memory>

using namespace tessaly;
using namespace tessaly::bench;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Fifty MiB is 52,428,800 bytes; received_mb divides by 1,048,576, so a complete download reports
// 50.
constexpr qint64 kReportBytes = 50LL * 1024 * 1024;

// Members are built in declaration order, so the folder and the clock exist before the database
// that uses them, and the database is destroyed before the folder.
struct Till {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
};

// Item i has a quantity of 3 + i % 7, from 3 to 9, and a subtotal of 15,000 × (i + 1); for
// example, item 499 has 7,500,000. Each of the ten payment methods gets 1,250,000.
QString monthlySnapshot()
{
    Json items = Json::array();
    for (int i = 0; i < 500; ++i)
        items.push_back(
            {{"name", "Produk nomor " + std::to_string(i)}, {"qty", 3 + i % 7}, {"subtotal", 15000 * (i + 1)}});
    Json payments = Json::object();
    for (const char* method :
         {"Tunai", "QRIS", "Debit BCA", "Debit Mandiri", "Kredit", "Transfer", "OVO", "GoPay", "ShopeePay", "Voucher"})
        payments[method] = 1'250'000;
    return toJsonText(Json{{"transaction_count", 9000},
                           {"discount", 150000},
                           {"returns", 20000},
                           {"payments", payments},
                           {"items", items}});
}

// The closing is inserted once before the loop, so only building the receipt from the stored
// snapshot is timed.
void closingReceipt(benchmark::State& state)
{
    Till till;
    const QString snapshot = monthlySnapshot();
    awaitTask(till.database.run([snapshot](Connection& connection) {
        connection.execute(QStringLiteral("INSERT INTO closings (id, branch_id, period_type, period_start, period_end, "
                                          "revenue, actor_id, created_at, snapshot) VALUES ('LOCAL-M1', 'BRANCH-001', "
                                          "'MONTHLY', '2024-05-01', '2024-05-31', 900000000, 'USR-001', "
                                          "'2024-05-31T22:00:00.000', ?)"),
                           {snapshot});
    }));
    qint64 lateMs = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        UiThreadWatch watch;
        // Only the size of the result is kept, and the last iteration's size becomes pdf_kb.
        bytes = awaitTask(localClosingReceipt(till.database, QStringLiteral("LOCAL-M1"), QStringLiteral("id"))).size();
        watch.stop();
        // Lateness is kept as the worst value over all iterations, not an average.
        lateMs = std::max(lateMs, watch.lateMs());
    }
    state.counters["ui_late_ms"] = double(lateMs);
    state.counters["pdf_kb"] = double(bytes) / 1024;
}

void salesReportOfADay(benchmark::State& state)
{
    Till till;
    awaitTask(till.database.run([](Connection& connection) {
        // The single transaction commits all 10,000 inserts together.
        Transaction transaction(connection);
        for (int i = 0; i < 10'000; ++i) {
            // The hour is 8 + i / 1000, from 08 to 17, so every sale falls on 2024-05-15; for
            // example, i = 9999 gives 17:48:39 (9999 / 17 = 588, 588 % 60 = 48, 9999 % 60 = 39).
            const QString time = QStringLiteral("2024-05-15T%1:%2:%3.000")
                                     .arg(8 + i / 1000, 2, 10, QLatin1Char('0'))
                                     .arg(i / 17 % 60, 2, 10, QLatin1Char('0'))
                                     .arg(i % 60, 2, 10, QLatin1Char('0'));
            // Totals run from 10,000 to 19,999, and sales whose index is divisible by three (i % 3
            // == 0) are QRIS while the other two in three are Tunai.
            connection.execute(QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, "
                                              "total, item_count, payment_method) VALUES (?, ?, 'BRANCH-001', "
                                              "'USR-001', ?, 1, ?)"),
                               {QStringLiteral("S-%1").arg(i), time, 10'000 + i,
                                i % 3 ? QStringLiteral("Tunai") : QStringLiteral("QRIS")});
        }
        transaction.commit();
    }));
    qint64 lateMs = 0;
    qint64 bytes = 0;
    for (auto _ : state) {
        UiThreadWatch watch;
        // The same date is passed as both start and end, so the report covers exactly the seeded
        // day.
        bytes = awaitTask(localSalesReportReceipt(till.database, QDate(2024, 5, 15), QDate(2024, 5, 15),
                                                  QStringLiteral("id")))
                    .size();
        watch.stop();
        lateMs = std::max(lateMs, watch.lateMs());
    }
    state.counters["ui_late_ms"] = double(lateMs);
    state.counters["pdf_kb"] = double(bytes) / 1024;
}

// Customers, suppliers and categories are left empty, so only the 100,000 products give the four
// lists their content.
void filterLists(benchmark::State& state)
{
    // The catalogue is built once, outside the loop, so only reportFilterOptions is measured.
    const QList<Product> products = catalogueProducts(100'000);
    const QList<Customer> customers;
    const QList<Supplier> suppliers;
    const QList<Json> categories;
    // DoNotOptimize keeps the result alive so the call cannot be optimised away.
    for (auto _ : state)
        benchmark::DoNotOptimize(reportFilterOptions(products, customers, suppliers, categories));
}

void reportDownload(benchmark::State& state)
{
    // The host is declared before the Till and the Workspace, so its server outlives both, and its
    // thread serves the download while this thread waits.
    const bench::FakeServerThread host([](FakeCentralServer& server) {
        server.script("GET", QStringLiteral("/api/v1/operations/reports/sales-summary"),
                      FakeAnswer::generated(kReportBytes, "application/pdf"));
    });
    Till till;
    // The server URL and device link are stored before the Workspace is built, because the
    // Workspace reads the device record at construction.
    awaitTask(SettingsStore(till.database).saveServerUrl(host.server().baseUrl().toString()));
    awaitTask(saveDeviceLink(till.database));
    // The session's times are counted from the fake clock's now: one hour for the access token and
    // 24 hours for the refresh token.
    auto session = std::make_shared<CloudSession>(till.clock, QStringLiteral("access"), QStringLiteral("refresh"),
                                                  till.clock.now() + 1h, till.clock.now() + 24h);
    const Cashier owner{QStringLiteral("USR-001"), QStringLiteral("Pemilik"), {}, QStringLiteral("pemilik"), true};
    Workspace workspace(WorkspaceInputs{till.database, CompanyProfile{}, awaitTask(readDeviceRecord(till.database)),
                                        AuthenticatedUser{owner, session}, till.clock, till.folder.platform().services,
                                        till.folder.platform().plugins(), [] {}, [] {}});
    qint64 lateMs = 0;
    double busyMs = 0;
    qint64 received = 0;
    for (auto _ : state) {
        // Both watches are made fresh each iteration, so one download's progress and timings do
        // not carry into the next.
        DownloadWatch progress;
        UiThreadWatch watch;
        // The count is the size of the returned bytes, compared against kReportBytes through
        // received_mb.
        received = awaitTask(workspace.sync().downloadOperationsReport(
                                 QStringLiteral("sales-summary"), QStringLiteral("pdf"), QStringLiteral("BRANCH-001"),
                                 {}, QDate(2024, 5, 1), QDate(2024, 5, 31), QStringLiteral("id"), {}, &progress))
                       .size();
        watch.stop();
        lateMs = std::max(lateMs, watch.lateMs());
        // busyMs records the window thread's own longest stretch of work, while lateMs records how
        // late its timer fired.
        busyMs = std::max(busyMs, watch.busyMs());
    }
    state.counters["ui_busy_ms"] = busyMs;
    state.counters["ui_late_ms"] = double(lateMs);
    state.counters["received_mb"] = double(received) / 1048576.0;
}

}  // namespace

// The receipt and download cases run a fixed number of real-time iterations, while filterLists
// lets the library choose the count and reports CPU time.
BENCHMARK(closingReceipt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(salesReportOfADay)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(filterLists)->Unit(benchmark::kMillisecond);
BENCHMARK(reportDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
