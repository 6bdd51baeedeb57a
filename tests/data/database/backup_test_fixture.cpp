/*
 * Helpers for backup tests. BackupFixture builds its members in declaration order: a temporary
 * data folder, a fake clock, a LocalDatabase on that folder's services, and a BackupStore on that
 * database. execute and query pass SQL to the database's worker through run and block on the
 * result with awaitTask. The free functions work on SQLite files directly: they build one from
 * fixture SQL, change it without opening it through the application, read its raw bytes, or damage
 * one.
 */
#include "backup_test_fixture.h"
#include "support/failure_of.h"

#include "core/app_error.h"
#include "data/database/sqlite/sql_identifier.h"
#include "database_test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace tessaly::testing {

void BackupFixture::execute(const QString& sql, const QList<SqlValue>& arguments)
{
    awaitTask(database.run([sql, arguments](Connection& connection) { connection.execute(sql, arguments); }));
}

QList<Row> BackupFixture::query(const QString& sql, const QList<SqlValue>& arguments)
{
    return awaitTask(
        database.run([sql, arguments](Connection& connection) { return connection.query(sql, arguments); }));
}

qint64 BackupFixture::count(const QString& table)
{
    // The table name is quoted, so any name gives valid SQL. COUNT(*) always returns exactly one
    // row, so constFirst has a row to read.
    return query(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(quoteIdentifier(table)))
        .constFirst()
        .integer(QStringLiteral("n"));
}

QStringList BackupFixture::temporaryEntries()
{
    const auto entries = QDir::AllEntries | QDir::NoDotAndDotDot;
    // The two listings are joined, so an empty result means both folders are empty. A name found
    // in both folders appears twice.
    return QDir(folder.platform().services.temporary).entryList(entries) +
           QDir(pathOf(QStringLiteral("working-copies"))).entryList(entries);
}

void BackupFixture::clearBlockers()
{
    // Every audit row gets a sync time and every queue row is marked synced, so no pending rows
    // are left.
    execute(QStringLiteral("UPDATE audit_log SET synced_at = '2023-11-14T22:00:00.000Z'"));
    execute(QStringLiteral("UPDATE sync_queue SET status = 'synced'"));
}

QStringList BackupFixture::databaseFolderEntries() const
{
    return QFileInfo(folder.databasePath()).dir().entryList(QDir::Files, QDir::Name);
}

QString BackupFixture::pathOf(const QString& relative) const
{
    return QDir(folder.path()).filePath(relative);
}

QString fixtureSql(int version)
{
    QFile fixture(QFINDTESTDATA(QStringLiteral("data/database/fixtures/v%1.sql").arg(version)));
    // qFatal stops the whole test run, not just the current test.
    if (!fixture.open(QIODevice::ReadOnly))
        qFatal("fixture of version %d missing", version);
    return QString::fromUtf8(fixture.readAll());
}

void writeDatabaseFile(const QString& path, const QString& sql)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    runScriptOn(path, sql);
}

void changeDatabaseFile(const QString& path, const QString& sql)
{
    runScriptOn(path, sql);
}

QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void writeMalformedDatabase(const QString& path)
{
    writeDatabaseFile(path, fixtureSql(4));
    QFile file(path);
    // QVERIFY returns from this function on failure, so the file is then left undamaged.
    QVERIFY(file.open(QIODevice::ReadWrite));
    // The first page's b-tree header follows the 100-byte file header.
    QVERIFY(file.seek(100));
    // Eight 0xff bytes overwrite the start of that header. The file is closed when `file` goes out
    // of scope.
    file.write(QByteArray(8, '\xff'));
}

}  // namespace tessaly::testing
