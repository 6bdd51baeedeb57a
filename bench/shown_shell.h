#pragma once

// The main window as the start-up router shows it after a sign-in: a `PosShell` for the signed-in user, made and
// shown at 1366×768, with today's safety backup counted as made (so no backup runs after its load).

#include "core/clock.h"
#include "core/timestamp.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "shell/pos_shell.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "workspace/workspace.h"

#include <QCoreApplication>
#include <QEventLoop>

#include <functional>
#include <memory>

namespace tessaly::bench {

inline void countTodaysBackupAsMade(LocalDatabase& database, const Clock& clock)
{
    testing::awaitTask(SettingsStore(database).saveSetting(QStringLiteral("last_automatic_backup_date"),
                                                           toIsoLocal(clock.now()).left(10)));
}

inline std::unique_ptr<PosShell> showSignedInShell(LocalDatabase& database, Clock& clock,
                                                   testing::TempDataFolder& folder, const Cashier& user)
{
    auto session = std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
    auto shell = std::make_unique<PosShell>(WorkspaceInputs{
        database, CompanyProfile{}, testing::awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session},
        clock, folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
    shell->resize(1366, 768);
    shell->show();
    return shell;
}

// Runs the window's events until `holds` does.
inline void processEventsUntil(const std::function<bool()>& holds)
{
    while (!holds())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

}  // namespace tessaly::bench
