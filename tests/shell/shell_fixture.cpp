/*
 * Builds one signed-in main window over a temporary database for the shell tests. start saves the
 * account and today's backup date, then creates and shows the window. open also waits for the
 * workspace's first loaded signal and then for changes to stop. Tests change state through set,
 * which calls the workspace's update. The language is forced to "id" both on construction and
 * after the window is gone, so a test that switches language does not carry it into the next.
 */
#include "shell_fixture.h"

#include "core/app_locale.h"
#include "core/timestamp.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "support/await_task.h"
#include "support/event_wait.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

namespace tessaly::testing {

ShellFixture::ShellFixture()
{
    AppLocale::instance().setLanguageCode(QStringLiteral("id"));
}

ShellFixture::~ShellFixture()
{
    // The window is destroyed before the language reset, so the reset reaches none of this
    // fixture's widgets.
    shell.reset();
    AppLocale::instance().setLanguageCode(QStringLiteral("id"));
}

PosShell& ShellFixture::open(const QString& role, QSize size)
{
    // The spy is attached before any event has run, because start only shows the window. A loaded
    // signal from the first event pass is therefore not missed.
    QSignalSpy loaded(&start(role, size).workspace(), &Workspace::loaded);
    // Waits as long as the first full load takes, so that it never overwrites what a test sets afterwards.
    runEventsUntil([&loaded] { return !loaded.isEmpty(); });
    settle();
    return *shell;
}

PosShell& ShellFixture::start(const QString& role, QSize size)
{
    const Cashier user{QStringLiteral("KSR-7"), QStringLiteral("Rina"), QStringLiteral("246810"), role, true};
    awaitTask(AccountStore(database).saveCashier(user));
    // Today's safety backup counts as made: its notice would come before the ones the tests look for.
    awaitTask(SettingsStore(database).saveSetting(QStringLiteral("last_automatic_backup_date"),
                                                  toIsoLocal(clock.now()).left(10)));
    CompanyProfile company;
    company.name = QStringLiteral("Toko Sinar Jaya");
    const Timestamp now = clock.now();
    // A test may assign its own session before calling start. Otherwise a session is made with
    // both timestamps at the fake clock's now.
    if (!session)
        session = std::make_shared<CloudSession>(clock, QString(), QString(), now, now);
    shell = std::make_unique<PosShell>(
        WorkspaceInputs{database, company, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session},
                        clock, folder.platform().services, folder.platform().plugins(), [this] { ++signOuts; }, [] {}});
    shell->resize(size);
    shell->show();
    return *shell;
}

Workspace& ShellFixture::workspace()
{
    return shell->workspace();
}

void ShellFixture::set(const std::function<void(WorkspaceData&)>& edit)
{
    workspace().update(edit);
}

void ShellFixture::settle()
{
    QSignalSpy changes(&workspace(), &Workspace::changed);
    // Each pass waits 250 ms, so even an idle workspace costs one full period. Any changed signal
    // within a period starts another, so a workspace that never stops changing keeps this looping.
    do {
        changes.clear();
        QTest::qWait(250);
    } while (!changes.isEmpty());
}

void ShellFixture::resize(int width, int height)
{
    shell->resize(width, height);
    // One event pass lets the layout react to the new size before the test checks it.
    QCoreApplication::processEvents();
}

void saveShellScreenshot(QWidget* widget, const QString& name)
{
    // Pending layout requests first, so the picture shows the settled layout.
    QCoreApplication::processEvents();
    QDir folder(QCoreApplication::applicationDirPath());
    folder.mkpath(QStringLiteral("screenshots"));
    widget->grab().save(folder.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png")));
}

}  // namespace tessaly::testing
