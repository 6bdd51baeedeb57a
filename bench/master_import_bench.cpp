// A products workbook of 100,000 rows (nine columns; names, categories and units as shared strings, numbers as
// plain values, some 5 MB zipped) imported into a fresh database.
//   readCheckAndStore: the reader, the row checks (both on the thread pool, as the import runs them) and the one
//     transaction that stores and queues every row, while a 5 ms timer runs on the window's thread; reports the
//     timer's largest delay (longest_pause_ms).
//   readOnly: the reader alone on the calling thread.
//   storeOnly: the one transaction alone, given the checked rows; reports the process's CPU time (cpu_s), which a
//     loaded machine stretches less than the wall time.

#include "core/async.h"
#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/master_data_import.h"
#include "data/database/sqlite/connection.h"
#include "data/files/offline_xlsx_service.h"
#include "data/files/zip_archive.h"
#include "pages/master_data/import_row_check.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"

#include <QElapsedTimer>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The number of data rows written, and also the count each import must report as stored.
constexpr int kRows = 100'000;

// Shared-string indices: 0–8 are the header names, 9 to 100,008 are the product names, 100,009 is
// "Minuman" and 100,010 is "pcs". So firstName = 9 and minuman = 100,009.
QByteArray productsWorkbook()
{
    const QStringList header{"id", "name", "barcode", "category", "cost", "price", "stock", "unit", "min_stock"};
    QString shared = QStringLiteral("<sst>");
    for (const QString& text : header)
        shared += QStringLiteral("<si><t>%1</t></si>").arg(text);
    const int firstName = int(header.size());
    for (int i = 0; i < kRows; ++i)
        shared += QStringLiteral("<si><t>Produk nomor %1</t></si>").arg(i);
    const int minuman = firstName + kRows;
    shared += QStringLiteral("<si><t>Minuman</t></si><si><t>pcs</t></si></sst>");

    QString sheet = QStringLiteral("<worksheet><sheetData><row r=\"1\">");
    // Header cells A1 to I1 refer to shared strings 0 to 8. u'A' + column gives letters only up to
    // Z, which covers the nine columns.
    for (int column = 0; column < header.size(); ++column)
        sheet += QStringLiteral(R"(<c r="%1" t="s"><v>%2</v></c>)")
                     .arg(QChar(u'A' + column) + QStringLiteral("1"))
                     .arg(column);
    sheet += QStringLiteral("</row>");
    // Data starts at row 2, below the header. For i = 12,345 the row is 12,347: id P-12345, name
    // index 12,354, barcode 89912345, cost 700 + 345 = 1045, price 1000 + 2345 = 3345, stock 45,
    // unit index 100,010, min_stock 5.
    for (int i = 0; i < kRows; ++i) {
        const QString r = QString::number(i + 2);
        sheet +=
            QStringLiteral(R"(<row r="%1"><c r="A%1" t="inlineStr"><is><t>P-%2</t></is></c>)"
                           R"(<c r="B%1" t="s"><v>%3</v></c><c r="C%1"><v>899%2</v></c>)"
                           R"(<c r="D%1" t="s"><v>%4</v></c><c r="E%1"><v>%5</v></c><c r="F%1"><v>%6</v></c>)"
                           R"(<c r="G%1"><v>%7</v></c><c r="H%1" t="s"><v>%8</v></c><c r="I%1"><v>5</v></c></row>)")
                .arg(r, QString::number(i), QString::number(firstName + i), QString::number(minuman),
                     QString::number(700 + i % 3000), QString::number(1000 + i % 5000), QString::number(i % 50),
                     QString::number(minuman + 1));
    }
    sheet += QStringLiteral("</sheetData></worksheet>");
    return writeZip({{"xl/workbook.xml",
                      R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">)"
                      R"(<sheets><sheet name="Data" sheetId="1" r:id="rId1"/></sheets></workbook>)"},
                     {"xl/_rels/workbook.xml.rels",
                      R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
                     {"xl/sharedStrings.xml", shared.toUtf8()},
                     {"xl/worksheets/sheet1.xml", sheet.toUtf8()}},
                    Timestamp{});
}

const QByteArray& workbook()
{
    // Built on the first call and then reused by all three benchmarks.
    static const QByteArray bytes = productsWorkbook();
    return bytes;
}

// bytes is taken by value, so the coroutine frame keeps its own copy while suspended. rows also
// lives in that frame until checking completes, which is why the checking lambda can capture it by
// reference.
QCoro::Task<int> importWorkbook(LocalDatabase* database, QByteArray bytes)
{
    auto reading = runOffThread([bytes] { return OfflineXlsxService().readRows(bytes); });
    const QList<Row> rows = co_await std::move(reading);
    auto checking = runOffThread([&rows] { return checkImportRows(QStringLiteral("products"), rows); });
    const ImportCheck check = co_await std::move(checking);
    // Only goodRows are stored. If any row fails its check, fewer than kRows are stored and the
    // caller marks the run as failed.
    MasterDataImport importing(*database);
    auto storing = importing.importMasterRowsOffline(QStringLiteral("USR-001"), QStringLiteral("BRANCH-001"),
                                                     check.goodRows, QStringLiteral("products"));
    co_return co_await std::move(storing);
}

void readCheckAndStore(benchmark::State& state)
{
    const QByteArray bytes = workbook();
    double longestPauseMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TempDataFolder folder;
        FakeClock clock;
        LocalDatabase database(folder.platform().services, clock);
        // An empty task is awaited with timing paused, so whatever the database does before its
        // first task is left out of the measured time.
        awaitTask(database.run([](Connection&) {}));
        QElapsedTimer sinceTick;
        qint64 largestGap = 0;
        QTimer ticker;
        // No timer type is set, so Qt's default coarse timer is used.
        ticker.setInterval(5);
        QObject::connect(&ticker, &QTimer::timeout, [&] { largestGap = std::max(largestGap, sinceTick.restart()); });
        state.ResumeTiming();
        // The clock starts just before the ticker, so the first gap is measured from the start of
        // the import.
        sinceTick.start();
        ticker.start();
        const int stored = awaitTask(importWorkbook(&database, bytes));
        ticker.stop();
        state.PauseTiming();
        // SkipWithError marks this run as failed in the report instead of aborting the program.
        if (stored != kRows)
            state.SkipWithError("not every row was stored");
        longestPauseMs = std::max(longestPauseMs, double(largestGap));
        state.ResumeTiming();
    }
    state.counters["rows"] = kRows;
    // For example, 5,242,880 bytes reports as 5.0.
    state.counters["zipped_mb"] = double(bytes.size()) / (1024 * 1024);
    state.counters["longest_pause_ms"] = longestPauseMs;
}
BENCHMARK(readCheckAndStore)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

