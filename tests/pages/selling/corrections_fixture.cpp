/*
 * Implements ScriptedActions and CorrectionsFixture. ScriptedActions records every call in its
 * lists and counters and answers from its fields, unless dialogsOver is set, in which case it runs
 * the real reason and code dialogs. The fixture constructor writes the settings and device link
 * first, because the Workspace it then builds reads the device record back, and it adds one
 * cashier of the given role and two products. sql and query run statements on the database
 * connection and block until they finish.
 */
#include "corrections_fixture.h"

#include "core/row_json.h"
#include "core/timestamp.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/settings_store.h"
#include "pages/selling/selling_dialog.h"
#include "support/await_task.h"
#include "ui/reason_dialog.h"
#include "ui/sensitive_code_dialog.h"

#include <QPushButton>

#include <nlohmann/json.hpp>

#include <chrono>

namespace tessaly::testing {

using namespace std::chrono_literals;

// Counts the call first; without a workspace it only counts.
QCoro::Task<> ScriptedActions::reload()
{
    ++reloads;
    if (workspace) {
        auto loading = workspace->load();
        co_await std::move(loading);
    }
}

// The title is recorded on both paths. Without dialogsOver the scripted reason field is returned,
// which may be nullopt to stand for a cancelled dialog.
QCoro::Task<std::optional<QString>> ScriptedActions::reasonDialog(QString title)
{
    reasonTitles << title;
    if (!dialogsOver)
        co_return reason;
    auto asking = runReasonDialog(dialogsOver, title);
    co_return co_await std::move(asking);
}

QCoro::Task<> ScriptedActions::promptCloudSignIn()
{
    ++signInPrompts;
    co_return;
}

// The action and description are recorded. The entered code itself is never used: any code yields
// the scripted token, a cancelled dialog yields nullopt, and the reconnect argument is ignored.
QCoro::Task<std::optional<QString>> ScriptedActions::authorizeSensitiveAction(QString action, QString description,
                                                                              Reconnect)
{
    authorizations << action + QStringLiteral(": ") + description;
    if (!dialogsOver)
        co_return token;
    auto asking = askSensitiveActionCode(dialogsOver, description);
    const std::optional<QString> code = co_await std::move(asking);
    co_return code ? token : std::nullopt;
}

CorrectionsFixture::CorrectionsFixture(const QString& role)
{
    server.trustInThisProcess();
    SettingsStore settings(database);
    awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
    // The date part of the fake clock's local ISO time, its first 10 characters.
    awaitTask(settings.saveSetting(QStringLiteral("last_automatic_backup_date"), toIsoLocal(clock.now()).left(10)));
    awaitTask(saveDeviceLink(database));
    // The session's two expiry times are one hour and 48 hours after the fake clock's current
    // time.
    session = std::make_shared<CloudSession>(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                             clock.now() + 1h, clock.now() + 48h);
    const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"), role, true};
    AccountStore accounts(database);
    awaitTask(accounts.saveCashier(user));
    // readDeviceRecord runs after saveDeviceLink, so it finds the link just written.
    workspace = std::make_unique<Workspace>(WorkspaceInputs{
        database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
        folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
    // Marks the one saved cashier as signed in.
    workspace->update([&](WorkspaceData& data) { data.signedInUserId = user.id; });
    actions.workspace = workspace.get();
    window.resize(1366, 768);
    // Two products at 10000 with zero stock; addSale uses P-1, and further lines can use P-2.
    sql(
        QStringLiteral("INSERT INTO products (id, name, price, barcode, stock, unit) VALUES "
                       "('P-1', 'Kopi', 10000, '', 0, 'pcs'), ('P-2', 'Teh', 10000, '', 0, 'pcs')"));
}

void CorrectionsFixture::sql(const QString& statement, const QList<SqlValue>& arguments)
{
    awaitTask(
        database.run([statement, arguments](Connection& connection) { connection.execute(statement, arguments); }));
}

QList<Row> CorrectionsFixture::query(const QString& statement, const QList<SqlValue>& arguments)
{
    return awaitTask(database.run(
        [statement, arguments](Connection& connection) { return connection.query(statement, arguments); }));
}

void CorrectionsFixture::addSale(const QString& id, const QString& status, const QString& syncStatus, double quantity,
                                 double returned)
{
    sql(QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, subtotal, total, paid, "
                       "item_count, payment_method, status, sync_status, void_reason) VALUES (?, ?, 'BRANCH-001', "
                       "'USR-001', ?, ?, ?, 1, 'Tunai', ?, ?, ?)"),
        {id, toIsoLocal(clock.now()), qint64(10000 * quantity), qint64(9000 * quantity), qint64(9000 * quantity),
         status, syncStatus, status == QLatin1String("VOIDED") ? QStringLiteral("Salah input") : QString()});
    sql(QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, returned_quantity) "
                       "VALUES (?, 'P-1', ?, 10000, ?)"),
        {id, quantity, returned});
}

// The sale must exist, since the first row is taken. refund_amount is set to 0 on the returned
// row.
Json CorrectionsFixture::historyRow(const QString& id)
{
    const QList<Row> rows = query(QStringLiteral("SELECT * FROM sales_history WHERE id = ?"), {id});
    Json row = rowToJson(rows.first());
    row["refund_amount"] = 0;
    return row;
}

// Looks the dialog up as a SellingDialog by object name, then clicks its named QPushButton.
void press(CorrectionsFixture& f, const char* dialog, const char* button)
{
    f.find<SellingDialog>(QLatin1String(dialog))->findChild<QPushButton*>(QLatin1String(button))->click();
}

}  // namespace tessaly::testing
