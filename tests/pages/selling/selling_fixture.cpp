/*
 * Builds a fresh selling workspace for till tests and a fake shell for the pages to talk to. The
 * constructor stores the fake server's address and a backup date, links the device with a
 * token-bearing session when asked, saves one cashier, and loads the workspace. FakeShellActions
 * records what the page asks for and answers forms either through its fillForm script or, when
 * realFormWindow is set, with the real dialog. The workspace must exist before addProduct, sql or
 * openPage run. Each product addition reloads the workspace, and openPage hosts a PosPage in a
 * window the fixture owns.
 */
#include "selling_fixture.h"

#include "core/app_locale.h"
#include "core/text_format.h"
#include "core/timestamp.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/product_store.h"
#include "data/database/settings_store.h"
#include "pages/selling/pos_page.h"
#include "support/await_task.h"
#include "ui/form_dialog.h"
#include "ui/form_field.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QPixmap>
#include <QTest>
#include <QVBoxLayout>

#include <chrono>

namespace tessaly::testing {

using namespace std::chrono_literals;

// Counts the call first, then awaits a full workspace load, so a test can check both how often the
// page asked and the reloaded data.
QCoro::Task<> FakeShellActions::reload()
{
    ++reloads;
    auto loading = m_workspace.load();
    co_await std::move(loading);
}

// Records the title, then each field's text and whether its line edit is disabled or read-only,
// keyed by the field's object name. This is captured before any script changes the fields.
QCoro::Task<bool> FakeShellActions::formDialog(QString title, QList<QWidget*> fields, FormCheck validate)
{
    formTitles.append(title);
    shownTexts.clear();
    lockedFields.clear();
    for (QWidget* field : fields) {
        // A field is either a FormField itself or a wrapper whose child FormField holds the text.
        auto* input = qobject_cast<FormField*>(field);
        if (!input)
            input = field->findChild<FormField*>();
        shownTexts.insert(field->objectName(), input->text());
        if (const auto* line = input->findChild<QLineEdit*>(); line && (!line->isEnabled() || line->isReadOnly()))
            lockedFields.insert(field->objectName());
    }
    // With a real window the script fills the fields and the real dialog runs the check, so
    // refusal is not updated on this path.
    if (realFormWindow) {
        if (fillForm)
            fillForm(fields);
        auto showing = runFormDialog(realFormWindow, title, fields, validate);
        co_return co_await std::move(showing);
    }
    // Without a script the form counts as cancelled and the check never runs.
    if (!fillForm)
        co_return false;
    fillForm(fields);
    // Cleared so an earlier form's refusal does not linger. When there is no check it stays empty
    // and the form is accepted.
    refusal.reset();
    if (validate) {
        auto checking = validate();
        refusal = co_await std::move(checking);
    }
    co_return !refusal.has_value();
}

// Returns the scripted reason, which defaults to a fixed text. Setting reason to nullopt makes the
// dialog look cancelled.
QCoro::Task<std::optional<QString>> FakeShellActions::reasonDialog(QString title)
{
    reasonTitles.append(title);
    co_return reason;
}

SellingFixture::SellingFixture(const QString& role, bool linked)
{
    // The expected texts in the tests are Indonesian, so the locale is fixed before anything is
    // built.
    AppLocale::instance().setLanguageCode(QStringLiteral("id"));
    server.trustInThisProcess();
    SettingsStore settings(database);
    awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
    // Stores the date part of the local ISO timestamp, its first ten characters, as the last
    // automatic backup date.
    awaitTask(settings.saveSetting(QStringLiteral("last_automatic_backup_date"), toIsoLocal(clock.now()).left(10)));
    // When linked, the device link is saved and the session gets tokens expiring one hour and 48
    // hours after the fake clock's now. Otherwise the tokens are empty and both expiries are now.
    if (linked) {
        awaitTask(saveDeviceLink(database));
        session = std::make_shared<CloudSession>(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                                 clock.now() + 1h, clock.now() + 48h);
    } else {
        session = std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
    }
    const Cashier user{QStringLiteral("KSR-7"), QStringLiteral("Rina"), QStringLiteral("246810"), role, true};
    awaitTask(AccountStore(database).saveCashier(user));
    // The device record is read after any link was saved, so linking has to come first.
    workspace = std::make_unique<Workspace>(WorkspaceInputs{
        database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
        folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
    actions = std::make_unique<FakeShellActions>(*workspace);
    // The sample products of a new database stay out of the till's list.
    sql(QStringLiteral("UPDATE products SET active = 0"));
    // Loaded only after deactivating, so the till's list starts empty.
    awaitTask(workspace->load());
}

SellingFixture::~SellingFixture()
{
    window.reset();
    AppLocale::instance().setLanguageCode(QStringLiteral("id"));
}

// Every product gets a minimum stock of 2 and is saved by cashier KSR-7 in the workspace's active
// branch.
void SellingFixture::addProduct(const QString& id, const QString& name, qint64 price, double stock,
                                const QString& barcode, const QString& unit, const QString& category)
{
    Product product;
    product.id = id;
    product.name = name;
    product.price = price;
    product.stock = stock;
    product.barcode = barcode;
    product.unit = unit;
    product.category = category;
    product.minStock = 2;
    awaitTask(ProductStore(database).saveProduct(product, QStringLiteral("KSR-7"), workspace->data().activeBranchId,
                                                 QString()));
    reload();
}

void SellingFixture::sql(const QString& statement)
{
    awaitTask(database.run([statement](Connection& connection) { connection.execute(statement); }));
}

void SellingFixture::reload()
{
    awaitTask(workspace->load());
}

// Replaces any earlier window. The layout makes the page a child of the window, so dropping the
// old window deletes the old page with it.
PosPage& SellingFixture::openPage(int width, int height)
{
    window = std::make_unique<QWidget>();
    window->setObjectName(QStringLiteral("window"));
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(0, 0, 0, 0);
    page = new PosPage(*workspace, *actions);
    layout->addWidget(page);
    window->resize(width, height);
    window->setStyleSheet(theme::styleSheet());
    window->show();
    // A window that is never exposed only warns, and the test goes on.
    if (!QTest::qWaitForWindowExposed(window.get()))
        qWarning("The till's window was not exposed");
    // Flushes posted events so deferred layout and updates run before the test inspects the page.
    QCoreApplication::sendPostedEvents();
    return *page;
}

QStringList SellingFixture::cartLines()
{
    QStringList lines;
    for (const CartLine& line : workspace->cart().items())
        lines.append(line->product.id + QLatin1Char('=') + shortestDecimal(line->quantity));
    return lines;
}

// Layout requests are flushed so the grab shows settled geometry. The screenshots folder is
// created beside the executable when missing.
void saveSellingScreenshot(QWidget* widget, const QString& name)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QDir folder(QCoreApplication::applicationDirPath());
    folder.mkpath(QStringLiteral("screenshots"));
    widget->grab().save(folder.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png")));
}

}  // namespace tessaly::testing
