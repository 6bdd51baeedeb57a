/*
 * Renders the receivables and payables ledger tabs, and the payment, bank-account, pending-payment
 * and debit-note forms, into PNG files once per language and at two window widths.
 * scriptLedgerShop seeds the workspace parties and scripts the fake server's lists before the
 * fixture opens the page. Each shot settles layout, then saves the window picture under a name
 * built from the view, the width and the active language. Order matters: every dialog is rejected
 * and the page's in-flight payments drained before the next one opens. The pending record is
 * written to settings only around its own shot, because it changes how the payment form opens.
 */
#include "financial_fixture.h"
#include "record_tab_helpers.h"

#include "core/app_locale.h"
#include "data/database/settings_store.h"
#include "data/sync/payment_retry.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/ledger_list.h"
#include "pages/financial/ledger_tab.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "support/window_picture.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QListView>
#include <QToolButton>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Repeated because handling one layout request can post another for a parent widget; six passes
// bounds the work instead of waiting for the queue to run dry.
void settleLedgerShots()
{
    for (int pass = 0; pass < 6; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// The window as <build>/screenshots/ledger-<name>-<language>.png.
void shootLedger(FinancialFixture& f, const QString& name)
{
    // Settled first so a window just resized or a dialog just opened is pictured at its final
    // geometry.
    settleLedgerShots();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // mkpath also succeeds when the folder already exists, so every shot can call it.
    QDir().mkpath(folder);
    // The language code comes from the AppLocale singleton, so the same name gives separate files
    // for the id and en rows.
    windowPicture(&f.window).save(folder + QStringLiteral("/ledger-") + name + QLatin1Char('-') +
                                  AppLocale::instance().languageCode() + QStringLiteral(".png"));
}

// Builds one invoice row whose status follows from the amounts: paid ≥ amount gives PAID, any
// positive payment PARTIAL, otherwise PENDING. For example (1, "C-1", 12500000, 2500000, ...)
// yields id I-1, number suffix 101 and status PARTIAL.
Json shotInvoice(int i, const char* customer, qint64 amount, qint64 paid, const char* due)
{
    return Json{{"id", "I-" + std::to_string(i)},
                {"invoiceNumber", "INV/2023/11/" + std::to_string(100 + i)},
                {"customerId", customer},
                {"dueDate", due},
                {"status", paid >= amount ? "PAID" : (paid > 0 ? "PARTIAL" : "PENDING")},
                {"amount", amount},
                {"paidAmount", paid},
                {"branchId", "BRANCH-001"}};
}

// Seeds three customers and one supplier, then scripts every list the ledger page reads, so both
// tabs have groups, a cash drawer, a bank account and a ledger account to show.
void scriptLedgerShop(FinancialFixture& f)
{
    f.workspace->update([](WorkspaceData& data) {
        for (const auto& [id, name] : {std::pair{"C-1", "Toko Sinar Jaya"}, std::pair{"C-2", "Warung Bu Sari"},
                                       std::pair{"C-3", "CV Makmur Sentosa"}}) {
            Customer customer;
            customer.id = QString::fromLatin1(id);
            customer.name = QString::fromLatin1(name);
            data.customerList.append(customer);
        }
        Supplier supplier;
        supplier.id = QStringLiteral("S-1");
        supplier.name = QStringLiteral("PT Sumber Pangan");
        // Assigned rather than appended, so the supplier list holds exactly this one supplier.
        data.supplierList = {supplier};
    });
    // Remaining balances work out to 13,750,000 for C-1 (10,000,000 + 3,750,000 + 0), 7,500,000
    // for C-3 and 850,000 for C-2. C-1 mixes partial, pending and paid rows for its open-group
    // shot.
    f.scriptList(
        QStringLiteral("/api/v1/financial/customer-invoices"),
        {shotInvoice(1, "C-1", 12500000, 2500000, "2023-11-10"), shotInvoice(2, "C-1", 3750000, 0, "2023-12-01"),
         shotInvoice(3, "C-1", 1200000, 1200000, "2023-10-01"), shotInvoice(4, "C-2", 850000, 0, "2023-11-20"),
         shotInvoice(5, "C-3", 27500000, 20000000, "2023-11-30")});
    f.scriptList(QStringLiteral("/api/v1/financial/supplier-bills"), {Json{{"id", "B-1"},
                                                                           {"billNumber", "PB-0091"},
                                                                           {"supplierId", "S-1"},
                                                                           {"dueDate", "2023-11-30"},
                                                                           {"amount", 18000000},
                                                                           {"paidAmount", 0},
                                                                           {"branchId", "BRANCH-001"}}});
    // DN-1 is partly settled with 2,000,000 left and DN-2 is fully settled, so the debit-note list
    // shows both states.
    f.scriptList(QStringLiteral("/api/v1/financial/supplier-debit-notes"), {Json{{"id", "DN-1"},
                                                                                 {"document_number", "DN-2023-0007"},
                                                                                 {"supplier_id", "S-1"},
                                                                                 {"supplier_name", "PT Sumber Pangan"},
                                                                                 {"branch_id", "BRANCH-001"},
                                                                                 {"amount", 2400000},
                                                                                 {"settled_amount", 400000},
                                                                                 {"remaining_amount", 2000000}},
                                                                            Json{{"id", "DN-2"},
                                                                                 {"document_number", "DN-2023-0004"},
                                                                                 {"supplier_id", "S-1"},
                                                                                 {"supplier_name", "PT Sumber Pangan"},
                                                                                 {"branch_id", "BRANCH-001"},
                                                                                 {"amount", 500000},
                                                                                 {"settled_amount", 500000},
                                                                                 {"remaining_amount", 0}}});
    // D-1 is the drawer the pending payment record below names.
    f.scriptList(QStringLiteral("/api/v1/financial/cash-drawers"), {Json{{"id", "D-1"},
                                                                         {"name", "Kas Depan"},
                                                                         {"status", "ACTIVE"},
                                                                         {"branchId", "BRANCH-001"},
                                                                         {"currentBalance", 3250000}}});
    f.scriptList(QStringLiteral("/api/v1/financial/bank-accounts"),
                 {Json{{"id", "BA-1"}, {"display_name", "Operasional"}, {"bank_name", "BCA"}, {"last_four", "4321"}}});
    // A single active asset ledger account, which the bank-account form can pick.
    f.scriptList(
        QStringLiteral("/api/v1/financial/ledger/accounts"),
        {Json{{"id", "A-2"}, {"code", "1102"}, {"name", "Bank"}, {"account_type", "ASSET"}, {"active", true}}});
}

// The tab indices 3 and 4 used with setCurrentTab hold the tabs found here by object name.
LedgerTab* ledgerTabForShots(FinancialFixture& f, bool receivable)
{
    return f.page->findChild<LedgerTab*>(receivable ? QStringLiteral("receivablesTab") : QStringLiteral("payablesTab"));
}

}  // namespace

class LedgerScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Applied once, so every shot uses the application's styling.
    void initTestCase() { theme::applyTheme(); }
    // Resets to id after each row, so the English row does not carry over into later tests.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // Each row reruns the whole slot in that language.
    void tabsAndDialogs_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("id") << QStringLiteral("id");
        QTest::newRow("en") << QStringLiteral("en");
    }
    void tabsAndDialogs()
    {
        QFETCH(QString, language);
        // Set before the fixture and page are built, so they start out in this language.
        AppLocale::instance().setLanguageCode(language);
        FinancialFixture f;
        scriptLedgerShop(f);
        // Forms open over the fixture window, so the window picture includes them.
        f.actions.formWindow = &f.window;
        f.open();
        // A wide and a narrow layout at the same height.
        for (const int width : {1366, 640}) {
            f.window.resize(width, 768);
            for (const bool receivable : {true, false}) {
                f.page->setCurrentTab(receivable ? 3 : 4);
                LedgerTab* ledger = ledgerTabForShots(f, receivable);
                const QString name =
                    QString::fromLatin1(receivable ? "receivables-" : "payables-") + QString::number(width);
                shootLedger(f, name);
                const QString party = receivable ? QStringLiteral("C-1") : QStringLiteral("S-1");
                // heading + 2 is the group's first bill; ledger_tab_test's chooseFirstBill relies
                // on the same offset. The group is toggled shut again at the end, so the next pass
                // starts from the closed list.
                const int heading = ledger->model()->headingOf(party);
                ledger->model()->toggle(heading);
                ledger->view()->setFocus();
                ledger->view()->setCurrentIndex(ledger->model()->index(heading + 2));
                shootLedger(f, name + QStringLiteral("-open"));
                ledger->model()->toggle(heading);
            }
        }
        // A pending payment record naming drawer D-1 and the user USR-001. Stored under the
        // invoice's settings key, it makes the next payment form open in its pending state.
        const PaymentRetry pending{QStringLiteral("7d0f3c52-9a4b-4e1f-8c6d-2b5a1e9f0c33"),
                                   1000000,
                                   QStringLiteral("TRF-0912"),
                                   QStringLiteral("USR-001"),
                                   QStringLiteral("TUNAI"),
                                   QStringLiteral("D-1"),
                                   std::nullopt};
        for (const int width : {1366, 640}) {
            f.window.resize(width, 768);
            const QString suffix = QLatin1Char('-') + QString::number(width);
            f.page->setCurrentTab(3);
            LedgerTab* receivables = ledgerTabForShots(f, true);
            const int heading = receivables->model()->headingOf(QStringLiteral("C-1"));
            // Opened only when closed: from the second width on, the group is still open from the
            // previous pass, and toggle would shut it.
            if (!receivables->model()->isOpen(QStringLiteral("C-1")))
                receivables->model()->toggle(heading);
            receivables->view()->setCurrentIndex(receivables->model()->index(heading + 2));
            receivables->findChild<QToolButton*>(QStringLiteral("ledgerPay"))->click();
            QDialog* payment = shownForm(f);
            typeInto(payment, QStringLiteral("ledgerPaymentAmount"), QStringLiteral("2500000"));
            shootLedger(f, QStringLiteral("payment") + suffix);
            // Opens a second formDialog over the payment form. The wait takes the last such child
            // and accepts it only once it is a different dialog and visible.
            payment->findChild<QPushButton*>(QStringLiteral("ledgerPaymentAddAccount"))->click();
            QDialog* account = nullptr;
            EVENTUALLY_VERIFY((account = f.window.findChildren<QDialog*>(QStringLiteral("formDialog")).constLast()) !=
                                  payment &&
                              account->isVisible());
            shootLedger(f, QStringLiteral("bank-account") + suffix);
            // Rejected inner first, then the payment form. The wait lets the page drop the flow,
            // because a Pay click is ignored while the same bill's flow still runs.
            account->reject();
            payment->reject();
            EVENTUALLY_VERIFY(f.page->state().paymentsInFlight.isEmpty());

            // Key prefix ar plus the invoice id I-1 ties the record to the current bill, so the
            // next Pay opens the pending form.
            awaitTask(
                SettingsStore(f.database).saveSetting(QStringLiteral("pending_payment_ar_I-1"), pending.encode()));
            receivables->findChild<QToolButton*>(QStringLiteral("ledgerPay"))->click();
            payment = shownForm(f);
            shootLedger(f, QStringLiteral("payment-pending") + suffix);
            payment->reject();
            EVENTUALLY_VERIFY(f.page->state().paymentsInFlight.isEmpty());
            // An empty value clears the record, so the next width starts without it.
            awaitTask(SettingsStore(f.database).saveSetting(QStringLiteral("pending_payment_ar_I-1"), QString()));

            f.page->setCurrentTab(4);
            ledgerTabForShots(f, false)->findChild<QPushButton*>(QStringLiteral("debitNoteSettle"))->click();
            QDialog* note = shownForm(f);
            typeInto(note, QStringLiteral("debitNoteAmount"), QStringLiteral("1.500.000"));
            // Index 2 is the method that offsets against a bill, which is why a bill is chosen
            // too; ledger_tab_test sends AP_OFFSET with supplierBillId B-1 for the same pair.
            note->findChild<QComboBox*>(QStringLiteral("debitNoteMethod"))->setCurrentIndex(2);
            note->findChild<QComboBox*>(QStringLiteral("debitNoteBill"))->setCurrentIndex(0);
            shootLedger(f, QStringLiteral("debit-note") + suffix);
            note->reject();
            EVENTUALLY_VERIFY(f.page->state().paymentsInFlight.isEmpty());
        }
    }
};

// Registers the class with the suite runner. The moc include is needed because a Q_OBJECT class is
// declared in this .cpp.
TESSALY_TEST(LedgerScreenshotsTest)
#include "ledger_screenshots_test.moc"
