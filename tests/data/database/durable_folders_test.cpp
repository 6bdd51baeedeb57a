#include "backup_test_fixture.h"
#include "data/database/durable_files.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// One folder sync as it was asked for, and what the folder held then.
struct Sync {
    QString folder;
    QStringList entries;
};

// Records every folder sync while it lives.
class SyncRecorder {
public:
    SyncRecorder()
    {
        watchFolderSyncs([this](const QString& folder) {
            m_syncs.append({folder, QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)});
        });
    }
    ~SyncRecorder() { watchFolderSyncs({}); }

    const QList<Sync>& syncs() const { return m_syncs; }
    QStringList folders() const
    {
        QStringList folders;
        for (const Sync& sync : m_syncs)
            folders.append(sync.folder);
        return folders;
    }

private:
    QList<Sync> m_syncs;
};

QString cleanPath(const QString& path)
{
    return QDir::cleanPath(QDir(path).absolutePath());
}

}  // namespace

// A name the program makes, renames or removes survives a power cut only once the folder holding it is synced: a
// step that a later one relies on counts as done only then.
class DurableFoldersTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each new folder is synced into its parent before anything is made inside it, so the sales that the new database
    // acknowledges cannot vanish with its folder.
    void aNewInstallationsFoldersAreOnTheDiskBeforeItsDatabase()
    {
        BackupFixture fixture;
        const QString root = cleanPath(fixture.pathOf(QStringLiteral("baru")));
        const QString data = root + QStringLiteral("/data");
        qputenv("TESSALY_POS_DATA_DIR", data.toUtf8());
        LocalDatabase database(fixture.folder.platform().services, fixture.clock, QStringLiteral("482913"));
        SyncRecorder recorder;

        awaitTask(database.database());

        const QList<Sync> made = recorder.syncs().mid(0, 4);
        QCOMPARE(recorder.folders().mid(0, 4),
                 QStringList({cleanPath(fixture.folder.path()), root, data, data + QStringLiteral("/databases")}));
        QVERIFY(made[0].entries.contains(QStringLiteral("baru")));
        QCOMPARE(made[1].entries, QStringList{QStringLiteral("data")});
        QCOMPARE(made[2].entries, QStringList{QStringLiteral("databases")});
        QCOMPARE(made[3].entries, QStringList{QStringLiteral("tessaly_pos.db")});
    }

    // The first automatic backup is announced and marked as done for the day only once its folder is in the
    // documents folder and its name in its folder.
    void theFirstAutomaticBackupIsOnTheDiskBeforeItCounts()
    {
        BackupFixture fixture;
        awaitTask(fixture.database.database());
        const QString folder = cleanPath(QDir(fixture.documents()).filePath(QStringLiteral("tessaly-pos-backups")));
        SyncRecorder recorder;

        const std::optional<QString> backup = awaitTask(fixture.store.automaticBackup(std::nullopt));

        QVERIFY(backup);
        const QString name = QFileInfo(*backup).fileName();
        const auto syncOf = [&recorder](const QString& folder, const QString& entry) {
            return std::find_if(recorder.syncs().cbegin(), recorder.syncs().cend(), [&](const Sync& sync) {
                return sync.folder == folder && sync.entries.contains(entry);
            });
        };
        const auto folderMade = syncOf(cleanPath(fixture.documents()), QStringLiteral("tessaly-pos-backups"));
        const auto nameWritten = syncOf(folder, name);
        QVERIFY(folderMade != recorder.syncs().cend());
        QVERIFY(nameWritten != recorder.syncs().cend());
        QVERIFY(folderMade < nameWritten);
    }
};

TESSALY_TEST(DurableFoldersTest)

#include "durable_folders_test.moc"
