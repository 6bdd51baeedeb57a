// The owner's backup flows on the shop of shop_file.h (100,000 products, 1,000,000 sales), run from the settings
// page's coroutines with their dialogs answered as a person would, over a shown window:
//   backupFlow: "Buat Backup" (encrypted backup into a folder, verified, audited);
//   testFlow: "Uji Backup" of that backup;
//   restoreFlow: "Pulihkan" of that backup (the safe-state check passes: the shop's pending rows are marked sent);
//   terminalResetFlow: "Reset Data Terminal" with its backup, phrase, authorisation and a server that confirms.
// Each reports timer_late_ms, the largest delay of a 5 ms timer on the window's thread, busy_ms, the most CPU time
// the window's thread spent between two ticks, and progress_still_ms, the longest time the progress dialog was shown
// with a bar that neither moved on its own nor changed.

#include "core/async.h"
#include "data/database/account_store.h"
#include "data/database/backup_store.h"
#include "data/database/device_record.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "pages/settings/backup_actions.h"
#include "pages/settings/recovery_reset.h"
#include "shared_fixture.h"
#include "shop_file.h"
#include "support/fake_central_server.h"
#include "ui_thread_watch.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

using namespace tessaly;
using namespace tessaly::testing;
using namespace tessaly::bench;

namespace {

// Chosen in backupFlow and typed again when testFlow and restoreFlow open that backup.
const QString kBenchPassword = QStringLiteral("rahasia-toko-123");

// Nothing is shown. Notices are kept so that runFlow and backupFlow can read the last one. Forms
// and reason prompts are refused, and a sensitive action is authorised at once with a fixed token,
// so no flow waits on those dialogs.
class QuietActions final : public ShellActions {
public:
    void notify(const QString& text) override { notices << text; }
    void openPage(int) override {}
    QCoro::Task<> reload() override { co_return; }
    QCoro::Task<bool> formDialog(QString, QList<QWidget*>, FormCheck) override { co_return false; }
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }
    QCoro::Task<std::optional<QString>> authorizeSensitiveAction(QString, QString, Reconnect) override
    {
        co_return QStringLiteral("bench-token");
    }
    QStringList notices;
};

// Notes how long the progress dialog stays still: a busy bar moves on its own, a copy's bar moves with its value.
class ProgressWatch {
public:
    // Looks at the window every 5 ms on its own thread's event loop. m_still counts the time since
    // the dialog was last absent or last changed.
    explicit ProgressWatch(QWidget* window) : m_window(window)
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { look(); });
        m_timer.start(5);
        m_still.start();
    }
    qint64 longestStillMs() const { return m_longest; }

private:
    QWidget* m_window;
    QTimer m_timer;
    QElapsedTimer m_still;
    QString m_shown;
    qint64 m_longest = 0;

    // The still time restarts when no visible dialog exists, when the bar is a busy bar (maximum
    // 0), or when the step text with the value appended differs from the last look. A bar held at
    // 40 under the same step for twelve looks records about 60 ms.
    void look()
    {
        auto* dialog = m_window->findChild<QDialog*>(QStringLiteral("backupProgressDialog"));
        if (!dialog || !dialog->isVisible()) {
            m_still.restart();
            return;
        }
        auto* bar = dialog->findChild<QProgressBar*>(QStringLiteral("backupProgressBar"));
        auto* step = dialog->findChild<QLabel*>(QStringLiteral("backupProgressStep"));
        const QString shown = step->text() + QString::number(bar->value());
        if (bar->maximum() == 0 || shown != m_shown)
            m_still.restart();
        m_shown = shown;
        m_longest = std::max(m_longest, m_still.elapsed());
    }
};

struct FlowShop {
    TempDataFolder folder;
    FakeClock clock;
    std::unique_ptr<FakeCentralServer> server;
    std::unique_ptr<LocalDatabase> database;
    std::shared_ptr<CloudSession> session;
    std::unique_ptr<Workspace> workspace;
    QuietActions actions;
    QWidget window;
    QString backup;

