// The customers page of a large shop: 20,000 customers "Pelanggan 00000".. with phone, email and address, and
// 50,000 open receivables of the customers (2.5 each), no server session, so the balances are worked out from the
// local books. firstScreen: the page made and shown at 1400 × 900 in list mode until its rows show their balances,
// then drawn once; the workspace's held balances are dropped before each run (outside the timing), so each run
// makes its one balance fetch. One page is made, shown and dropped before the runs, as the program has loaded its
// fonts, icons and style by the time a user opens the page; cpu_ms is the process's CPU time (all threads) per run.
// keystroke: one key in the search field of the shown page and the rows drawn again, the two texts alternating
// ("pelanggan 1", "pelanggan 12").

#include "process_cpu.h"
#include "silent_shell_actions.h"

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/database/sqlite/statement.h"
#include "data/database/sqlite/transaction.h"
#include "data/sync/cloud_session.h"
#include "pages/master_data/customer_page.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "ui/lists/collection_view.h"
#include "ui/lists/list_search_field.h"
#include "ui/lists/master_list.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

constexpr int kCustomers = 20'000;
constexpr int kReceivables = 50'000;

struct Shop {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::unique_ptr<Workspace> workspace;
    bench::SilentShellActions shell;

    Shop()
    {
        awaitTask(database.run([](Connection& connection) {
            Transaction transaction(connection);
            Statement customer(connection, QStringLiteral("INSERT INTO customers (id, name, phone, email, address, "
                                                          "points) VALUES (?, ?, ?, ?, ?, ?)"));
            for (int i = 0; i < kCustomers; ++i) {
                customer.reset();
                customer.bindAll({QStringLiteral("C-%1").arg(i, 5, 10, QLatin1Char('0')),
                                  QStringLiteral("Pelanggan %1").arg(i, 5, 10, QLatin1Char('0')),
                                  QStringLiteral("0812%1").arg(i, 8, 10, QLatin1Char('0')),
                                  QStringLiteral("pelanggan%1@contoh.id").arg(i),
                                  QStringLiteral("Jl. Merdeka No. %1, Denpasar").arg(i % 300), qint64(i % 500)});
                customer.step();
            }
            Statement receivable(connection, QStringLiteral("INSERT INTO receivables (id, party_type, party_id, "
                                                            "source_type, source_id, amount, paid, status, created_at) "
                                                            "VALUES (?, 'CUSTOMER', ?, 'SALE', ?, 150000, ?, 'open', "
                                                            "'2025-01-01T08:00:00.000')"));
            for (int i = 0; i < kReceivables; ++i) {
                receivable.reset();
                receivable.bindAll({QStringLiteral("R-%1").arg(i),
                                    QStringLiteral("C-%1").arg(i % kCustomers, 5, 10, QLatin1Char('0')),
                                    QStringLiteral("TRX-%1").arg(i), qint64(i % 3) * 10000});
                receivable.step();
            }
            transaction.commit();
        }));
        // Today's automatic backup is done, as on a till that has been open since the morning.
        SettingsStore settings(database);
        awaitTask(settings.saveSetting(QStringLiteral("last_automatic_backup_date"), toIsoLocal(clock.now()).left(10)));
        auto session = std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
        const Cashier cashier{QStringLiteral("USR-001"), QStringLiteral("Admin"), {}, QStringLiteral("Admin")};
        workspace = std::make_unique<Workspace>(
            WorkspaceInputs{database, CompanyProfile{}, DeviceRecord{}, AuthenticatedUser{cashier, session}, clock,
                            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        awaitTask(workspace->load());
        workspace->setListView(QStringLiteral("customers"), true);
    }
};

// Runs the event loop until the first row shows its balance.
void awaitBalances(CustomerPage& page)
{
    while (page.rowOf(0).cells.at(6) == QStringLiteral("Memuat…"))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// Makes the page, shows it and waits for its balances, then draws it once.
void showFirstScreen(Shop& shop)
{
    CustomerPage page(*shop.workspace, shop.shell);
    page.resize(1400, 900);
    page.show();
    awaitBalances(page);
    benchmark::DoNotOptimize(page.grab());
}

void firstScreen(benchmark::State& state)
{
    Shop shop;
    showFirstScreen(shop);
    double cpu = 0;
    for (auto _ : state) {
        state.PauseTiming();
        awaitTask(shop.workspace->load());
        state.ResumeTiming();
        const double cpuBefore = bench::processCpuMs();
        showFirstScreen(shop);
        cpu += bench::processCpuMs() - cpuBefore;
    }
    state.counters["customers"] = double(shop.workspace->data().customerList.size());
    state.counters["cpu_ms"] = cpu / double(state.iterations());
}
BENCHMARK(firstScreen)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void keystroke(benchmark::State& state)
{
    Shop shop;
    CustomerPage page(*shop.workspace, shop.shell);
    page.resize(1400, 900);
    page.show();
    awaitBalances(page);
    const QStringList texts{QStringLiteral("pelanggan 1"), QStringLiteral("pelanggan 12")};
    int next = 0;
    for (auto _ : state) {
        page.list()->searchField()->setText(texts.at(next));
        next = 1 - next;
        page.list()->view()->viewport()->repaint();
    }
    state.counters["rows"] = page.list()->model()->rowCount();
}
BENCHMARK(keystroke)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
