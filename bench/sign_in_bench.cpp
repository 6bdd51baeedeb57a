// A sign-in on a year-old till through the window the program shows: the shop's file (shop_file.h: 1,000,000 sales
// of 1 to 12 lines, 100,000 products in two branches, a SALE audit entry per sale, 1,000,000 outbox rows), an
// administrator's PIN accepted on the sign-in page and the main window (PosShell) made and shown in its place at
// 1366×768, as the start-up router does. Today's safety backup counts as made. Measured per sign-in, from the window's
// making: products_ms: until the till lists the products; scan_ms: until a barcode typed into the till's search field
// (as soon as the products are listed) is a line of the cart; loaded_ms: until every list is loaded (the first full
// load done); timer_late_ms and max_ui_busy_ms over the whole sign-in (ui_thread_watch.h); own_mb: the program's own
// memory (RssAnon) with the window loaded, what its load let go freed; peak_own_mb: the peak meanwhile.

#include "core/fake_clock.h"
#include "data/database/account_store.h"
#include "data/database/local_database.h"
#include "process_memory.h"
#include "shell/pos_shell.h"
#include "shop_file.h"
#include "shown_shell.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "ui/lists/list_search_field.h"
#include "ui_thread_watch.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QListView>
#include <QTest>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <thread>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

struct Shop {
    TempDataFolder folder;
    FakeClock clock;
    std::unique_ptr<LocalDatabase> database;
    const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"),
                       QStringLiteral("Admin"), true};

    Shop()
    {
        bench::placeShopFile(folder, clock.now());
        database = std::make_unique<LocalDatabase>(folder.platform().services, clock);
        bench::countTodaysBackupAsMade(*database, clock);
        awaitTask(AccountStore(*database).saveCashier(user));
    }

    std::unique_ptr<LoginPage> showSignInPage() { return bench::showSignInPage(*database, clock, folder); }
    std::unique_ptr<PosShell> signIn(std::unique_ptr<LoginPage> signInPage)
    {
        return bench::showSignedInShell(*database, clock, folder, user, std::move(signInPage));
    }
};

double msSince(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

void BM_SignInOnTheShopFile(benchmark::State& state)
{
    Shop shop;
    bench::PeakOwnMemory peak;
    double productsMs = 0;
    double scanMs = 0;
    double loadedMs = 0;
    qint64 lateMs = 0;
    double busyMs = 0;
    double ownMb = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto signInPage = shop.showSignInPage();
        state.ResumeTiming();
        bench::UiThreadWatch watch;
        QElapsedTimer since;
        since.start();
        auto shell = shop.signIn(std::move(signInPage));
        bool loaded = false;
        QObject::connect(&shell->workspace(), &Workspace::loaded, [&loaded] { loaded = true; });
        auto* products = shell->findChild<QListView*>(QStringLiteral("posProducts"));
        bench::processEventsUntil([&] { return products->isVisible() && products->model()->rowCount() > 0; });
        productsMs = msSince(since);
        std::fprintf(stderr, "Products listed after %.0f ms\n", productsMs);

        Cart& cart = shell->workspace().cart();
        // A draft of the last sign-in may be in the cart already.
        const auto units = [&cart] {
            double total = 0;
            for (const CartLine& line : cart.items())
                total += line->quantity;
            return total;
        };
        const double unitsBefore = units();
        auto* search = shell->findChild<ListSearchField*>(QStringLiteral("posSearch"));
        QTest::keyClicks(search, QStringLiteral("89905"));
        QTest::keyClick(search, Qt::Key_Return);
        bench::processEventsUntil([&] { return units() > unitsBefore; });
        scanMs = msSince(since);
        std::fprintf(stderr, "Scanned into the cart after %.0f ms\n", scanMs);

        bench::processEventsUntil([&] { return loaded; });
        loadedMs = msSince(since);
        watch.stop();
        lateMs = watch.lateMs();
        busyMs = watch.busyMs();
        std::fprintf(stderr, "Loaded after %.0f ms\n", loadedMs);
        // What the load let go is freed on the pool: given a moment, as the idle window gives it.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ownMb = bench::processMemoryMb("RssAnon");
        state.PauseTiming();
        shell.reset();
        state.ResumeTiming();
    }
    state.counters["products_ms"] = productsMs;
    state.counters["scan_ms"] = scanMs;
    state.counters["loaded_ms"] = loadedMs;
    state.counters["timer_late_ms"] = double(lateMs);
    state.counters["max_ui_busy_ms"] = busyMs;
    state.counters["own_mb"] = ownMb;
    state.counters["peak_own_mb"] = peak.peakMb();
}
BENCHMARK(BM_SignInOnTheShopFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace
