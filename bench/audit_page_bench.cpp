// Page 8, the audit trail, on the shop's file of shop_file.h (1,000,000 SALE entries, one per sale), measured as the
// user waits for it: from the action until the page has read what it shows and drawn itself at 1366 × 768.
// - auditPageOpen: the page made and shown (filter choices, count, first page, refusals); mem_mb: what the process
//   holds more (RssAnon, the program's own memory) with the page shown than before it was made;
// - auditPageFilter: an activity chosen in its filter (alternately "SALE" and every activity);
// - auditPageStep: "next page" pressed, from the first page on; auditPageStepDeep: the same 9,000 pages in;
// - auditPageRedrawUnchanged: a change of the workspace that leaves the trail as it was (only its mark is read);
// - auditPageAfterOneSale: the read after a sale wrote its entry (the write itself untimed), as the reload after
//   the sale brings it; auditPendingCountAfterOneSale: the reload's own count of entries waiting for upload;
// - auditRefresh: the page's refresh pressed (offline: the whole log counted), until the page shows it again,
//   while a 5 ms timer watches the window's thread (late_ms, busy_ms).

#include "core/async.h"
#include "core/fake_clock.h"
#include "data/database/account_store.h"
#include "data/database/audit_store.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/outbox_store.h"
#include "data/sync/cloud_session.h"
#include "pages/audit/audit_page.h"
#include "process_memory.h"
#include "shop_file.h"
#include "silent_shell_actions.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "ui_thread_watch.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <memory>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

struct AuditShop {
    TempDataFolder folder;
    FakeClock clock;
    std::unique_ptr<LocalDatabase> database;
    std::shared_ptr<CloudSession> session;
    std::unique_ptr<Workspace> workspace;
    bench::SilentShellActions actions;