void readOnly(benchmark::State& state)
{
    const QByteArray bytes = workbook();
    for (auto _ : state)
        benchmark::DoNotOptimize(OfflineXlsxService().readRows(bytes));
}
BENCHMARK(readOnly)->Unit(benchmark::kMillisecond)->Iterations(3);

void storeOnly(benchmark::State& state)
{
    // Read and checked once, before the first iteration, so the timed part is only the
    // transaction.
    static const QList<Row> rows =
        checkImportRows(QStringLiteral("products"), OfflineXlsxService().readRows(workbook())).goodRows;
    double cpuSeconds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        TempDataFolder folder;
        FakeClock clock;
        LocalDatabase database(folder.platform().services, clock);
        awaitTask(database.run([](Connection&) {}));
        MasterDataImport importing(database);
        // std::clock measures the process's processor time, so work done on other threads counts
        // too.
        const std::clock_t cpuBefore = std::clock();
        state.ResumeTiming();
        const int stored = awaitTask(importing.importMasterRowsOffline(
            QStringLiteral("USR-001"), QStringLiteral("BRANCH-001"), rows, QStringLiteral("products")));
        state.PauseTiming();
        // Summed over iterations and then averaged; for example, 3.0 s and 3.4 s over two
        // iterations report cpu_s = 3.2.
        cpuSeconds += double(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
        if (stored != kRows)
            state.SkipWithError("not every row was stored");
        state.ResumeTiming();
    }
    state.counters["cpu_s"] = cpuSeconds / double(state.iterations());
}
BENCHMARK(storeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
