/*
 * Implements the shared test environment: a fake central server trusted in this process, a
 * database in a temporary data folder, a fake clock and a cloud session. The constructor stores
 * the server URL, marks today's backup as done and signs in locally; a test may switch to
 * signInOnServer before calling open. open stores the user as an account, optionally links the
 * device, and builds a Workspace from these parts. The remaining helpers run SQL through the
 * database and await it synchronously, seed branches, products and sales, and read notice texts
 * out of a QSignalSpy.
 */
#include "workspace_fixture.h"

#include "core/timestamp.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/settings_store.h"
#include "support/await_task.h"

#include <chrono>

namespace tessaly::testing {

using namespace std::chrono_literals;

WorkspaceFixture::WorkspaceFixture()
{
    server.trustInThisProcess();
    SettingsStore settings(database);
    // Stored so that every workspace opened later talks to the fake server.
    awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
    // Today's safety backup counts as made, so that no backup runs beside what a test looks at.
    awaitTask(settings.saveSetting(QStringLiteral("last_automatic_backup_date"), toIsoLocal(clock.now()).left(10)));
    signInLocally();
}

void WorkspaceFixture::signInLocally()
{
    // No tokens, and both expiries equal to now.
    session = std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
}

void WorkspaceFixture::signInOnServer()
{
    // The access token lasts one hour and the refresh token 48 hours on the fake clock.
    session = std::make_shared<CloudSession>(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                             clock.now() + 1h, clock.now() + 48h);
}

std::unique_ptr<Workspace> WorkspaceFixture::open(const QString& userId, const QString& role, bool linked)
{
    // Must precede readDeviceRecord below so that the record includes the link.
    if (linked)
        awaitTask(saveDeviceLink(database));
    // An active cashier whose display name is derived from the id.
    const Cashier user{userId, QStringLiteral("Pengguna ") + userId, QStringLiteral("123456"), role, true};
    AccountStore accounts(database);
    awaitTask(accounts.saveCashier(user));
    // The first callback counts sign-outs in signOuts; the next one does nothing.
    return std::make_unique<Workspace>(WorkspaceInputs{
        database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
        folder.platform().services, folder.platform().plugins(), [this] { ++signOuts; }, [] {}, releaseSource});
}

void WorkspaceFixture::sql(const QString& statement, const QList<SqlValue>& arguments)
{
    // Statement and arguments are captured by value, so the lambda holds its own copies while
    // database.run executes it.
    awaitTask(
        database.run([statement, arguments](Connection& connection) { connection.execute(statement, arguments); }));
}

QList<Row> WorkspaceFixture::rows(const QString& statement, const QList<SqlValue>& arguments)
{
    return awaitTask(database.run(
        [statement, arguments](Connection& connection) { return connection.query(statement, arguments); }));
}

std::optional<QString> WorkspaceFixture::setting(const QString& key)
{
    SettingsStore settings(database);
    return awaitTask(settings.setting(key));
}

void WorkspaceFixture::addBranch(const QString& id, const QString& name, bool active)
{
    sql(QStringLiteral("INSERT OR REPLACE INTO branches (id, name, active) VALUES (?, ?, ?)"),
        {id, name, qint64(active ? 1 : 0)});
}

void WorkspaceFixture::addProduct(const QString& id, const QString& name)
{
    sql(QStringLiteral(
            "INSERT INTO products (id, name, price, barcode, stock, unit) VALUES (?, ?, 1000, '', 0, 'pcs')"),
        {id, name});
}

void WorkspaceFixture::addSale(const QString& id, const QString& branchId, const QList<TestLine>& lines,
                               const QString& status, int minutesAgo)
{
    // occurred_at is minutesAgo before the fake clock's now. Subtotal, total and paid are fixed at
    // 1000, and item_count is the number of lines.
    sql(QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, subtotal, total, paid, "
                       "item_count, payment_method, status) VALUES (?, ?, ?, 'USR-001', 1000, 1000, 1000, ?, "
                       "'Tunai', ?)"),
        {id, toIsoLocal(clock.now() - std::chrono::minutes(minutesAgo)), branchId, qint64(lines.size()), status});
    for (const TestLine& line : lines) {
        // Each line is priced at 1000, with its sold and returned quantities.
        sql(QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, returned_quantity) "
                           "VALUES (?, ?, ?, 1000, ?)"),
            {id, line.productId, line.quantity, line.returned});
    }
}

QStringList noticesOf(const QSignalSpy& spy)
{
    QStringList texts;
    // Each emission's first argument is the notice text.
    for (const QList<QVariant>& arguments : spy)
        texts.append(arguments.first().toString());
    return texts;
}

QStringList noticesBesidesAlerts(const QSignalSpy& spy)
{
    QStringList texts = noticesOf(spy);
    // Drops the operational alerts, recognised by their fixed prefix.
    texts.removeIf([](const QString& text) { return text.startsWith(QStringLiteral("Peringatan operasional: ")); });
    return texts;
}

}  // namespace tessaly::testing
