// The sync-queue view opening on a well-used till: the shop's file (shop_file.h: 1,000,000 sales, one in a hundred
// voided and one of those voids not yet confirmed by the server; 1,000,000 outbox rows, the newest 100 pending) with
// waiting audit rows, photos and purchase-order drafts counted by the window. Measured: from the call until the view
// is shown with its lines (the outbox, closings, voids, photo error and pending count read, the list built and
// laid out); the view is closed outside the measured span.

#include "core/async.h"
#include "core/fake_clock.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/sync/cloud_session.h"
#include "pages/sync_queue/sync_queue_view.h"
#include "shop_file.h"
#include "silent_shell_actions.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QDialog>
#include <QListView>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

struct Till {
    TempDataFolder folder;
    FakeClock clock;
    std::unique_ptr<LocalDatabase> database;
    std::unique_ptr<Workspace> workspace;
    bench::SilentShellActions actions;
    QWidget window;

    Till()
    {
        bench::placeShopFile(folder, clock.now());
        database = std::make_unique<LocalDatabase>(folder.platform().services, clock);
        awaitTask(saveDeviceLink(*database));
        auto session = std::make_shared<CloudSession>(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                                      clock.now() + 1h, clock.now() + 48h);
        const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"),
                           QStringLiteral("Pemilik"), true};
        awaitTask(AccountStore(*database).saveCashier(user));
        workspace = std::make_unique<Workspace>(WorkspaceInputs{
            *database, CompanyProfile{}, awaitTask(readDeviceRecord(*database)), AuthenticatedUser{user, session},
            clock, folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        workspace->update([](WorkspaceData& data) {
            data.unsyncedAuditCount = 12;
            data.pendingPhotoCount = 2;
            data.pendingDraftCount = 1;
        });
        window.resize(1366, 768);
        window.show();
    }

    QDialog* shownView() const
    {
        for (QDialog* dialog : window.findChildren<QDialog*>(QStringLiteral("syncQueueView"))) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    }
};

void BM_SyncQueueViewOpens(benchmark::State& state)
{
    Till till;
    int lines = 0;
    for (auto _ : state) {
        runAction(QStringLiteral("open the sync queue"), showSyncQueue(*till.workspace, till.actions, &till.window));
        QDialog* view = nullptr;
        while (!(view = till.shownView()))
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        auto* list = view->findChild<QListView*>(QStringLiteral("syncQueueList"));
        lines = list->model()->rowCount();
        list->doItemsLayout();
        state.PauseTiming();
        view->reject();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_SyncQueueViewOpens)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);

}  // namespace
