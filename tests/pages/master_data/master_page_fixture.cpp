/*
 * Builds the state that each master-data page test shares. The constructor points the settings at
 * the fake central server and records the fake clock's date as the last automatic backup. open()
 * stores the signed-in user, builds the workspace and loads it, so rows inserted before open() are
 * already in the loaded data. The sql, rows and count helpers run their statement on a database
 * connection and block in awaitTask until it finishes.
 */
#include "master_page_fixture.h"

#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/settings_store.h"
#include "data/database/sqlite/connection.h"
#include "support/await_task.h"

#include <chrono>

namespace tessaly::testing {

using namespace std::chrono_literals;

QCoro::Task<> RecordingShell::reload()
{
    // The counter rises before the load runs, so a reload that fails while loading is still
    // counted.
    ++reloads;
    co_await m_workspace.load();
}

MasterPageFixture::MasterPageFixture()
{
    server.trustInThisProcess();
    SettingsStore settings(database);
    awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
    // The first ten characters of the ISO local time are the yyyy-MM-dd date.
    awaitTask(settings.saveSetting(QStringLiteral("last_automatic_backup_date"), toIsoLocal(clock.now()).left(10)));
    window.resize(1000, 700);
}

void MasterPageFixture::open(const QString& userId, const QString& role, bool onServer, bool linked)
{
    // A server session holds tokens that expire after 1 and 48 hours; a local session has empty
    // tokens that expire at once.
    session = onServer ? std::make_shared<CloudSession>(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                                        clock.now() + 1h, clock.now() + 48h)
                       : std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
    if (linked)
        awaitTask(saveDeviceLink(database));
    // Every fixture user has the PIN 123456 and is active.
    const Cashier user{userId, QStringLiteral("Pengguna ") + userId, QStringLiteral("123456"), role, true};
    AccountStore accounts(database);
    awaitTask(accounts.saveCashier(user));
    workspace = std::make_unique<Workspace>(WorkspaceInputs{
        database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
        folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
    awaitTask(workspace->load());
    // The shell's reload calls load again on this same workspace.
    shell = std::make_unique<RecordingShell>(*workspace);
}

void MasterPageFixture::sql(const QString& statement, const QList<SqlValue>& arguments)
{
    awaitTask(
        database.run([statement, arguments](Connection& connection) { connection.execute(statement, arguments); }));
}

QList<Row> MasterPageFixture::rows(const QString& query, const QList<SqlValue>& arguments)
{
    return awaitTask(
        database.run([query, arguments](Connection& connection) { return connection.query(query, arguments); }));
}

qint64 MasterPageFixture::count(const QString& query, const QList<SqlValue>& arguments)
{
    // The query must return at least one row; the value is read from its first column, whatever
    // that column is named.
    const Row first = rows(query, arguments).first();
    return first.integer(first.columns().first());
}

void MasterPageFixture::select(const QString& page, const QStringList& ids)
{
    for (const QString& id : ids)
        workspace->toggleSelection(page, id, true);
}

}  // namespace tessaly::testing
