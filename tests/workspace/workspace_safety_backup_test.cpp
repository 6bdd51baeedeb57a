#include "workspace/workspace.h"

#include "support/await_task.h"
#include "support/event_wait.h"
#include "support/test_registry.h"
#include "workspace_fixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

class WorkspaceSafetyBackupTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theFirstFullLoadMakesTheDaysBackup()
    {
        WorkspaceFixture f;
        f.sql(QStringLiteral("DELETE FROM settings WHERE key = 'last_automatic_backup_date'"));
        std::unique_ptr<Workspace> workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        QSignalSpy notices(workspace.get(), &Workspace::noticeRequested);
        awaitTask(workspace->initializeWorkspace());
        // The backup runs on after the load without being awaited: wait for its notice.
        runEventsUntil([&notices] { return !notices.isEmpty(); });
        QCOMPARE(notices.first().first().toString(), QStringLiteral("Backup otomatis tersimpan dengan aman"));
        // Without a stored password the day's backup is a plain copy of the database.
        const QDir folder(QDir(f.folder.platform().services.documents).filePath(QStringLiteral("tessaly-pos-backups")));
        QCOMPARE(folder.entryList({QStringLiteral("*.db")}, QDir::Files).size(), 1);
    }
};

TESSALY_TEST(WorkspaceSafetyBackupTest)

#include "workspace_safety_backup_test.moc"
