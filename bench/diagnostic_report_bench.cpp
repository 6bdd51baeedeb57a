// The diagnostic report of a till whose outbox holds 100,000 waiting rows, 2,000 of them with an error (tried 1 to 9
// times). Measured: reading the queue's health and the server address, assembling the report and indenting it as
// the dialog shows it; the server's health check answers at once, so it stays outside the measured span.

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/outbox_writer.h"
#include "data/database/sqlite/transaction.h"
#include "pages/settings/diagnostics_report.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"

#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

constexpr int kDiagnosedRows = 100'000;
constexpr int kErrorEvery = 50;  // 2,000 rows with an error

QCoro::Task<bool> healthAnswersAtOnce()
{
    co_return false;
}

struct DiagnosedTill {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};

    DiagnosedTill()
    {
        const Timestamp start = clock.now();
        awaitTask(database.run([start](Connection& connection) {
            Transaction transaction(connection);
            for (int i = 0; i < kDiagnosedRows; ++i) {
                const bool failed = i % kErrorEvery == 0;
                connection.execute(
                    QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, endpoint, status, created_at, "
                                   "attempts, last_error) VALUES (?, ?, '/api/v1/sync/sales', 'pending', ?, ?, ?)"),
                    {QStringLiteral("SALE-%1").arg(i), QStringLiteral(R"({"id":"SALE-%1","total":125000})").arg(i),
                     outboxCreatedAt(start + std::chrono::seconds(i)), qint64(failed ? 1 + i % 9 : 0),
                     failed ? SqlValue(QStringLiteral("HTTP 409 conflict %1").arg(i)) : SqlValue(nullptr)});
            }
            transaction.commit();
        }));
    }
};

void diagnosticReportOfALongQueue(benchmark::State& state)
{
    DiagnosedTill till;
    const DiagnosticContext context{QStringLiteral("2.4.0+41"), QStringLiteral("Toko Maju"),
                                    QStringLiteral("BRANCH-001"), QStringLiteral("USR-001"), true,
                                    QStringLiteral("Windows 11")};
    for (auto _ : state) {
        const Json report = awaitTask(buildDiagnosticReport(till.database, till.clock, healthAnswersAtOnce, context));
        benchmark::DoNotOptimize(formattedDiagnosticReport(report));
    }
}
BENCHMARK(diagnosticReportOfALongQueue)->Unit(benchmark::kMillisecond);

}  // namespace
