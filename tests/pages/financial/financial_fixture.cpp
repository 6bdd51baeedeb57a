/*
 * Sets up a whole financial page test environment: the constructor trusts the fake central server,
 * stores its URL and a device link in a temporary database, and saves a signed-in user whose role
 * the test picks. It then builds a workspace on that user with two branches, and answers every
 * central read with an empty list or object, apart from one ledger account and a healthy status.
 * `FinancialActions` records what the page asks of the shell, and opens forms only when
 * `formWindow` is set. `open` places the page in the window's layout and waits for its first load.
 * The destructor closes open dialogs and deletes the page while the workspace and database still
 * exist.
 */
#include "financial_fixture.h"

#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/settings_store.h"
#include "pages/financial/financial_management_page.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "ui/form_dialog.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <chrono>

namespace tessaly::testing {

using namespace std::chrono_literals;

namespace {

// Read paths answered with an empty JSON array by the constructor; the ledger accounts path is
// left out here because it gets one account instead. These 13, the 4 object paths and that one
// make up the 18 of `readPaths`.
const char* const kListPaths[] = {
    "/api/v1/financial/cash-drawers",
    "/api/v1/financial/expenses",
    "/api/v1/financial/expense-categories",
    "/api/v1/financial/customer-invoices",
    "/api/v1/financial/supplier-bills",
    "/api/v1/operations/alerts",
    "/api/v1/operations/closings",
    "/api/v1/financial/ledger/trial-balance",
    "/api/v1/financial/taxes/rules",
    "/api/v1/financial/taxes/report",
    "/api/v1/financial/budgets",
    "/api/v1/financial/reconciliation/card-fees",
    "/api/v1/financial/supplier-debit-notes",
};

// Read paths answered with an empty JSON object, since the page expects an object there rather
// than a list.
const char* const kObjectPaths[] = {
    "/api/v1/financial/reports/cash-flow",
    "/api/v1/financial/reports/profit-loss",
    "/api/v1/financial/reports/position",
    "/api/v1/operations/owner-dashboard",
};

// Only the id and the name are set; the Latin-1 conversion is enough for the ASCII literals passed
// in.
Branch branchNamed(const char* id, const char* name)
{
    Branch branch;
    branch.id = QString::fromLatin1(id);
    branch.name = QString::fromLatin1(name);
    return branch;
}

}  // namespace

// Same as `translatedFormDialog` except for the save-button text that `showForm` is given.
QCoro::Task<bool> FinancialActions::formDialog(QString title, QList<QWidget*> fields, FormCheck check)
{
    return showForm(std::move(title), std::move(fields), std::move(check), FormSaveText::Simpan);
}

QCoro::Task<bool> FinancialActions::translatedFormDialog(QString title, QList<QWidget*> fields, FormCheck check)
{
    return showForm(std::move(title), std::move(fields), std::move(check), FormSaveText::Translated);
}

QCoro::Task<bool> FinancialActions::showForm(QString title, QList<QWidget*> fields, FormCheck check,
                                             FormSaveText saveText)
{
    // Without a window, every form resolves to false without being shown, just as if the user had
    // cancelled it.
    if (!formWindow)
        co_return false;
    auto asking = runFormDialog(formWindow, std::move(title), std::move(fields), std::move(check), saveText);
    co_return co_await std::move(asking);
}

FinancialFixture::FinancialFixture(const QString& role)
{
    // Done first, before the server's URL is stored and before the workspace exists that could
    // send reads to it.
    server.trustInThisProcess();
    SettingsStore settings(database);
    awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
    awaitTask(saveDeviceLink(database));
    // Fixed tokens; the access token expires an hour after the fake clock's present and the
    // refresh token after 48 hours, so no test runs into a refresh.
    session = std::make_shared<CloudSession>(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                             clock.now() + 1h, clock.now() + 48h);
    // The role is the constructor's argument, which lets a test build the page for a cashier
    // instead of the default role.
    const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"), role, true};
    awaitTask(AccountStore(database).saveCashier(user));
    // The device record is read back only after `saveDeviceLink` has finished. The two trailing
    // callbacks do nothing.
    workspace = std::make_unique<Workspace>(WorkspaceInputs{
        database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
        folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
    // The signed-in id matches the saved cashier. The first of the two branches is active, and
    // that is the branch `addSale` writes to.
    workspace->update([&](WorkspaceData& data) {
        data.signedInUserId = user.id;
        data.activeBranchId = QStringLiteral("BRANCH-001");
        data.branchList = {branchNamed("BRANCH-001", "Pusat"), branchNamed("BRANCH-002", "Cabang Dua")};
    });
    // A test changes an answer by scripting the same path again; the later script is the one the
    // server gives.
    for (const char* path : kListPaths)
        scriptList(QString::fromLatin1(path), {});
    for (const char* path : kObjectPaths)
        scriptObject(QString::fromLatin1(path), Json::object());
    // A non-empty chart keeps the page from posting to the defaults path, which has no scripted
    // answer here.
    scriptList(QStringLiteral("/api/v1/financial/ledger/accounts"),
               {Json{{"id", "ACC-1101"}, {"code", "1101"}, {"name", "Kas"}, {"account_type", "ASSET"}}});
    // Cashier-mode tests replace this answer with a failing status to get the offline banner.
    server.script("GET", QStringLiteral("/actuator/health"), FakeAnswer::json(200, R"({"status":"UP"})"));
    // 1366 is above the width of 1100 at which the page still shows its tab bar rather than the
    // section menu.
    window.resize(1366, 768);
    // The window owns the layout; `open` adds the page into it, and the zero margins give the page
    // the full size.
    new QVBoxLayout(&window);
    window.layout()->setContentsMargins(0, 0, 0, 0);
    window.show();
}

FinancialFixture::~FinancialFixture()
{
    // Dialogs are rejected in reverse of the order `findChildren` lists them, so a dialog listed
    // after another is closed first.
    const QList<QDialog*> dialogs = window.findChildren<QDialog*>();
    for (auto open = dialogs.crbegin(); open != dialogs.crend(); ++open) {
        if ((*open)->isVisible())
            (*open)->reject();
    }
    // The page goes before the workspace, database and window members are destroyed. The two event
    // calls then run pending work and posted deferred deletions while those objects still exist.
    delete page;
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList FinancialFixture::readPaths()
{
    // `serverDown` and the full-load test walk this list. Reports and the owner dashboard are
    // objects; all the other paths are lists.
    return {QStringLiteral("/api/v1/financial/cash-drawers"),
            QStringLiteral("/api/v1/financial/expenses"),
            QStringLiteral("/api/v1/financial/expense-categories"),
            QStringLiteral("/api/v1/financial/customer-invoices"),
            QStringLiteral("/api/v1/financial/supplier-bills"),
            QStringLiteral("/api/v1/financial/reports/cash-flow"),
            QStringLiteral("/api/v1/financial/reports/profit-loss"),
            QStringLiteral("/api/v1/financial/reports/position"),
            QStringLiteral("/api/v1/operations/owner-dashboard"),
            QStringLiteral("/api/v1/operations/alerts"),
            QStringLiteral("/api/v1/operations/closings"),
            QStringLiteral("/api/v1/financial/ledger/accounts"),
            QStringLiteral("/api/v1/financial/ledger/trial-balance"),
            QStringLiteral("/api/v1/financial/taxes/rules"),
            QStringLiteral("/api/v1/financial/taxes/report"),
            QStringLiteral("/api/v1/financial/budgets"),
            QStringLiteral("/api/v1/financial/reconciliation/card-fees"),
            QStringLiteral("/api/v1/financial/supplier-debit-notes")};
}

void FinancialFixture::scriptList(const QString& path, const QList<Json>& rows)
{
    // With no rows the answer is `[]`.
    Json list = Json::array();
    for (const Json& row : rows)
        list.push_back(row);
    server.script("GET", path, FakeAnswer::json(200, toJsonBytes(list)));
}

void FinancialFixture::scriptObject(const QString& path, const Json& object)
{
    server.script("GET", path, FakeAnswer::json(200, toJsonBytes(object)));
}

void FinancialFixture::serverDown()
{
    // Only the eighteen reads fail; the health check keeps its own answer.
    for (const QString& path : readPaths())
        server.script("GET", path, FakeAnswer::reply(503));
}

FinancialManagementPage* FinancialFixture::open()
{
    // Showing the page is what starts its load, so `waitForLoad` always has a load to wait for.
    page = new FinancialManagementPage(*workspace, actions);
    window.layout()->addWidget(page);
    page->show();
    waitForLoad();
    return page;
}

void FinancialFixture::waitForLoad()
{
    // Polls until the page's state no longer reports a running load.
    EVENTUALLY_VERIFY(!page->state().loading);
}

// The statement and arguments are captured by value for the database's task, which the test thread
// awaits to its end.
void FinancialFixture::execute(const QString& statement, const QList<SqlValue>& arguments)
{
    awaitTask(
        database.run([statement, arguments](Connection& connection) { connection.execute(statement, arguments); }));
}

QList<Row> FinancialFixture::query(const QString& statement, const QList<SqlValue>& arguments)
{
    return awaitTask(database.run(
        [statement, arguments](Connection& connection) { return connection.query(statement, arguments); }));
}

void FinancialFixture::addSale(const QString& id, const QString& occurredAt, qint64 total, qint64 tax,
                               std::optional<qint64> cost)
{
    // Each sale is fixed to BRANCH-001, USR-001, one item and the payment method 'Tunai'.
    execute(QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, tax, total, "
                           "item_count, payment_method) VALUES (?, ?, 'BRANCH-001', 'USR-001', ?, ?, 1, 'Tunai')"),
            {id, occurredAt, tax, total});
    // The single line's unit price is the sale's total. With no cost, SQL NULL is stored, which
    // the page treats as an unknown cost.
    execute(QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, unit_cost_at_sale) "
                           "VALUES (?, 'P-1', 1, ?, ?)"),
            {id, total, cost ? SqlValue(*cost) : SqlValue(nullptr)});
}

QString FinancialFixture::bannerText() const
{
    // The label's text counts only while the banner container would be visible within the page;
    // otherwise the result is an empty string, which the tests compare against for no banner.
    auto* banner = page->findChild<QWidget*>(QStringLiteral("financialBanner"));
    return banner->isVisibleTo(page) ? page->findChild<QLabel*>(QStringLiteral("financialBannerText"))->text()
                                     : QString();
}

QList<FakeRequest> postsTo(FinancialFixture& f, const QString& path)
{
    QList<FakeRequest> posts;
    // Keeps the server's order and drops every request with another method on the same path.
    for (const FakeRequest& request : f.server.requestsTo(path)) {
        if (request.method == "POST")
            posts.append(request);
    }
    return posts;
}

}  // namespace tessaly::testing