    // The server accepts the terminal reset request that terminalResetFlow sends. The owner's PIN
    // 123456 is the one typed into that flow's PIN dialog. The session tokens expire one and
    // twenty-four hours after the fake clock's present. The shown window is where dialogNamed and
    // ProgressWatch search for dialogs.
    FlowShop()
    {
        placeShopFile(folder, clock.now());
        server = std::make_unique<FakeCentralServer>();
        server->trustInThisProcess();
        server->script("POST", QStringLiteral("/api/v1/devices/reset"),
                       FakeAnswer::json(200, R"({"accepted":true,"scope":"TERMINAL_DATA","deviceReleased":false})"));
        database = std::make_unique<LocalDatabase>(folder.platform().services, clock);
        awaitTask(SettingsStore(*database).saveServerUrl(server->baseUrl().toString()));
        session =
            std::make_shared<CloudSession>(clock, QStringLiteral("access"), QStringLiteral("refresh"),
                                           clock.now() + std::chrono::hours(1), clock.now() + std::chrono::hours(24));
        const Cashier owner{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"),
                            QStringLiteral("pemilik"), true};
        awaitTask(AccountStore(*database).saveCashier(owner));
        workspace = std::make_unique<Workspace>(WorkspaceInputs{
            *database, CompanyProfile{}, awaitTask(readDeviceRecord(*database)), AuthenticatedUser{owner, session},
            clock, folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        workspace->update([](WorkspaceData& data) {
            data.signedInUserId = QStringLiteral("USR-001");
            data.activeBranchId = kShopBranch;
        });
        window.resize(1366, 768);
        window.show();
    }
    SellingContext context() { return SellingContext{workspace.get(), &actions, &window}; }
    // All three updates run in one database call and use a fixed sent time; the rows are only
    // marked and none are deleted.
    void clearBlockers()
    {
        awaitTask(database->run([](Connection& connection) {
            connection.execute(QStringLiteral("UPDATE audit_log SET synced_at = '2023-11-14T22:00:00.000Z'"));
            connection.execute(QStringLiteral("UPDATE sync_queue SET status = 'synced'"));
            connection.execute(QStringLiteral("UPDATE sales_history SET sync_status = 'synced'"));
        }));
    }
    // Runs the event loop until a visible dialog of that name is a child of the window. The loop
    // returns only then, so a dialog that never appears blocks the benchmark.
    QDialog* dialogNamed(const QString& name)
    {
        for (;;) {
            auto* dialog = window.findChild<QDialog*>(name);
            if (dialog && dialog->isVisible())
                return dialog;
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }
    // twice is for choosing a new password (backup, reset); opening an existing backup (test,
    // restore) asks for it once.
    void answerPassword(const QString& password, bool twice)
    {
        QDialog* dialog = dialogNamed(QStringLiteral("backupPasswordDialog"));
        dialog->findChild<QLineEdit*>(QStringLiteral("backupPasswordField"))->setText(password);
        if (twice)
            dialog->findChild<QLineEdit*>(QStringLiteral("backupPasswordRepeat"))->setText(password);
        dialog->findChild<QPushButton*>(QStringLiteral("backupPasswordConfirm"))->click();
    }
    void click(const QString& dialog, const QString& button)
    {
        dialogNamed(dialog)->findChild<QPushButton*>(button)->click();
    }
};

FlowShop& flowShop()
{
    return sharedFixture<FlowShop>();
}

// runFlow has no other sign that the flow finished, so it waits on this flag.
QCoro::Task<> markEnded(QCoro::Task<> task, bool* ended)
{
    co_await std::move(task);
    *ended = true;
}

// Runs the flow, answering its dialogs with `answer`, and reports how the window kept up.
void runFlow(benchmark::State& state, const std::function<QCoro::Task<>(SellingContext)>& flow,
             const std::function<void(FlowShop&)>& answer)
{
    FlowShop& shop = flowShop();
    qint64 late = 0;
    double busy = 0;
    qint64 still = 0;
    for (auto _ : state) {
        bool ended = false;
        UiThreadWatch watch;
        ProgressWatch progress(&shop.window);
        runAction(QStringLiteral("run the flow"), markEnded(flow(shop.context()), &ended));
        answer(shop);
        while (!ended)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        watch.stop();
        late = std::max(late, watch.lateMs());
        busy = std::max(busy, watch.busyMs());
        still = std::max(still, progress.longestStillMs());
    }
    state.counters["timer_late_ms"] = double(late);
    state.counters["busy_ms"] = busy;
    state.counters["progress_still_ms"] = double(still);
    state.SetLabel(shop.actions.notices.value(shop.actions.notices.size() - 1).left(60).toStdString());
}

void backupFlow(benchmark::State& state)
{
    FlowShop& shop = flowShop();
    // The file selector's next answer is the backup folder. The backup's path is taken from the
    // success notice; if the last notice differs, shop.backup stays as it was. testFlow and
    // restoreFlow rely on backupFlow having set it.
    shop.folder.platform().fileSelector.answers << QDir(shop.folder.path()).filePath(QStringLiteral("backups"));
    runFlow(state, backupDatabase, [](FlowShop& s) { s.answerPassword(kBenchPassword, true); });
    const QString prefix = QStringLiteral("Backup terenkripsi berhasil disimpan dan diverifikasi: ");
    const QString last = shop.actions.notices.value(shop.actions.notices.size() - 1);
    if (last.startsWith(prefix))
        shop.backup = last.mid(prefix.size());
}

void testFlow(benchmark::State& state)
{
    FlowShop& shop = flowShop();
    shop.folder.platform().fileSelector.answers << shop.backup;
    runFlow(state, verifyBackupFile, [](FlowShop& s) { s.answerPassword(kBenchPassword, false); });
}

void restoreFlow(benchmark::State& state)
{
    FlowShop& shop = flowShop();
    shop.clearBlockers();
    shop.folder.platform().fileSelector.answers << shop.backup;
    runFlow(state, restoreDatabase, [](FlowShop& s) {
        s.answerPassword(kBenchPassword, false);
        s.click(QStringLiteral("restoreConfirm"), QStringLiteral("restoreConfirmConfirm"));
    });
}

// Dialogs are answered in the order the flow opens them: level, the owner's PIN, the new backup's
// password twice, then the phrase made of "RESET TERMINALDATA " and the device's id. The "reset"
// folder receives the backup taken before the reset.
void terminalResetFlow(benchmark::State& state)
{
    FlowShop& shop = flowShop();
    shop.clearBlockers();
    shop.folder.platform().fileSelector.answers << QDir(shop.folder.path()).filePath(QStringLiteral("reset"));
    runFlow(state, showRecoveryAndReset, [](FlowShop& s) {
        s.click(QStringLiteral("resetLevelDialog"), QStringLiteral("resetLevelDialog_terminalData"));
        QDialog* pin = s.dialogNamed(QStringLiteral("resetPinDialog"));
        pin->findChild<QLineEdit*>(QStringLiteral("resetPinField"))->setText(QStringLiteral("123456"));
        pin->findChild<QPushButton*>(QStringLiteral("resetPinContinue"))->click();
        s.answerPassword(kBenchPassword, true);
        QDialog* phrase = s.dialogNamed(QStringLiteral("resetPhraseDialog"));
        phrase->findChild<QLineEdit*>(QStringLiteral("resetPhraseField"))
            ->setText(QStringLiteral("RESET TERMINALDATA ") + s.workspace->data().deviceRecord.deviceId);
        phrase->findChild<QPushButton*>(QStringLiteral("resetPhraseRun"))->click();
    });
}

}  // namespace

// One iteration each: later flows use the backup and the state that earlier ones leave in the
// shared shop.
BENCHMARK(backupFlow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(testFlow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(restoreFlow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(terminalResetFlow)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
