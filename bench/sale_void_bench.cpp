// A void on a well-used till, from the server's answer to the reports page: the shop's file (shop_file.h: 1,000,000
// sales of 1 to 12 lines, 100,000 products in two branches, 1,000,000 outbox rows) loaded by a supervisor's window in
// BRANCH-001 with the reports page open on its default filters; the central server (the fake one, on this machine)
// answers the void at once. Each iteration voids another of the newest synced, completed sales of the branch.
// Measured: the whole void per iteration; answer_to_shown_ms (mean) and worst_answer_to_shown_ms: from the server
// taking the void request (its answer follows at once) until the page's worked-out history holds the sale as voided
// (local record, stock back, workspace reload, merge and filters); answer_to_shown_cpu_ms (mean): the CPU time all
// threads of the process spent in that span, which a loaded machine does not stretch; timer_late_ms: the worst
// lateness of a 5 ms timer on the window's thread meanwhile; max_ui_busy_ms: the most CPU time the window's thread
// spent between two of the timer's ticks, the part of a late tick the window's own work makes (a loaded machine adds
// waits for a core).

#include "core/fake_clock.h"
#include "core/json.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "pages/page_factory.h"
#include "pages/reports/reports_page.h"
#include "pages/selling/void_sale.h"
#include "process_cpu.h"
#include "shop_file.h"
#include "support/await_task.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>

#include <nlohmann/json.hpp>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

#include <time.h>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

constexpr int kPageNumber = 7;
constexpr int kVoids = 5;

