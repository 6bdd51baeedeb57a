#pragma once

#include "core/fake_clock.h"
#include "data/database/backup_store.h"
#include "data/database/local_database.h"
#include "support/await_task.h"
#include "support/failure_of.h"
#include "support/temp_data_folder.h"

#include <QList>
#include <QStringList>

#include <exception>

namespace tessaly::testing {

inline const QString kPassword = QStringLiteral("rahasia-toko");

// A database in a data folder of its own with its backup store, and the files around it.
struct BackupFixture {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock, QStringLiteral("482913")};
    BackupStore store{database};

    void execute(const QString& sql, const QList<SqlValue>& arguments = {});
    QList<Row> query(const QString& sql, const QList<SqlValue>& arguments = {});
    qint64 count(const QString& table);

    QString documents() { return folder.platform().services.documents; }
    // What is left in the working-copies folder and the platform's temporary folder.
    QStringList temporaryEntries();
    // Nothing of a new file holds back a restore: its seed rows count as uploaded.
    void clearBlockers();
    // The files beside the live database, by name.
    QStringList databaseFolderEntries() const;
    // A path below the test's folder (not the data folder's subfolders).
    QString pathOf(const QString& relative) const;
};

// The SQL text of an old-version fixture file.
QString fixtureSql(int version);
// Writes a SQLite file at path from SQL text (folders made as needed) and closes it again.
void writeDatabaseFile(const QString& path, const QString& sql);
// Runs statements on a file outside the application's opening (no version check, no upgrade).
void changeDatabaseFile(const QString& path, const QString& sql);
QByteArray fileBytes(const QString& path);
// A version-4 backup whose schema page is damaged: SQLite reads its header but calls the file malformed.
void writeMalformedDatabase(const QString& path);

}  // namespace tessaly::testing
