/*
 * Builds and tears down a commercial management page against a fake server and a test database,
 * with helpers that drive its dialogs, menus and card buttons. The constructor stores the server
 * URL and device link, creates a signed-in cashier with the given role and a session, and seeds a
 * workspace with two products and one branch. It also answers the commercial list endpoints with
 * empty arrays and shows a 1366×768 window. `open` must run before the page helpers are used: it
 * adds the page to the window and waits until loading ends. The destructor closes open dialogs,
 * deletes the page and flushes deferred deletes.
 */
#include "commercial_fixture.h"

#include "core/async.h"
#include "core/timestamp.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/party_store.h"
#include "data/database/settings_store.h"
#include "pages/commercial/batch_tab.h"
#include "pages/commercial/commercial_cards.h"
#include "pages/commercial/commercial_management_page.h"
#include "pages/commercial/loyalty_tab.h"
#include "support/await_task.h"
#include "support/eventually.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <chrono>

namespace tessaly::testing {

using namespace std::chrono_literals;

QString dayFromNow(const FakeClock& clock, int days)
{
    // `days` is turned into hours on the fake clock, and the first ten characters of the local ISO
    // text give the date; for example, 365 days adds 8760 hours.
    return toIsoLocal(clock.now() + std::chrono::hours(24 * days)).left(10);
}

CommercialFixture::CommercialFixture(const QString& role)
{
    server.trustInThisProcess();
    SettingsStore settings(database);
    awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
    awaitTask(saveDeviceLink(database));
    // The session expires one hour and 48 hours after the fake clock's now.
    session = std::make_shared<CloudSession>(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                             clock.now() + 1h, clock.now() + 48h);
    const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"), role, true};
    awaitTask(AccountStore(database).saveCashier(user));
    workspace = std::make_unique<Workspace>(WorkspaceInputs{
        database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
        folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
    workspace->update([&](WorkspaceData& data) {
        data.signedInUserId = user.id;
        Product coffee;
        coffee.id = QStringLiteral("P-1");
        coffee.name = QStringLiteral("Kopi Bubuk");
        Product milk;
        milk.id = QStringLiteral("P-2");
        milk.name = QStringLiteral("Susu UHT");
        data.productList = {coffee, milk};
        Branch branch;
        branch.id = QStringLiteral("BRANCH-001");
        branch.name = QStringLiteral("Pusat");
        data.branchList = {branch};
    });
    // Every commercial list starts empty, so a test scripts only the lists it needs; a later
    // script for the same path replaces this one.
    for (const char* path : {"/api/v1/commercial/loyalty/accounts", "/api/v1/commercial/promotions",
                             "/api/v1/commercial/promotions/reservations", "/api/v1/commercial/inventory-batches",
                             "/api/v1/pricing/rules"})
        scriptList(QString::fromUtf8(path), {});
    window.resize(1366, 768);
    // The layout is owned by the window, and `open` relies on it to hold the page.
    new QVBoxLayout(&window);
    window.layout()->setContentsMargins(0, 0, 0, 0);
    window.show();
}

CommercialFixture::~CommercialFixture()
{
    const QList<QDialog*> dialogs = window.findChildren<QDialog*>();
    // `findChildren` lists a nested dialog after its parent, so walking backwards rejects inner
    // dialogs before the ones that own them.
    for (auto open = dialogs.crbegin(); open != dialogs.crend(); ++open) {
        if ((*open)->isVisible())
            (*open)->reject();
    }
    // The page is deleted before the members it was built on. Events are then pumped and deferred
    // deletes flushed, so objects queued with deleteLater are gone before the window and workspace
    // are.
    delete page;
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QByteArray CommercialFixture::listOf(const QList<Json>& rows)
{
    Json list = Json::array();
    for (const Json& row : rows)
        list.push_back(row);
    return toJsonBytes(list);
}

// Scripts a GET on the path to answer 200 with the rows as a JSON array; no rows gives "[]".
void CommercialFixture::scriptList(const QString& path, const QList<Json>& rows)
{
    server.script("GET", path, FakeAnswer::json(200, listOf(rows)));
}

CommercialManagementPage* CommercialFixture::open()
{
    page = new CommercialManagementPage(*workspace, actions);
    window.layout()->addWidget(page);
    // Callers get the page only after its first load has finished.
    waitForLoad();
    return page;
}

void CommercialFixture::waitForLoad()
{
    EVENTUALLY_VERIFY(!page->state().loading);
}

// Keeps only POST requests from those that reached the exact path, dropping GET list loads.
QList<FakeRequest> CommercialFixture::postsTo(const QString& path) const
{
    QList<FakeRequest> posts;
    for (const FakeRequest& request : server.requestsTo(path)) {
        if (request.method == "POST")
            posts.append(request);
    }
    return posts;
}

QList<Row> CommercialFixture::query(const QString& statement, const QList<SqlValue>& arguments)
{
    return awaitTask(database.run(
        [statement, arguments](Connection& connection) { return connection.query(statement, arguments); }));
}

void CommercialFixture::addCustomer(const QString& id, const QString& name, qint64 points)
{
    Customer customer;
    customer.id = id;
    customer.name = name;
    customer.phone = QStringLiteral("0812");
    awaitTask(PartyStore(database).saveCustomer(customer));
    // A saved customer keeps the points the sales gave it; these are set as the sales would.
    awaitTask(database.run([id, points](Connection& connection) {
        // The save is done first so the customer row exists for this update.
        connection.execute(QStringLiteral("UPDATE customers SET points = ? WHERE id = ?"), {points, id});
    }));
}

// Several dialogs may share a name, for example after reopening; only a visible one counts.
QDialog* CommercialFixture::shownDialog(const QString& name) const
{
    for (QDialog* candidate : window.findChildren<QDialog*>(name)) {
        if (candidate->isVisible())
            return candidate;
    }
    return nullptr;
}

QDialog* CommercialFixture::dialog(const QString& name)
{
    QDialog* shown = nullptr;
    // The assignment inside the check keeps the dialog found while polling.
    [&] { EVENTUALLY_VERIFY((shown = shownDialog(name))); }();
    return shown;
}

void CommercialFixture::type(QDialog* dialog, const QString& field, const QString& text)
{
    auto* edit = dialog->findChild<QLineEdit*>(field);
    // A missing field fails the test with the field name as the message, so a renamed widget is
    // easy to spot.
    QVERIFY2(edit, qPrintable(field));
    edit->setText(text);
}

void CommercialFixture::press(QDialog* dialog, const QString& button)
{
    auto* pressed = dialog->findChild<QPushButton*>(button);
    QVERIFY2(pressed, qPrintable(button));
    QTest::mouseClick(pressed, Qt::LeftButton);
}

CommercialCard CommercialFixture::loyaltyCard(int row) const
{
    auto* tab = page->findChild<LoyaltyTab*>();
    return tab->model()->cardAt(row);
}

CommercialCard CommercialFixture::batchCard(int row) const
{
    auto* tab = page->findChild<BatchTab*>();
    return tab->model()->cardAt(row);
}

void CommercialFixture::clickLoyaltyButton(int row, const QString& button)
{
    clickCardButton(page->findChild<LoyaltyTab*>()->list(), row, button);
}

// Buttons are painted by the delegate rather than being widgets, so their rectangles are rebuilt
// from the row's visual rect and the button count. The click goes to the centre of each button
// whose name matches; if none matches, nothing is clicked. The row is scrolled into view first so
// its rect lies inside the viewport. The model is assumed to be a CommercialCardModel.
void CommercialFixture::clickCardButton(QListView* list, int row, const QString& button)
{
    const auto* model = static_cast<const CommercialCardModel*>(list->model());
    const QModelIndex index = model->index(row);
    list->scrollTo(index);
    const CommercialCard card = model->cardAt(row);
    const QList<QRect> rects = CommercialCardDelegate::buttonRects(list->visualRect(index), int(card.buttons.size()));
    for (qsizetype i = 0; i < card.buttons.size(); ++i) {
        if (card.buttons.at(i).name == button)
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rects.at(i).center());
    }
}

void CommercialFixture::chooseLoyaltyAction(int row, const QString& action)
{
    clickLoyaltyButton(row, QStringLiteral("menu"));
    // Only a visible menu counts, since menus from earlier taps may still exist as hidden
    // children.
    const auto shownMenu = [this]() -> QMenu* {
        for (QMenu* candidate : page->findChildren<QMenu*>(QStringLiteral("loyaltyMenu"))) {
            if (candidate->isVisible())
                return candidate;
        }
        return nullptr;
    };
    QMenu* menu = nullptr;
    [&] { EVENTUALLY_VERIFY((menu = shownMenu())); }();
    for (QAction* item : menu->actions()) {
        if (item->objectName() == action) {
            item->trigger();
            // The menu is closed explicitly after triggering, so it does not stay open over later
            // steps.
            menu->close();
            return;
        }
    }
    // Reaching here means no menu item had that object name.
    QFAIL(qPrintable(QStringLiteral("no menu action ") + action));
}

}  // namespace tessaly::testing
