/*
 * Supports page tests with a signed-in workspace of one user on a fresh database, a recording
 * shell and a shown, themed window. The fixture constructor saves settings and the user first,
 * then builds the workspace and the shell, loads the workspace, and shows the window. Helpers add
 * suppliers, products and purchases or run raw SQL on the database thread, then block on the
 * result with awaitTask. seedShop writes rows around the stores, so it reloads the workspace at
 * the end. The destructor closes any dialog still open and restores the "id" locale.
 */
#include "purchasing_fixture.h"

#include "core/app_locale.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/party_store.h"
#include "data/database/product_store.h"
#include "data/database/settings_store.h"
#include "data/database/sqlite/connection.h"
#include "data/sync/cloud_session.h"
#include "support/await_task.h"
#include "support/window_picture.h"
#include "ui/form_dialog.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>

#include <chrono>

namespace tessaly::testing {

using namespace std::chrono_literals;

QCoro::Task<> PurchasingShell::reload()
{
    // The counter goes up before the load, so it counts requested reloads even when the load
    // fails.
    ++reloads;
    co_await m_workspace.load();
}

QCoro::Task<bool> PurchasingShell::formDialog(QString title, QList<QWidget*> fields, FormCheck validate)
{
    // Runs the real form dialog over the fixture's window, so tests can find it with dialog().
    return runFormDialog(&m_window, std::move(title), std::move(fields), std::move(validate));
}

PurchasingFixture::PurchasingFixture(const QString& role, bool onServer)
{
    // The server URL points at the fake central server. trustInThisProcess is called before any
    // request is made.
    server.trustInThisProcess();
    SettingsStore settings(database);
    awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
    // Only the first ten characters of the ISO timestamp are stored, which is its date part.
    awaitTask(settings.saveSetting(QStringLiteral("last_automatic_backup_date"), toIsoLocal(clock.now()).left(10)));
    const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Ayu"), QStringLiteral("123456"), role, true};
    awaitTask(AccountStore(database).saveCashier(user));
    if (onServer)
        awaitTask(saveDeviceLink(database));
    // On the server, the session has tokens with one hour and 48 hours of validity. Offline, both
    // tokens are empty and expire at the current instant.
    auto session = onServer
                       ? std::make_shared<CloudSession>(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                                        clock.now() + 1h, clock.now() + 48h)
                       : std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
    workspace = std::make_unique<Workspace>(WorkspaceInputs{
        database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
        folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
    shell = std::make_unique<PurchasingShell>(*workspace, window);
    // This calls the fixture's own reload, which blocks until the workspace has loaded.
    reload();

    theme::applyTheme();
    window.setObjectName(QStringLiteral("posApp"));
    window.resize(1280, 800);
    window.show();
}

PurchasingFixture::~PurchasingFixture()
{
    // Dialogs left open end their runs, so that no awaiting frame outlives the test.
    for (int round = 0; round < 3; ++round) {
        for (QDialog* shown : window.findChildren<QDialog*>()) {
            if (shown->isVisible())
                shown->reject();
        }
        QCoreApplication::processEvents();
    }
    // Tests may switch the process-wide locale to "en". This puts it back to "id" for the next
    // test.
    AppLocale::instance().setLanguageCode(QStringLiteral("id"));
}

Product PurchasingFixture::addProduct(const QString& id, const QString& name, const QString& barcode, qint64 cost,
                                      double stock)
{
    Product product;
    product.id = id;
    product.name = name;
    // The sale price is always the cost plus 1,000.
    product.price = cost + 1000;
    product.barcode = barcode;
    product.cost = cost;
    product.stock = stock;
    awaitTask(ProductStore(database).saveProduct(product, QStringLiteral("USR-001"), workspace->data().activeBranchId,
                                                 QString()));
    return product;
}

Supplier PurchasingFixture::addSupplier(const QString& id, const QString& name)
{
    Supplier supplier;
    supplier.id = id;
    supplier.name = name;
    // The phone number is "0812" followed by the last four characters of the id. For example,
    // "SUP-1" gives "0812UP-1".
    supplier.phone = QStringLiteral("0812") + id.right(4);
    awaitTask(PartyStore(database).saveSupplier(supplier));
    return supplier;
}

void PurchasingFixture::addPurchase(const QString& id, const QString& supplierId, const QString& date, qint64 total,
                                    qint64 paid, const QString& status, const QString& note)
{
    // Writes straight to the table on the fixed branch 'BRANCH-001', skipping the stores. The
    // workspace sees the row only after a reload.
    sql(QStringLiteral("INSERT INTO purchases (id, supplier_id, branch_id, date, total, paid, status, note) "
                       "VALUES (?, ?, 'BRANCH-001', ?, ?, ?, ?, ?)"),
        {id, supplierId, date, total, paid, status, note});
}

void PurchasingFixture::seedShop()
{
    addSupplier(QStringLiteral("SUP-1"), QStringLiteral("CV Sumber Rejeki"));
    addSupplier(QStringLiteral("SUP-2"), QStringLiteral("PT Maju Jaya"));
    addProduct(QStringLiteral("P1"), QStringLiteral("Kopi Bubuk"), QStringLiteral("8991"), 1250, 20);
    addProduct(QStringLiteral("P2"), QStringLiteral("Gula Pasir"), QStringLiteral("8992"), 10, 1);
    addPurchase(QStringLiteral("PO-1"), QStringLiteral("SUP-1"), QStringLiteral("2024-03-03T09:30:00.000"), 100000, 0,
                QStringLiteral("Tempo"));
    addPurchase(QStringLiteral("PO-2"), QStringLiteral("SUP-2"), QStringLiteral("2024-03-02T09:30:00.000"), 50000,
                50000, QStringLiteral("Lunas"), QStringLiteral("faktur kopi"));
    addPurchase(QStringLiteral("PO-3"), QStringLiteral("SUP-GONE"), QStringLiteral("2024-03-01T09:30:00.000"), 30000,
                10000, QStringLiteral("Sebagian"));
    sql(
        QStringLiteral("INSERT INTO purchase_items (purchase_id, product_id, quantity, unit_cost) VALUES "
                       "('PO-1', 'P1', 10, 1250), ('PO-1', 'P2', 2.5, 10)"));
    // The purchases and items were inserted with raw SQL, so the workspace must be read again for
    // the page to see them.
    reload();
}

void PurchasingFixture::reload()
{
    awaitTask(workspace->load());
}

void PurchasingFixture::sql(const QString& statement, const QList<SqlValue>& arguments)
{
    // The statement and arguments are captured by value, because the lambda runs on the database's
    // connection.
    awaitTask(
        database.run([statement, arguments](Connection& connection) { connection.execute(statement, arguments); }));
}

QList<Row> PurchasingFixture::rows(const QString& query, const QList<SqlValue>& arguments)
{
    return awaitTask(
        database.run([query, arguments](Connection& connection) { return connection.query(query, arguments); }));
}

qint64 PurchasingFixture::count(const QString& query, const QList<SqlValue>& arguments)
{
    // Reads the first column of the first row as an integer. This suits COUNT and SUM queries,
    // which return one row.
    const Row first = rows(query, arguments).first();
    return first.integer(first.columns().first());
}

QStringList PurchasingFixture::draftStatuses()
{
    QStringList statuses;
    for (const Row& draft : rows(QStringLiteral("SELECT id, status FROM local_purchase_order_drafts "
                                                "ORDER BY created_at DESC")))
        statuses.append(draft.text(QStringLiteral("id")) + QLatin1Char(':') + draft.text(QStringLiteral("status")));
    return statuses;
}

QDialog* PurchasingFixture::dialog(const QString& objectName) const
{
    // Hidden dialogs of the same name that are still parented to the window are skipped. The first
    // visible one wins.
    for (QDialog* shown : window.findChildren<QDialog*>(objectName)) {
        if (shown->isVisible())
            return shown;
    }
    return nullptr;
}

void PurchasingFixture::saveScreenshot(const QString& name)
{
    // Pending layout requests are applied first, so the picture shows widgets at their final
    // geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QDir folder(QCoreApplication::applicationDirPath());
    folder.mkpath(QStringLiteral("screenshots"));
    windowPicture(&window).save(folder.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png")));
}

}  // namespace tessaly::testing
