/*
 * Drives the financial page through its cash, expense and budget tabs in Indonesian and English,
 * at a wide and a narrow window width, and saves a picture of the window after each step. A
 * scripted fake server feeds the list endpoints with the shop from scriptShop, and the fake file
 * selector hands out a too-large and then a small receipt file. The single test then opens the
 * register close form, the new-expense form with its receipt picker, and the mark-paid form
 * reached through a row menu, shooting each state and rejecting each form before the next. The
 * language is set per data row and put back to Indonesian in cleanup.
 */
#include "financial_fixture.h"
#include "record_tab_helpers.h"

#include "core/app_locale.h"
#include "pages/financial/cash_register_tab.h"
#include "pages/financial/finance_card_tab.h"
#include "pages/financial/financial_management_page.h"
#include "support/eventually.h"
#include "support/file_bytes.h"
#include "support/test_registry.h"
#include "support/window_picture.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QListView>
#include <QMenu>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// One call to sendPostedEvents handles the layout requests already queued, and laying out a widget
// can queue more for its parents, so several passes let the geometry settle before a picture is
// taken.
void settleRecordTabs()
{
    for (int pass = 0; pass < 6; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The window as <build>/screenshots/finance-<name>-<language>.png.
void shootRecordTab(FinancialFixture& f, const QString& name)
{
    // Settling first makes the picture show the layout that follows the latest tab switch, resize
    // or typed text, not an earlier one.
    settleRecordTabs();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // mkpath also succeeds when the folder already exists, so every shot can call it.
    QDir().mkpath(folder);
    // The language code in the file name keeps the id and en data rows from overwriting each
    // other's pictures.
    windowPicture(&f.window).save(folder + QStringLiteral("/finance-") + name + QLatin1Char('-') +
                                  AppLocale::instance().languageCode() + QStringLiteral(".png"));
}

// A branch with registers in each state, expenses in each status and budgets safe and over their limit.
void scriptShop(FinancialFixture& f)
{
    // One drawer per status. Only D-1 has a balance, 1250000, and the close form amounts typed
    // later sit below, at and above it.
    f.scriptList(QStringLiteral("/api/v1/financial/cash-drawers"), {Json{{"id", "D-1"},
                                                                         {"name", "Kas Depan"},
                                                                         {"status", "ACTIVE"},
                                                                         {"branchId", "BRANCH-001"},
                                                                         {"currentBalance", 1250000}},
                                                                    Json{{"id", "D-2"},
                                                                         {"name", "Kas Gudang"},
                                                                         {"status", "CLOSED"},
                                                                         {"branchId", "BRANCH-001"},
                                                                         {"currentBalance", 0}},
                                                                    Json{{"id", "D-3"},
                                                                         {"name", "Kas Lama"},
                                                                         {"status", "INACTIVE"},
                                                                         {"branchId", "BRANCH-001"},
                                                                         {"currentBalance", 0}}});
    // Expenses in the three statuses PENDING, APPROVED and PAID; only E-1 carries a receipt path.
    f.scriptList(QStringLiteral("/api/v1/financial/expenses"),
                 {Json{{"id", "E-1"},
                       {"description", "Listrik November"},
                       {"expenseDate", "2023-11-02T09:00:00"},
                       {"status", "PENDING"},
                       {"amount", 1750000},
                       {"branchId", "BRANCH-001"},
                       {"receiptUrl", "/api/v1/financial/expense-receipts/3f2b8c1e-0d4a-4f6e-9a1b-2c3d4e5f6a7b.pdf"}},
                  Json{{"id", "E-2"},
                       {"description", "Sewa ruko"},
                       {"expenseDate", "2023-11-03T09:00:00"},
                       {"status", "APPROVED"},
                       {"amount", 12500000},
                       {"branchId", "BRANCH-001"}},
                  Json{{"id", "E-3"},
                       {"description", "Bensin kurir"},
                       {"expenseDate", "2023-11-04T09:00:00"},
                       {"status", "PAID"},
                       {"amount", 250000},
                       {"branchId", "BRANCH-001"}}});
    // B-1 has spent nothing, so remaining equals its amount; B-2 has remaining 1000000 − 1150000 =
    // −150000 and is marked OVER_BUDGET.
    f.scriptList(QStringLiteral("/api/v1/financial/budgets"), {Json{{"id", "B-1"},
                                                                    {"category_name", "Operasional"},
                                                                    {"status", "PENDING"},
                                                                    {"period_start", "2023-11-01"},
                                                                    {"period_end", "2023-11-30"},
                                                                    {"amount", 5000000},
                                                                    {"actual", 0},
                                                                    {"remaining", 5000000},
                                                                    {"control_status", "SAFE"}},
                                                               Json{{"id", "B-2"},
                                                                    {"category_name", "Transportasi"},
                                                                    {"status", "APPROVED"},
                                                                    {"period_start", "2023-11-01"},
                                                                    {"period_end", "2023-11-30"},
                                                                    {"amount", 1000000},
                                                                    {"actual", 1150000},
                                                                    {"remaining", -150000},
                                                                    {"control_status", "OVER_BUDGET"}}});
}

}  // namespace

class RecordTabsScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Applied once for the class, so every picture uses the application's theme.
    void initTestCase() { theme::applyTheme(); }
    // The locale is process-wide; resetting it after each data row keeps later tests from starting
    // in English.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void tabsAndDialogs_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("id") << QStringLiteral("id");
        QTest::newRow("en") << QStringLiteral("en");
    }
    void tabsAndDialogs()
    {
        QFETCH(QString, language);
        // Set before the fixture is built, so the page opens already in this language.
        AppLocale::instance().setLanguageCode(language);
        FinancialFixture f;
        scriptShop(f);
        // Forms then open as children of the test window, which is where shownForm looks for a
        // visible formDialog.
        f.actions.formWindow = &f.window;
        QTemporaryDir folder;
        // The 6 × 1024 × 1024-byte file is over the 5 MB limit the form reports later; the
        // 2048-byte PNG is under it. The selector answers in order, so the first pick gets the big
        // file and the second the small one.
        const QString big =
            writeFileBytes(folder.filePath(QStringLiteral("nota-besar.pdf")), QByteArray(6 * 1024 * 1024, 'x'));
        const QString small = writeFileBytes(folder.filePath(QStringLiteral("nota.png")), QByteArray(2048, 'x'));
        f.folder.platform().fileSelector.answers = {big, small};
        // The upload never gets an answer, which holds the form in its uploading state long enough
        // for a picture.
        f.server.script("POST", QStringLiteral("/api/v1/financial/expense-receipts"), FakeAnswer::stall());
        f.open();
        for (const int width : {1366, 640}) {
            f.window.resize(width, 768);
            // Tab indexes 1, 2 and 8 are the cash, expenses and budgets tabs; a shot name looks
            // like cash-1366 or budgets-640.
            for (const auto& [tab, name] : {std::pair{1, "cash"}, std::pair{2, "expenses"}, std::pair{8, "budgets"}}) {
                f.page->setCurrentTab(tab);
                shootRecordTab(f, QString::fromLatin1(name) + QLatin1Char('-') + QString::number(width));
            }
        }
        // The dialog shots are all taken at the wide size.
        f.window.resize(1366, 768);
        f.page->setCurrentTab(1);
        settleRecordTabs();
        auto* card = f.page->findChild<CashRegisterCard*>();
        card->findChild<QPushButton*>(QStringLiteral("cashButtonCLOSE"))->click();
        QDialog* close = shownForm(f);
        // typeInto clears the field first, so each amount replaces the last; 1000000 is short of
        // D-1's 1250000, 1250000 equal and 1300000 over.
        for (const auto& [typed, name] :
             {std::pair{"1000000", "short"}, std::pair{"1250000", "equal"}, std::pair{"1300000", "over"}}) {
            typeInto(close, QStringLiteral("cashAmount"), QString::fromLatin1(typed));
            shootRecordTab(f, QStringLiteral("close-") + QString::fromLatin1(name));
        }
        // Rejecting hides the close form, so the next shownForm finds the expense form instead.
        close->reject();

        f.page->setCurrentTab(2);
        tabNamedForShots(f, "expensesTab")->findChild<QPushButton*>(QStringLiteral("expensesTabAction"))->click();
        QDialog* expense = shownForm(f);
        typeInto(expense, QStringLiteral("expenseAmount"), QStringLiteral("150.000"));
        auto* pick = expense->findChild<QPushButton*>(QStringLiteral("expenseReceiptPick"));
        // The first pick gets the 6 MB file, which the form refuses with the size message.
        pick->click();
        // The same Indonesian text is expected in both language rows.
        EVENTUALLY_COMPARE(expense->findChild<QLabel*>(QStringLiteral("expenseReceiptStatus"))->text(),
                           QStringLiteral("Ukuran bukti maksimal 5 MB"));
        shootRecordTab(f, QStringLiteral("expense-receipt-error"));
        // The second pick gets the small PNG and starts the stalled upload, which disables the
        // picker.
        pick->click();
        EVENTUALLY_VERIFY(!pick->isEnabled());
        shootRecordTab(f, QStringLiteral("expense-uploading"));
        // The server never answers: the upload's time-out ends it once it was sent.
        EVENTUALLY_COMPARE(f.server.requestsTo(QStringLiteral("/api/v1/financial/expense-receipts")).size(), 1);
        // Moving the fake clock 31 seconds lets the time-out fire, after which the picker is
        // enabled again.
        f.clock.advance(std::chrono::seconds(31));
        EVENTUALLY_VERIFY(pick->isEnabled());
        expense->reject();

        auto* list = tabNamedForShots(f, "expensesTab")->list();
        auto* view = list->view();
        // Return on the selected row at model index 1 opens that row's menu.
        view->setCurrentIndex(list->model()->index(1));
        QTest::keyClick(view, Qt::Key_Return);
        QMenu* rowMenu = nullptr;
        // The immediately called lambda keeps the menu found by the waiting check in rowMenu.
        [&] { EVENTUALLY_VERIFY((rowMenu = f.page->findChild<QMenu*>(QStringLiteral("financeRowMenu")))); }();
        rowMenu->actions().first()->trigger();
        // The menu is closed so it does not cover the payment form in the picture.
        rowMenu->close();
        QDialog* payment = shownForm(f);
        shootRecordTab(f, QStringLiteral("mark-paid"));
        payment->reject();
    }

private:
    // Finds a tab by its object name; the result is null when no such tab exists.
    static FinanceCardTab* tabNamedForShots(FinancialFixture& f, const char* name)
    {
        return f.page->findChild<FinanceCardTab*>(QString::fromLatin1(name));
    }
};

// Registers the class with the project's test runner.
TESSALY_TEST(RecordTabsScreenshotsTest)
#include "record_tabs_screenshots_test.moc"
