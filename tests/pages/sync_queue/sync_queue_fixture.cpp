/*
 * Implements the sync-queue test harness declared in the header. The constructor's steps run in a
 * fixed order: server URL and device link are saved first, then the session and cashier, then the
 * Workspace that reads them, and only then is the window shown. Tests seed tables through sql and
 * the add helpers, open the view, and reach the list, model, menus and dialogs by object name
 * among the window's visible children. QueueActions is the shell the view talks to, and reload
 * works only after the constructor has given it the workspace.
 */
#include "sync_queue_fixture.h"

#include "core/async.h"
#include "core/timestamp.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/settings_store.h"
#include "pages/sync_queue/sync_queue_delegate.h"
#include "pages/sync_queue/sync_queue_view.h"
#include "support/await_task.h"
#include "support/eventually.h"

#include <QAction>
#include <QCoreApplication>
#include <QDialog>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <chrono>

namespace tessaly::testing {

using namespace std::chrono_literals;

// Does nothing when no workspace is attached; otherwise the returned task completes only after the
// workspace's load has finished.
QCoro::Task<> QueueActions::reload()
{
    if (workspace) {
        auto loading = workspace->load();
        co_await std::move(loading);
    }
}

// Only counts the request; tests read signInPrompts to see whether the view asked for a cloud
// sign-in.
QCoro::Task<> QueueActions::promptCloudSignIn()
{
    ++signInPrompts;
    co_return;
}

// Records each request as "<action>: <description>" and then refuses it by returning no value,
// whatever the reconnect argument is.
QCoro::Task<std::optional<QString>> QueueActions::authorizeSensitiveAction(QString action, QString description,
                                                                           Reconnect)
{
    authorizations << action + QStringLiteral(": ") + description;
    co_return std::nullopt;
}

QueueFixture::QueueFixture(bool signedInOnServer, const QString& role)
{
    server.trustInThisProcess();
    SettingsStore settings(database);
    // The fake server's address is saved as the server URL before the workspace is built, so the
    // workspace is created with that address already stored.
    awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
    awaitTask(saveDeviceLink(database));
    // Signed in on the server means tokens whose two times lie 1 hour and 48 hours after the fake
    // clock's now. Otherwise the tokens are empty and both times are already now.
    session = signedInOnServer
                  ? std::make_shared<CloudSession>(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                                   clock.now() + 1h, clock.now() + 48h)
                  : std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
    const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"), role, true};
    awaitTask(AccountStore(database).saveCashier(user));
    // Built after the device link and cashier are saved, because it reads the device record here;
    // the two empty callbacks ignore whatever is reported through them.
    workspace = std::make_unique<Workspace>(WorkspaceInputs{
        database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
        folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
    workspace->update([&](WorkspaceData& data) { data.signedInUserId = user.id; });
    // Lets reload reach the workspace; until this line reload does nothing.
    actions.workspace = workspace.get();
    window.resize(1366, 768);
    window.show();
}

QueueFixture::~QueueFixture()
{
    // Dialogs left open are answered "no", so that the flows awaiting them end before the workspace goes.
    const QList<QDialog*> dialogs = window.findChildren<QDialog*>();
    // Walked from the end of the found list to its start, rejecting only dialogs still shown.
    for (auto open = dialogs.crbegin(); open != dialogs.crend(); ++open) {
        if ((*open)->isVisible())
            (*open)->reject();
    }
    // The flows learn of it through the event loop, then let their dialogs go.
    QCoreApplication::processEvents();
    // Objects the finished flows scheduled for deletion are deleted now, while the workspace still
    // exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Blocks until the statement has run; statement and arguments are copied into the task's lambda.
void QueueFixture::sql(const QString& statement, const QList<SqlValue>& arguments)
{
    awaitTask(
        database.run([statement, arguments](Connection& connection) { connection.execute(statement, arguments); }));
}

QList<Row> QueueFixture::query(const QString& statement, const QList<SqlValue>& arguments)
{
    return awaitTask(database.run(
        [statement, arguments](Connection& connection) { return connection.query(statement, arguments); }));
}

// created_at is the clock's time minus minutesAgo, so 90 makes a row an hour and a half old. A
// missing error becomes SQL NULL, and the payload is always an empty JSON object.
void QueueFixture::addOutboxRow(const QString& id, const QString& endpoint, int minutesAgo, qint64 attempts,
                                const std::optional<QString>& error)
{
    sql(QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, endpoint, status, attempts, created_at, "
                       "last_error) VALUES (?, '{}', ?, 'pending', ?, ?, ?)"),
        {id, endpoint, attempts, toIsoUtc(clock.now() - std::chrono::minutes(minutesAgo)),
         error ? SqlValue(*error) : SqlValue()});
}

// The branch, period and actor are fixed; sync_error defaults to an empty string rather than NULL,
// and created_at is written in local time.
void QueueFixture::addClosing(const QString& id, const QString& error)
{
    sql(QStringLiteral("INSERT INTO closings (id, branch_id, period_type, period_start, period_end, actor_id, "
                       "created_at, sync_error) VALUES (?, 'BRANCH-001', 'DAILY', '2025-03-10', '2025-03-11', "
                       "'USR-001', ?, ?)"),
        {id, toIsoLocal(clock.now()), error});
}

// INSERT OR IGNORE lets several voided sales share product P-1; each sale has one line of 2 ×
// 10000, matching its 20000 total.
void QueueFixture::addVoidedSale(const QString& id)
{
    sql(
        QStringLiteral("INSERT OR IGNORE INTO products (id, name, price, barcode, stock, unit) VALUES "
                       "('P-1', 'Kopi', 10000, '', 0, 'pcs')"));
    sql(QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, subtotal, total, paid, "
                       "item_count, payment_method, status, sync_status, void_reason) VALUES (?, ?, 'BRANCH-001', "
                       "'USR-001', 20000, 20000, 20000, 1, 'Tunai', 'VOIDED', 'pending', 'Salah input')"),
        {id, toIsoLocal(clock.now())});
    sql(QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price) VALUES (?, 'P-1', 2, "
                       "10000)"),
        {id});
}

// Starts the view's flow without waiting for it, then polls until the dialog is visible. The check
// sits in a void lambda because checks in the QVERIFY style return from their enclosing function;
// on failure null is returned.
QDialog* QueueFixture::open()
{
    runAction(QStringLiteral("open the sync queue"), showSyncQueue(*workspace, actions, &window));
    QDialog* shown = nullptr;
    [&] { EVENTUALLY_VERIFY((shown = view())); }();
    return shown;
}

// Only visible dialogs count, so a hidden dialog of the same name still among the window's
// children is passed over.
QDialog* QueueFixture::dialog(const QString& name) const
{
    for (QDialog* candidate : window.findChildren<QDialog*>(name)) {
        if (candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

QDialog* QueueFixture::view() const
{
    return dialog(QStringLiteral("syncQueueView"));
}

QListView* QueueFixture::list() const
{
    // Needs the view to be open, since view() returns null otherwise.
    return view()->findChild<QListView*>(QStringLiteral("syncQueueList"));
}

SyncQueueModel* QueueFixture::model() const
{
    return qobject_cast<SyncQueueModel*>(list()->model());
}

// An id not in the model aborts the whole test run through qFatal, not just the current test.
int QueueFixture::rowOf(const QString& transactionId) const
{
    for (int row = 0; row < model()->rowCount(); ++row) {
        if (model()->line(row).entry.transactionId == transactionId)
            return row;
    }
    qFatal("no line %s", qPrintable(transactionId));
}

QStringList QueueFixture::titles() const
{
    QStringList texts;
    for (int row = 0; row < model()->rowCount(); ++row)
        texts << model()->index(row).data().toString();
    return texts;
}

// Clicks the centre of the area the delegate reserves for the row's action, which differs for
// closing rows. Only other rows open syncQueueMenu, which is awaited; for a closing row null is
// returned.
QMenu* QueueFixture::pressAction(const QString& transactionId)
{
    QListView* view = list();
    const QModelIndex index = model()->index(rowOf(transactionId));
    // Scrolled into view first so that visualRect gives the on-screen spot to click.
    view->scrollTo(index);
    const QRect action = SyncQueueDelegate::actionRect(
        view->visualRect(index), index.data(SyncQueueModel::VerifiesClosingRole).toBool(), view->font());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, action.center());
    QMenu* menu = nullptr;
    if (!index.data(SyncQueueModel::VerifiesClosingRole).toBool())
        [&] { EVENTUALLY_VERIFY((menu = this->view()->findChild<QMenu*>(QStringLiteral("syncQueueMenu")))); }();
    return menu;
}

QStringList QueueFixture::items(QMenu* menu)
{
    QStringList names;
    for (QAction* action : menu->actions())
        names << action->objectName() + (action->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
    return names;
}

void QueueFixture::choose(QMenu* menu, const QString& item)
{
    for (QAction* action : menu->actions()) {
        if (action->objectName() == item) {
            // Clicks the action's place in the menu as a user would; an unknown name aborts the
            // run through qFatal.
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
    }
    qFatal("no item %s", qPrintable(item));
}

void QueueFixture::pressButton(QDialog* dialog, const QString& button)
{
    QTest::mouseClick(dialog->findChild<QPushButton*>(button), Qt::LeftButton);
}

}  // namespace tessaly::testing
