#pragma once

// The main window as the start-up router shows it: one window of 1366×768 that shows the sign-in page, and after a
// sign-in a `PosShell` for the signed-in user in its place, with today's safety backup counted as made (so no backup
// runs after its load).

#include "core/clock.h"
#include "core/timestamp.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "shell/pos_shell.h"
#include "startup/login_page.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEventLoop>
#include <QStackedWidget>
#include <QWindow>

#include <functional>
#include <memory>

namespace tessaly::bench {

inline void countTodaysBackupAsMade(LocalDatabase& database, const Clock& clock)
{
    testing::awaitTask(SettingsStore(database).saveSetting(QStringLiteral("last_automatic_backup_date"),
                                                           toIsoLocal(clock.now()).left(10)));
}

// Runs the window's events until `holds` does.
inline void processEventsUntil(const std::function<bool()>& holds)
{
    while (!holds())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The program's one window, shown (its first expose handled) for the life of the benchmark.
inline QStackedWidget& mainWindow()
{
    static QStackedWidget* const window = [] {
        struct ExposeWatch : QObject {
            bool exposed = false;
            bool eventFilter(QObject*, QEvent* event) override
            {
                exposed = exposed || event->type() == QEvent::Expose;
                return false;
            }
        } watch;
        auto* made = new QStackedWidget;
        made->resize(1366, 768);
        made->show();
        made->windowHandle()->installEventFilter(&watch);
        processEventsUntil([&watch] { return watch.exposed; });
        made->windowHandle()->removeEventFilter(&watch);
        return made;
    }();
    return *window;
}

inline void showInMainWindow(QWidget& page)
{
    mainWindow().addWidget(&page);
    mainWindow().setCurrentWidget(&page);
}

// The sign-in page with its accounts listed, as a shop sees it before the PIN is entered.
inline std::unique_ptr<LoginPage> showSignInPage(LocalDatabase& database, Clock& clock, testing::TempDataFolder& folder)
{
    auto page = std::make_unique<LoginPage>(
        CompanyProfile{}, database, testing::awaitTask(readDeviceRecord(database)),
        [](AuthenticatedUser) -> QCoro::Task<> { co_return; }, clock, folder.platform().services);
    showInMainWindow(*page);
    auto* accounts = page->findChild<QComboBox*>(QStringLiteral("accountChooser"));
    processEventsUntil([accounts] { return accounts->count() > 0; });
    // Laid out and painted.
    QCoreApplication::processEvents();
    return page;
}

// What the router does once the PIN is accepted: the shell is made and shown in the sign-in page's place, and the
// sign-in page goes.
inline std::unique_ptr<PosShell> showSignedInShell(LocalDatabase& database, Clock& clock,
                                                   testing::TempDataFolder& folder, const Cashier& user,
                                                   std::unique_ptr<LoginPage> signInPage)
{
    auto session = std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
    auto shell = std::make_unique<PosShell>(WorkspaceInputs{
        database, CompanyProfile{}, testing::awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session},
        clock, folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
    showInMainWindow(*shell);
    mainWindow().removeWidget(signInPage.get());
    signInPage.release()->deleteLater();
    return shell;
}

}  // namespace tessaly::bench