    AuditShop()
    {
        bench::placeShopFile(folder, clock.now());
        database = std::make_unique<LocalDatabase>(folder.platform().services, clock);
        session = std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
        const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"),
                           QStringLiteral("admin"), true};
        awaitTask(AccountStore(*database).saveCashier(user));
        workspace = std::make_unique<Workspace>(WorkspaceInputs{
            *database, CompanyProfile{}, awaitTask(readDeviceRecord(*database)), AuthenticatedUser{user, session},
            clock, folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        workspace->update([user](WorkspaceData& data) { data.userList = {user}; });
    }
};

AuditShop& auditShop()
{
    static AuditShop opened;
    return opened;
}

// Runs `action`, then the event loop until the page has shown a read, and draws the page.
void untilShown(AuditPage& page, const std::function<void()>& action)
{
    bool shown = false;
    const QMetaObject::Connection watching =
        QObject::connect(&page, &AuditPage::trailShown, &page, [&shown] { shown = true; });
    action();
    while (!shown)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(watching);
    benchmark::DoNotOptimize(page.grab());
}

std::unique_ptr<AuditPage> shownAuditPage(AuditShop& shop)
{
    auto page = std::make_unique<AuditPage>(*shop.workspace, shop.actions);
    page->resize(1366, 768);
    untilShown(*page, [&page] { page->show(); });
    return page;
}

void resetAuditView(AuditShop& shop)
{
    shop.workspace->update([](WorkspaceData& data) { data.audit = AuditPageState{}; });
}

void auditPageOpen(benchmark::State& state)
{
    AuditShop& shop = auditShop();
    resetAuditView(shop);
    const double before = bench::processMemoryMb("RssAnon");
    double held = 0;
    for (auto _ : state) {
        std::unique_ptr<AuditPage> page = shownAuditPage(shop);
        state.PauseTiming();
        held = std::max(held, bench::processMemoryMb("RssAnon") - before);
        page.reset();
        state.ResumeTiming();
    }
    state.counters["mem_mb"] = held;
}

void auditPageFilter(benchmark::State& state)
{
    AuditShop& shop = auditShop();
    resetAuditView(shop);
    std::unique_ptr<AuditPage> page = shownAuditPage(shop);
    auto* activity = page->findChild<QComboBox*>(QStringLiteral("auditActivityFilter"));
    int round = 0;
    for (auto _ : state) {
        const int index = activity->findData(++round % 2 == 0 ? QString() : QStringLiteral("SALE"));
        untilShown(*page, [activity, index] { Q_EMIT activity->activated(index); });
    }
}

void stepFrom(benchmark::State& state, int firstPage)
{
    AuditShop& shop = auditShop();
    resetAuditView(shop);
    shop.workspace->update([firstPage](WorkspaceData& data) { data.audit.pageIndex = firstPage; });
    std::unique_ptr<AuditPage> page = shownAuditPage(shop);
    auto* next = page->findChild<QToolButton*>(QStringLiteral("auditNext"));
    for (auto _ : state)
        untilShown(*page, [next] { next->click(); });
    state.counters["page"] = double(page->shownPage()->pageIndex);
}

void auditPageStep(benchmark::State& state)
{
    stepFrom(state, 0);
}

void auditPageStepDeep(benchmark::State& state)
{
    stepFrom(state, 9'000);
}

void auditPageRedrawUnchanged(benchmark::State& state)
{
    AuditShop& shop = auditShop();
    resetAuditView(shop);
    std::unique_ptr<AuditPage> page = shownAuditPage(shop);
    for (auto _ : state)
        untilShown(*page, [&shop] { shop.workspace->update([](WorkspaceData&) {}); });
}

void recordOneSaleEntry(AuditShop& shop)
{
    awaitTask(shop.database->audit().recordAudit(QStringLiteral("SALE"), QStringLiteral("USR-001"), bench::kShopBranch,
                                                 QStringLiteral("Penjualan"), QStringLiteral("S"),
                                                 QStringLiteral("SALE")));
}

void auditPageAfterOneSale(benchmark::State& state)
{
    AuditShop& shop = auditShop();
    resetAuditView(shop);
    std::unique_ptr<AuditPage> page = shownAuditPage(shop);
    for (auto _ : state) {
        state.PauseTiming();
        recordOneSaleEntry(shop);
        state.ResumeTiming();
        untilShown(*page, [&shop] { shop.workspace->update([](WorkspaceData&) {}); });
    }
}

void auditPendingCountAfterOneSale(benchmark::State& state)
{
    AuditShop& shop = auditShop();
    for (auto _ : state) {
        state.PauseTiming();
        recordOneSaleEntry(shop);
        state.ResumeTiming();
        benchmark::DoNotOptimize(awaitTask(shop.database->outbox().pendingAuditCount()));
    }
}

void auditRefresh(benchmark::State& state)
{
    AuditShop& shop = auditShop();
    resetAuditView(shop);
    std::unique_ptr<AuditPage> page = shownAuditPage(shop);
    auto* refresh = page->findChild<QToolButton*>(QStringLiteral("auditRefresh"));
    qint64 late = 0;
    double busy = 0;
    for (auto _ : state) {
        bench::UiThreadWatch watch;
        refresh->click();
        while (shop.workspace->data().busy)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        untilShown(*page, [&shop] { shop.workspace->update([](WorkspaceData&) {}); });
        watch.stop();
        late = std::max(late, watch.lateMs());
        busy = std::max(busy, watch.busyMs());
    }
    state.counters["late_ms"] = double(late);
    state.counters["busy_ms"] = busy;
}

}  // namespace

BENCHMARK(auditPageOpen)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(auditPageFilter)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(auditPageStep)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(auditPageStepDeep)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(auditPageRedrawUnchanged)->Unit(benchmark::kMillisecond)->Iterations(50)->UseRealTime();
BENCHMARK(auditPageAfterOneSale)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(auditPendingCountAfterOneSale)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(auditRefresh)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