double threadCpuMs()
{
    timespec time{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
    return double(time.tv_sec) * 1000.0 + double(time.tv_nsec) / 1e6;
}

// The window's actions as a supervisor answers them: a reason and an authorisation at once, a reload of the
// workspace.
class AnsweringActions final : public ShellActions {
public:
    Workspace* workspace = nullptr;
    QStringList notices;

    void notify(const QString& text) override
    {
        notices << text;
        std::fprintf(stderr, "%s\n", qPrintable(text));
    }
    void openPage(int) override {}
    QCoro::Task<> reload() override
    {
        auto loading = workspace->load();
        co_await std::move(loading);
    }
    QCoro::Task<bool> formDialog(QString, QList<QWidget*>, FormCheck) override { co_return false; }
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override
    {
        co_return QStringLiteral("Salah input kasir");
    }
    QCoro::Task<std::optional<QString>> authorizeSensitiveAction(QString, QString, Reconnect) override
    {
        co_return QStringLiteral("token-1");
    }
};

struct Till {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    std::unique_ptr<LocalDatabase> database;
    std::unique_ptr<Workspace> workspace;
    AnsweringActions actions;
    QWidget window;
    ReportsPage* page = nullptr;
    QStringList saleIds;

    Till()
    {
        server.trustInThisProcess();
        bench::placeShopFile(folder, clock.now());
        database = std::make_unique<LocalDatabase>(folder.platform().services, clock);
        SettingsStore settings(*database);
        awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
        awaitTask(settings.saveSetting(QStringLiteral("last_automatic_backup_date"), toIsoLocal(clock.now()).left(10)));
        awaitTask(saveDeviceLink(*database));
        auto session = std::make_shared<CloudSession>(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                                      clock.now() + 1h, clock.now() + 48h);
        const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"),
                           QStringLiteral("supervisor"), true};
        awaitTask(AccountStore(*database).saveCashier(user));
        workspace = std::make_unique<Workspace>(WorkspaceInputs{
            *database, CompanyProfile{}, awaitTask(readDeviceRecord(*database)), AuthenticatedUser{user, session},
            clock, folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        workspace->update([&](WorkspaceData& data) { data.signedInUserId = user.id; });
        actions.workspace = workspace.get();
        awaitTask(workspace->load());

        const QList<Row> rows = awaitTask(database->run([](Connection& connection) {
            return connection.query(
                QStringLiteral("SELECT id FROM sales_history WHERE branch_id = ? AND sync_status = 'synced' AND "
                               "status = 'COMPLETED' AND id NOT IN (SELECT sale_id FROM sales_returns) "
                               "ORDER BY occurred_at DESC LIMIT ?"),
                {bench::kShopBranch, qint64(kVoids)});
        }));
        for (const Row& row : rows) {
            saleIds << row.text(QStringLiteral("id"));
            server.script("POST", QStringLiteral("/api/v1/sync/sales/%1/void").arg(saleIds.last()),
                          FakeAnswer::json(200, R"({"status":"voided"})"));
        }

        std::fprintf(stderr, "Loaded; opening the reports page\n");
        window.resize(1366, 768);
        page = qobject_cast<ReportsPage*>(buildPage(kPageNumber, *workspace, actions, &window));
        page->resize(1366, 768);
        window.show();
        waitFor([&] { return page->result() != nullptr; });
    }

    // Spins the event loop until the check holds, looking again after every shown result.
    void waitFor(const std::function<bool()>& holds)
    {
        while (!holds())
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    std::optional<HistoryEntry> shown(const QString& id) const
    {
        const ReportResult* result = page->result();
        if (!result)
            return std::nullopt;
        const auto found = std::find_if(result->rows.cbegin(), result->rows.cend(),
                                        [&](const HistoryEntry& entry) { return entry.id() == id; });
        return found == result->rows.cend() ? std::nullopt : std::optional<HistoryEntry>(*found);
    }
};

void BM_VoidUntilHistoryShowsIt(benchmark::State& state)
{
    Till till;
    qint64 worstLateness = 0;
    double busiestMs = 0;
    double totalAnswerToShownMs = 0;
    double totalAnswerToShownCpuMs = 0;
    double worstAnswerToShownMs = 0;
    int next = 0;
    for (auto _ : state) {
        const QString id = till.saleIds.at(next++);
        // The page works its result out again after any reload the window makes meanwhile.
        till.waitFor([&] { return till.shown(id).has_value(); });
        const std::optional<HistoryEntry> before = till.shown(id);
        if (!before || before->isVoided()) {
            state.SkipWithError("The sale is not on the page as a completed sale");
            break;
        }
        QElapsedTimer sinceAnswer;
        double cpuAtAnswer = 0;
        const auto answered = QObject::connect(&till.server, &FakeCentralServer::requestReceived, [&] {
            if (till.server.requests().last().path().endsWith(QLatin1String("/void"))) {
                sinceAnswer.start();
                cpuAtAnswer = bench::processCpuMs();
            }
        });
        QElapsedTimer since;
        since.start();
        qint64 expected = 5;
        double cpuAtTick = threadCpuMs();
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            worstLateness = std::max(worstLateness, since.elapsed() - expected);
            expected = since.elapsed() + 5;
            const double cpu = threadCpuMs();
            busiestMs = std::max(busiestMs, cpu - cpuAtTick);
            cpuAtTick = cpu;
        });
        ticker.start(5);
        // Looked at once per shown result, outside the measured span and with the timer stopped.
        double answerToShownMs = -1;
        double answerToShownCpuMs = 0;
        const auto looked = QObject::connect(till.page, &ReportsPage::resultShown, [&] {
            if (!sinceAnswer.isValid())
                return;
            const double at = double(sinceAnswer.nsecsElapsed()) / 1e6;
            const double cpu = bench::processCpuMs() - cpuAtAnswer;
            ticker.stop();
            const std::optional<HistoryEntry> now = till.shown(id);
            if (now && now->isVoided()) {
                answerToShownMs = at;
                answerToShownCpuMs = cpu;
            } else
                ticker.start(5);
            expected = since.elapsed() + 5;
            cpuAtTick = threadCpuMs();
        });
        auto voiding = voidSaleDialog(SellingContext{till.workspace.get(), &till.actions, till.page}, before->toJson());
        QElapsedTimer limit;
        limit.start();
        till.waitFor([&] { return answerToShownMs >= 0 || limit.elapsed() > 300'000; });
        QObject::disconnect(looked);
        ticker.stop();
        if (answerToShownMs < 0) {
            state.SkipWithError("The page did not show the void");
            break;
        }
        totalAnswerToShownMs += answerToShownMs;
        totalAnswerToShownCpuMs += answerToShownCpuMs;
        worstAnswerToShownMs = std::max(worstAnswerToShownMs, answerToShownMs);
        QObject::disconnect(answered);
        awaitTask(std::move(voiding));
    }
    state.counters["answer_to_shown_ms"] = totalAnswerToShownMs / std::max(next, 1);
    state.counters["answer_to_shown_cpu_ms"] = totalAnswerToShownCpuMs / std::max(next, 1);
    state.counters["worst_answer_to_shown_ms"] = worstAnswerToShownMs;
    state.counters["timer_late_ms"] = double(worstLateness);
    state.counters["max_ui_busy_ms"] = busiestMs;
    state.counters["notices"] = double(till.actions.notices.size());
}
BENCHMARK(BM_VoidUntilHistoryShowsIt)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(kVoids);

}  // namespace
