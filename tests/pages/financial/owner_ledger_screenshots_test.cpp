/*
 * Renders the financial page's owner tabs to PNG files for a visual check, once per language,
 * first with scripted server data and then with the server down. scriptServerData feeds every
 * endpoint those tabs read. The tabs test shoots each chosen tab at a wide and a narrow width,
 * then takes full-height shots of two long tabs. On the online pass only, it then opens the
 * overdue, journal, lock, year-closing and tax-rule dialogs in turn, shooting each before
 * dismissing it. No picture is compared with anything; the test only fails when a step cannot find
 * or reach its widgets.
 */
#include "financial_fixture.h"
#include "owner_tab_helpers.h"
#include "record_tab_helpers.h"

#include "core/app_locale.h"
#include "support/test_registry.h"
#include "support/window_picture.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDir>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// File-name parts indexed by tab number; only tabs 0, 5, 6, 7 and 9 are shot, so the other entries
// stay empty.
const char* const kTabNames[] = {"overview", "", "", "", "", "ledger", "card-fees", "tax", "", "control"};

// Flushes posted layout requests several times over, because laying out one widget can post a
// fresh request to its parent; a single pass could leave nested tabs half laid out when the
// picture is taken.
void settleLayouts()
{
    for (int pass = 0; pass < 6; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The window as <build>/screenshots/financial-<name>-<language>.png.
void shootWindow(FinancialFixture& f, const QString& name)
{
    // Settles first so the picture reflects the last resize or tab switch. For example, tab 5 at
    // width 640, online, in Indonesian is saved as financial-ledger-640-id.png, and offline as
    // financial-ledger-640-offline-id.png.
    settleLayouts();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // Creates the folder when it is missing, since the save has nowhere to write otherwise.
    QDir().mkpath(folder);
    windowPicture(&f.window).save(folder + QStringLiteral("/financial-") + name + QLatin1Char('-') +
                                  AppLocale::instance().languageCode() + QStringLiteral(".png"));
}

// Scripts every endpoint the shot tabs read, with figures that agree with one another so the
// pictures show one consistent period.
void scriptServerData(FinancialFixture& f)
{
    // Ledger cash exceeds drawer cash by 2,500, matching cash_difference -2500, so the overview
    // shows its cash-difference warning line.
    f.scriptObject(QStringLiteral("/api/v1/financial/reports/position"),
                   Json::parse(R"({"drawer_cash":4250000,"ledger_cash":4252500,"receivables":1800000,
                                   "payables":950000,"inventory_value":38500000,"cash_difference":-2500})"));
    // Revenue 48,250,000 less cost 31,100,000 gives the gross profit of 17,150,000, and less
    // 6,200,000 of expenses the net profit of 10,950,000; the sales-history and return keys make
    // the reconciliation panel appear.
    f.scriptObject(QStringLiteral("/api/v1/financial/reports/profit-loss"),
                   Json::parse(R"({"revenue":48250000,"cost_of_goods":31100000,"gross_profit":17150000,
                                   "operating_expenses":6200000,"net_profit":10950000,"sales_history_net":53400000,
                                   "returns_after_period_on_period_sales":120000,
                                   "returns_from_prior_sales_in_period":45000})"));
    f.scriptObject(QStringLiteral("/api/v1/financial/reports/cash-flow"),
                   Json::parse(R"({"daily":[{"date":"2023-11-14","cash_in":3150000,"cash_out":420000},
                                            {"date":"2023-11-15","cash_in":2875000,"cash_out":150000}]})"));
    f.scriptObject(
        QStringLiteral("/api/v1/operations/owner-dashboard"),
        Json::parse(R"({"revenue":53400000,"gross_profit":17150000,"expenses":6200000,"merchant_card_fees":184500,
                        "cash_flow":5455000,"average_transaction":68500,"discounts":730000,"taxes":5290000,
                        "voided_transactions":4,
                        "payment_summary":[{"payment_method":"Tunai","transactions":512,"amount":31200000},
                                           {"payment_method":"QRIS","transactions":201,"amount":14900000}],
                        "product_summary":[{"product_id":"P1","name":"Kopi Susu Gula Aren 250 ml","quantity":320,
                                            "average_price":18000,"gross_profit":2240000,"revenue":5760000},
                                           {"product_id":"P2","name":"Roti Tawar Gandum","quantity":145,
                                            "average_price":16500,"gross_profit":690000,"revenue":2392500}],
                        "slow_products":[{"product_id":"P9","name":"Selai Kacang 500 g","quantity":1,
                                          "revenue":42000}]})"));
    // The cash variance comes first, so the overdue receivable is row 1 of the control tab's alert
    // list, which is the row clicked later to open the overdue dialog.
    f.scriptList(QStringLiteral("/api/v1/operations/alerts"),
                 {Json::parse(R"({"event_type":"CASH_VARIANCE","severity":"CRITICAL","cash_name":"Laci Depan",
                                  "variance":-2500,"message":"Selisih kas"})"),
                  Json::parse(R"({"event_type":"RECEIVABLE_OVERDUE","invoice_number":"INV-2023-0107",
                                  "customer_name":"Toko Sinar Jaya","branch_name":"Pusat","due_date":"2023-11-05",
                                  "as_of_date":"2023-11-15","outstanding":1250000,"amount":2000000,
                                  "paid_amount":750000})")});
    f.scriptList(QStringLiteral("/api/v1/operations/closings"),
                 {Json::parse(R"({"id":"C-77","branch_id":"BRANCH-001","document_number":"TB-20231114-001",
                                  "period_type":"DAILY","period_start":"2023-11-14","period_end":"2023-11-14"})")});
    f.scriptList(QStringLiteral("/api/v1/financial/ledger/accounts"),
                 {Json::parse(R"({"id":"ACC-1101","code":"1101","name":"Kas"})"),
                  Json::parse(R"({"id":"ACC-4101","code":"4101","name":"Penjualan"})")});
    // Each balance is debit minus credit: 12,500,000 − 8,250,000 = 4,250,000 for the first
    // account, and 0 − 48,250,000 = −48,250,000 for the second.
    f.scriptList(QStringLiteral("/api/v1/financial/ledger/trial-balance"),
                 {Json::parse(R"({"code":"1101","name":"Kas","account_type":"ASSET","debit":12500000,
                                  "credit":8250000,"balance":4250000})"),
                  Json::parse(R"({"code":"4101","name":"Penjualan","account_type":"REVENUE","debit":0,
                                  "credit":48250000,"balance":-48250000})")});
    // The second fee row uses camelCase keys, a blank acquirer and no sync status, unlike the
    // first, so the shot shows how the tab renders both shapes.
    f.scriptList(QStringLiteral("/api/v1/financial/reconciliation/card-fees"),
                 {Json::parse(R"({"id":"F-1","acquirer":"BCA","sale_id":"SALE-0091","gross_amount":100000,
                                  "fee_amount":1500,"sync_status":"synced"})"),
                  Json::parse(R"({"id":"F-2","acquirer":" ","saleId":"SALE-0092","grossAmount":250000,
                                  "feeAmount":4250})")});
    f.scriptList(QStringLiteral("/api/v1/financial/taxes/rules"),
                 {Json::parse(R"({"name":"PPN","rate_percent":11,"branch_id":null,"product_id":null,
                                  "price_inclusive":false,"active":true})")});
    // The tax is 11 percent of the taxable base, matching the single rule above: 48,250,000 × 0.11
    // = 5,307,500.
    f.scriptList(QStringLiteral("/api/v1/financial/taxes/report"),
                 {Json::parse(R"({"date":"2023-11-01","transactions":713,"taxable_base":48250000,"tax":5307500})")});
}

}  // namespace

// Runs once per language from tabs_data; each run shoots both the online and the offline page.
class OwnerLedgerScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Applies the app theme once so the pictures use the app's own styling.
    void initTestCase() { theme::applyTheme(); }
    // Resets the language to Indonesian after each row, so the English row does not carry over
    // into later tests.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void tabs_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("id") << QStringLiteral("id");
        QTest::newRow("en") << QStringLiteral("en");
    }

    void tabs()
    {
        QFETCH(QString, language);
        AppLocale::instance().setLanguageCode(language);
        // Each pass builds a new fixture, so the offline page starts with none of the scripted
        // data.
        for (const bool offline : {false, true}) {
            FinancialFixture f;
            f.actions.formWindow = &f.window;
            // The offline pass shows the page with the server down, with its offline notes and
            // empty lists instead of figures.
            if (offline)
                f.serverDown();
            else
                scriptServerData(f);
            f.open();
            // Each named tab is taken at a wide width and at a narrow one, so wrapping can be
            // checked.
            for (const int tab : {0, 5, 6, 7, 9}) {
                f.page->setCurrentTab(tab);
                for (const int width : {1366, 640}) {
                    f.window.resize(width, 768);
                    shootWindow(f, QStringLiteral("%1-%2%3")
                                       .arg(QLatin1String(kTabNames[tab]))
                                       .arg(width)
                                       .arg(offline ? QStringLiteral("-offline") : QString()));
                }
                // Restores the wide size so that the next tab switch happens at full width.
                f.window.resize(1366, 768);
            }
            // The whole of the two long tabs, for a look at what lies below the fold.
            for (const int tab : {0, 9}) {
                f.page->setCurrentTab(tab);
                // The tall size lets the whole tab lay out without scrolling.
                f.window.resize(1366, 2200);
                shootWindow(f, QStringLiteral("%1-whole%2")
                                   .arg(QLatin1String(kTabNames[tab]))
                                   .arg(offline ? QStringLiteral("-offline") : QString()));
            }
            // Back to normal height, so the dialogs are shot over a normal-sized window.
            f.window.resize(1366, 768);
            // The dialogs need scripted rows such as the overdue alert, which the offline page
            // does not have.
            if (offline)
                continue;
            f.page->setCurrentTab(9);
            // Settles before clicking, since clickRowButton works out the button's position from
            // the list's current row geometry.
            settleLayouts();
            clickRowButton(rowList(f, "controlAlerts"), 1, QStringLiteral("overdueOpen"));
            QDialog* overdue = shownQuestion(f, QStringLiteral("overdueReceivable"));
            shootWindow(f, QStringLiteral("overdue-dialog"));
            // Declines, since confirming moves the page to another tab.
            answer(overdue, false);

            f.page->setCurrentTab(5);
            f.page->findChild<QPushButton*>(QStringLiteral("ledgerJournal"))->click();
            QDialog* journal = shownForm(f);
            shootWindow(f, QStringLiteral("journal-dialog"));
            // Each dialog is dismissed before the next button is clicked, so only one dialog is
            // open when a picture is taken.
            journal->reject();
            f.page->findChild<QPushButton*>(QStringLiteral("ledgerLockMonth"))->click();
            QDialog* lock = shownQuestion(f, QStringLiteral("lockPeriod"));
            shootWindow(f, QStringLiteral("lock-dialog"));
            // Cancel leaves the period unlocked.
            answer(lock, false);
            f.page->findChild<QPushButton*>(QStringLiteral("ledgerCloseYear"))->click();
            QDialog* year = shownQuestion(f, QStringLiteral("closingYearDialog"));
            shootWindow(f, QStringLiteral("year-dialog"));
            year->reject();
            f.page->setCurrentTab(7);
            f.page->findChild<QPushButton*>(QStringLiteral("taxAddRule"))->click();
            QDialog* tax = shownForm(f);
            shootWindow(f, QStringLiteral("tax-dialog"));
            tax->reject();
        }
    }
};

TESSALY_TEST(OwnerLedgerScreenshotsTest)
#include "owner_ledger_screenshots_test.moc"
