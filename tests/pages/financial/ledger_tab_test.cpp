/*
 * Drives the receivables and payables ledger tabs against the fixture's fake server and settings
 * database: grouping, search and summary labels, keyboard use, bill creation, offline states,
 * exports, payments with their retry records, bank-account creation and debit-note settlement.
 * openLedger seeds parties, scripts the invoice and bill lists, opens the page on a tab and waits
 * for the list. The payment helpers then open a party's group and press Pay on its first bill.
 * Each payment is checked three ways: requests the server saw, the record under a
 * pending_payment_* setting, and the page's paymentsInFlight set.
 */
#include "book_closing_support.h"
#include "financial_fixture.h"
#include "record_tab_helpers.h"

#include "data/database/settings_store.h"
#include "data/sync/payment_retry.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_pieces.h"
#include "pages/financial/ledger_list.h"
#include "pages/financial/ledger_payment_rules.h"
#include "pages/financial/ledger_tab.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/lists/list_search_field.h"

#include <QDialog>
#include <QListView>
#include <QToolButton>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kInvoices = QStringLiteral("/api/v1/financial/customer-invoices");
const QString kBills = QStringLiteral("/api/v1/financial/supplier-bills");
const QString kBankAccounts = QStringLiteral("/api/v1/financial/bank-accounts");
const QString kDebitNotes = QStringLiteral("/api/v1/financial/supplier-debit-notes");
const QString kInvoicePayment = QStringLiteral("/api/v1/financial/customer-invoices/I-1/payment");
const QString kBillPayment = QStringLiteral("/api/v1/financial/supplier-bills/B-1/payment");
// Pending-record keys are pending_payment_, then ar for receivables or ap for payables, then the
// document id; debit notes use dn the same way.
const QString kInvoiceKey = QStringLiteral("pending_payment_ar_I-1");
const QString kBillKey = QStringLiteral("pending_payment_ap_B-1");

// Status is always PENDING whatever is paid. What the tab shows follows from amount minus
// paidAmount, so a row with 50000 of 50000 paid leaves nothing remaining.
Json invoiceRow(const char* id, const char* customer, qint64 amount, qint64 paid, const char* due = "2023-12-01")
{
    return Json{{"id", id},
                {"invoiceNumber", std::string("INV-") + id},
                {"customerId", customer},
                {"dueDate", due},
                {"status", "PENDING"},
                {"amount", amount},
                {"paidAmount", paid},
                {"branchId", "BRANCH-001"}};
}

Json billRow(const char* id, const char* supplier, qint64 amount, qint64 paid)
{
    return Json{{"id", id},
                {"billNumber", std::string("BILL-") + id},
                {"supplierId", supplier},
                {"dueDate", "2023-12-01"},
                {"amount", amount},
                {"paidAmount", paid},
                {"branchId", "BRANCH-001"}};
}

// currentBalance is what cash payments on payables are checked against.
Json drawerRow(const char* id, qint64 balance)
{
    return Json{{"id", id},
                {"name", std::string("Kas ") + id},
                {"status", "ACTIVE"},
                {"branchId", "BRANCH-001"},
                {"currentBalance", balance}};
}

// A missing key reads as an empty string, so a cleared record and one never written both compare
// equal to QString().
QString storedSetting(FinancialFixture& f, const QString& key)
{
    return awaitTask(SettingsStore(f.database).setting(key)).value_or(QString());
}

void storeSetting(FinancialFixture& f, const QString& key, const QString& value)
{
    awaitTask(SettingsStore(f.database).saveSetting(key, value));
}

// Two customers and one supplier; their names are what group headings show and what the tests
// compare.
void withParties(FinancialFixture& f)
{
    f.workspace->update([](WorkspaceData& data) {
        Customer maju;
        maju.id = QStringLiteral("C-1");
        maju.name = QStringLiteral("Toko Maju");
        Customer sari;
        sari.id = QStringLiteral("C-2");
        sari.name = QStringLiteral("Warung Sari");
        Supplier sumber;
        sumber.id = QStringLiteral("S-1");
        sumber.name = QStringLiteral("PT Sumber");
        data.customerList = {maju, sari};
        data.supplierList = {sumber};
    });
}

// The page on the tab (3 or 4) with these invoices and bills, forms shown over the window.
LedgerTab* openLedger(FinancialFixture& f, int tab, const QList<Json>& invoices, const QList<Json>& bills = {})
{
    // Lists are scripted before open() so the page's first load already sees them.
    withParties(f);
    f.scriptList(kInvoices, invoices);
    f.scriptList(kBills, bills);
    f.actions.formWindow = &f.window;
    f.open();
    f.page->setCurrentTab(tab);
    auto* ledger =
        f.page->findChild<LedgerTab*>(tab == 3 ? QStringLiteral("receivablesTab") : QStringLiteral("payablesTab"));
    // Runs inside a void lambda, since Qt Test style check macros return on failure and this
    // function returns a pointer. With no invoices the condition holds at once and nothing is
    // awaited.
    [&] { EVENTUALLY_VERIFY(ledger->model()->rowCount() > 0 || invoices.isEmpty()); }();
    return ledger;
}

// Opens the party's group and makes its first bill the list's current entry.
void chooseFirstBill(LedgerTab* ledger, const QString& party)
{
    LedgerListModel* model = ledger->model();
    const int heading = model->headingOf(party);
    // Guarded because toggle flips the group, and calling it on an open group would close it.
    if (!model->isOpen(party))
        model->toggle(heading);
    ledger->view()->setCurrentIndex(model->index(heading + 2));
}

void payFirstBill(LedgerTab* ledger, const QString& party)
{
    chooseFirstBill(ledger, party);
    // Pay acts on whichever entry is current, which chooseFirstBill has just set.
    ledger->findChild<QToolButton*>(QStringLiteral("ledgerPay"))->click();
}

// The form opened last of those shown (a form may open over another).
QDialog* newestForm(FinancialFixture& f)
{
    QDialog* newest = nullptr;
    // Forms that are hidden, such as rejected ones, are skipped. Among the visible ones, the later
    // one in child order wins.
    for (QDialog* dialog : f.window.findChildren<QDialog*>(QStringLiteral("formDialog"))) {
        if (dialog->isVisible())
            newest = dialog;
    }
    return newest;
}

QString latestNotice(FinancialFixture& f)
{
    // An empty string when there is no notice, so startsWith checks fail instead of reading past
    // an empty list.
    return f.actions.notices.isEmpty() ? QString() : f.actions.notices.constLast();
}

}  // namespace

class LedgerTabTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Totals: billed 100,000 + 900,000 + 50,000 = 1,050,000 and remaining 1,000,000. The closed
    // list has two groups, with C-2 first because its 900,000 outweighs C-1's 100,000.
    void groupsShowLargestBalanceFirstAndASearchKeepsTheSummary()
    {
        FinancialFixture f;
        LedgerTab* ledger = openLedger(f, 3,
                                       {invoiceRow("I-1", "C-1", 100000, 0, "2023-11-14"),
                                        invoiceRow("I-2", "C-2", 900000, 0), invoiceRow("I-3", "C-1", 50000, 50000)});
        QCOMPARE(ledger->model()->rowCount(), 2);
        QCOMPARE(ledger->model()->groupOf(0).name, QStringLiteral("Warung Sari"));
        QCOMPARE(ledger->findChild<QLabel*>(QStringLiteral("ledgerTotalBilled"))->text(),
                 QStringLiteral("Rp1.050.000"));
        QCOMPARE(ledger->findChild<QLabel*>(QStringLiteral("ledgerTotalRemaining"))->text(),
                 QStringLiteral("Rp1.000.000"));
        QCOMPARE(ledger->findChild<QLabel*>(QStringLiteral("ledgerPartyCount"))->text(), QStringLiteral("2"));
        QCOMPARE(f.window.focusWidget(), ledger->searchField());

        // A search matching nothing swaps the list for the empty message, but the party count
        // still covers all parties. The text is kept in page state under the tab's search key.
        QTest::keyClicks(ledger->searchField(), QStringLiteral("zzz"));
        auto* empty = ledger->findChild<FinanceEmpty*>();
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->message(), QStringLiteral("Tagihan tidak ditemukan."));
        QVERIFY(!ledger->view()->isVisible());
        QCOMPARE(ledger->findChild<QLabel*>(QStringLiteral("ledgerPartyCount"))->text(), QStringLiteral("2"));
        QCOMPARE(f.page->state().ledgerSearch.value(QStringLiteral("receivables-by-customer")), QStringLiteral("zzz"));

        ledger->searchField()->clear();
        // Spaces are trimmed and case is ignored, so the text matches INV-I-3. The C-1 heading
        // still counts both bills, and I-1, due 2023-11-14, is overdue against the fixture's day,
        // which the bill test shows as 2023-11-15.
        QTest::keyClicks(ledger->searchField(), QStringLiteral(" inv-I-3 "));
        QCOMPARE(ledger->model()->rowCount(), 1);
        QCOMPARE(ledger->model()->groupOf(0).partyId, QStringLiteral("C-1"));
        QCOMPARE(ledger->model()->data(ledger->model()->index(0), Qt::DisplayRole).toString(),
                 QStringLiteral("Toko Maju · 2 tagihan · Sisa Rp100.000 · 1 terlambat"));
    }

    void enterOpensAGroupAndTabReachesThePaymentButton()
    {
        FinancialFixture f;
        LedgerTab* ledger = openLedger(f, 3, {invoiceRow("I-1", "C-1", 100000, 0), invoiceRow("I-3", "C-1", 5, 5)});
        QListView* view = ledger->view();
        view->setFocus();
        view->setCurrentIndex(ledger->model()->index(0));
        // Return opens the group: the heading, one row before the bills, then I-1 at index 2 and
        // the settled I-3 at index 3.
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(ledger->model()->rowCount(), 4);
        // The settled bill has no payment button; the open one has, and Tab from the list reaches it.
        view->setCurrentIndex(ledger->model()->index(3));
        QVERIFY(!ledger->findChild<QToolButton*>(QStringLiteral("ledgerPay"))->isVisible());
        QVERIFY(ledger->model()
                    ->data(ledger->model()->index(3), Qt::DisplayRole)
                    .toString()
                    .contains(QStringLiteral("Sisa Rp0")));
        view->setCurrentIndex(ledger->model()->index(2));
        auto* pay = ledger->findChild<QToolButton*>(QStringLiteral("ledgerPay"));
        QVERIFY(pay->isVisible());
        // Tab from the list must land on the Pay button, so the button follows the list in focus
        // order.
        QTest::keyClick(view, Qt::Key_Tab);
        QCOMPARE(f.window.focusWidget(), pay);
        QCOMPARE(pay->toolTip(), QStringLiteral("Catat pembayaran"));
        view->setFocus();
        view->setCurrentIndex(ledger->model()->index(0));
        // Keypad Enter closes the group again just as Return opened it, leaving only the heading.
        QTest::keyClick(view, Qt::Key_Enter);
        QCOMPARE(ledger->model()->rowCount(), 1);
    }

    void aNewBillReadsTypedRupiahAndNeedsANumberAndAnAmount()
    {
        FinancialFixture f;
        LedgerTab* ledger = openLedger(f, 4, {}, {billRow("B-1", "S-1", 1000, 0)});
        // The first create gets 409 and the second 201, so one test sees both the failure and the
        // success path.
        f.server.script("POST", kBills, {FakeAnswer::reply(409, "duplicate"), FakeAnswer::json(201, "{}")});
        ledger->findChild<QPushButton*>(QStringLiteral("ledgerNewBill"))->click();
        QDialog* form = shownForm(f);
        // The due date is today plus 30 days: 2023-11-15 becomes 2023-12-15.
        QCOMPARE(form->findChild<QLabel*>(QStringLiteral("ledgerBillDue"))->text(),
                 QStringLiteral("Jatuh tempo 2023-12-15"));
        typeInto(form, QStringLiteral("ledgerBillNumber"), QStringLiteral("   "));
        typeInto(form, QStringLiteral("ledgerBillAmount"), QStringLiteral("0"));
        // Both faults are reported at once, joined by a newline; a number of only spaces counts as
        // empty.
        pressSave(form);
        EVENTUALLY_COMPARE(formMessage(form),
                           QStringLiteral("Nomor tagihan wajib diisi\nMasukkan jumlah rupiah lebih dari 0"));
        typeInto(form, QStringLiteral("ledgerBillNumber"), QStringLiteral(" B-9 "));
        // Dots are read as thousands separators, so this becomes 1500000 in the body below. Number
        // and description go out trimmed.
        typeInto(form, QStringLiteral("ledgerBillAmount"), QStringLiteral("1.500.000"));
        typeInto(form, QStringLiteral("ledgerBillDescription"), QStringLiteral(" Retur "));
        f.server.clearRequests();
        pressSave(form);
        EVENTUALLY_COMPARE(f.actions.notices.size(), 1);
        QVERIFY(latestNotice(f).startsWith(QStringLiteral("Tagihan belum tersimpan: ")));
        const QList<FakeRequest> sent = postsTo(f, kBills);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(QString::fromUtf8(sent.first().body),
                 QStringLiteral(R"({"branchId":"BRANCH-001","supplierId":"S-1","billNumber":"B-9",)"
                                R"("billDate":"2023-11-15","dueDate":"2023-12-15","amount":1500000,)"
                                R"("paidAmount":0,"status":"PENDING","description":"Retur"})"));
        // A failed create does not reload the page.
        QCOMPARE(f.server.requestsTo(kInvoices).size(), 0);

        ledger->findChild<QPushButton*>(QStringLiteral("ledgerNewBill"))->click();
        form = shownForm(f);
        typeInto(form, QStringLiteral("ledgerBillAmount"), QStringLiteral("2500"));
        pressSave(form);
        // The 201 reloads the page, seen as one invoice-list request since clearRequests.
        EVENTUALLY_COMPARE(f.server.requestsTo(kInvoices).size(), 1);
        QVERIFY(postsTo(f, kBills).last().bodyJson()["amount"] == Json(2500));
    }

    // linked decides which reason is appended: a linked device that cannot reach the server, or a
    // device with no central server at all.
    void offlineTheBillsSayTheyNeedTheServerBeforeAnythingIsTyped_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QString>("why");
        QTest::newRow("server not reached")
            << true << " memerlukan koneksi ke server pusat; yang tampil adalah data lokal.";
        QTest::newRow("no central server")
            << false << " memerlukan server pusat; perangkat ini belum terhubung ke server pusat.";
    }
    void offlineTheBillsSayTheyNeedTheServerBeforeAnythingIsTyped()
    {
        QFETCH(bool, linked);
        QFETCH(QString, why);
        FinancialFixture f;
        // The server is down before the page opens, so the first load already fails.
        f.serverDown();
        f.workspace->update([linked](WorkspaceData& data) { data.deviceRecord.linked = linked; });
        LedgerTab* ledger = openLedger(f, 4, {});
        QCOMPARE(ledger->findChild<QLabel*>(QStringLiteral("ledgerTotalRemaining"))->text(),
                 QStringLiteral("Perlu server pusat"));
        QCOMPARE(ledger->findChild<FinanceEmpty*>()->message(), QStringLiteral("Utang Pemasok") + why);
        auto* newBill = ledger->findChild<QPushButton*>(QStringLiteral("ledgerNewBill"));
        QVERIFY(!newBill->isEnabled());
        QCOMPARE(newBill->toolTip(), QStringLiteral("Tagihan baru") + why);

        // Export is refused with the same reason as a notice and never opens its dialog.
        ledger->findChild<QPushButton*>(QStringLiteral("ledgerExport"))->click();
        EVENTUALLY_COMPARE(f.actions.notices, QStringList{QStringLiteral("Ekspor laporan") + why});
        QVERIFY(!visibleDialog(f, QStringLiteral("reportExportDialog")));
    }

    void exportsReachTheReportExport()
    {
        FinancialFixture f;
        LedgerTab* ledger = openLedger(f, 3, {invoiceRow("I-1", "C-1", 100000, 0)});
        ledger->findChild<QPushButton*>(QStringLiteral("ledgerExport"))->click();
        QDialog* choice = nullptr;
        EVENTUALLY_VERIFY((choice = visibleDialog(f, QStringLiteral("reportExportDialog"))));
        choice->reject();
        EVENTUALLY_VERIFY(!visibleDialog(f, QStringLiteral("reportExportDialog")));
        // toggle(0) opens the only group. Index 1, the row right after the heading, is where the
        // party-detail button shows.
        ledger->model()->toggle(0);
        ledger->view()->setCurrentIndex(ledger->model()->index(1));
        auto* detail = ledger->findChild<QPushButton*>(QStringLiteral("ledgerPartyDetail"));
        QVERIFY(detail->isVisible());
        detail->click();
        QDialog* format = nullptr;
        EVENTUALLY_VERIFY((format = f.window.findChild<QDialog*>(QStringLiteral("ledgerFormat"))));
        format->findChild<QPushButton*>(QStringLiteral("ledgerFormatExcel"))->click();
        // The party's ledger is asked of the server; this one has no report, so the export says it failed.
        EVENTUALLY_COMPARE(f.actions.notices.size(), 1);
        // The party ledger is requested from a receivables report path, which has no scripted
        // answer here.
        QVERIFY(std::any_of(f.server.requests().begin(), f.server.requests().end(), [](const FakeRequest& request) {
            return request.path().contains(QLatin1String("/reports/receivables"));
        }));
    }
};

class LedgerPaymentTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aTransferGoesOutInOrderAfterItsRecordWasStored()
    {
        FinancialFixture f;
        f.scriptList(
            kBankAccounts,
            {Json{{"id", "BA-1"}, {"display_name", "Operasional"}, {"bank_name", "BCA"}, {"last_four", "1234"}}});
        // Remaining is 100,000 − 40,000 = 60,000. The only scripted bank account is preselected.
        LedgerTab* ledger = openLedger(f, 3, {invoiceRow("I-1", "C-1", 100000, 40000)});
        f.server.script("POST", kInvoicePayment, FakeAnswer::json(200, "{}"));
        payFirstBill(ledger, QStringLiteral("C-1"));
        QDialog* form = shownForm(f);
        QCOMPARE(form->findChild<QLabel*>(QStringLiteral("ledgerPaymentRemaining"))->text(),
                 QStringLiteral("Sisa tagihan Rp60.000"));
        QCOMPARE(form->findChild<QComboBox*>(QStringLiteral("ledgerPaymentAccount"))->currentText(),
                 QStringLiteral("Operasional · BCA •••• 1234"));
        // A second tap on the same bill while its flow runs does nothing.
        payFirstBill(ledger, QStringLiteral("C-1"));
        QCOMPARE(f.window.findChildren<QDialog*>(QStringLiteral("formDialog")).size(), 1);

        typeInto(form, QStringLiteral("ledgerPaymentAmount"), QStringLiteral("1.500"));
        pressSave(form);
        EVENTUALLY_COMPARE(formMessage(form), QStringLiteral("Masukkan jumlah rupiah lebih dari 0"));
        // 60001 is one over the remaining 60,000 and is refused; 60000 exactly is accepted.
        typeInto(form, QStringLiteral("ledgerPaymentAmount"), QStringLiteral("60001"));
        pressSave(form);
        EVENTUALLY_COMPARE(formMessage(form), QStringLiteral("Jumlah melebihi sisa tagihan"));
        typeInto(form, QStringLiteral("ledgerPaymentAmount"), QStringLiteral("60000"));
        // Surrounding spaces are trimmed and & is percent-encoded, giving reference=A%26B in the
        // query.
        typeInto(form, QStringLiteral("ledgerPaymentReference"), QStringLiteral(" A&B "));
        pressSave(form);
        EVENTUALLY_COMPARE(latestNotice(f), QStringLiteral("Pembayaran tercatat."));
        const FakeRequest sent = f.server.requestsTo(kInvoicePayment).constFirst();
        QVERIFY(sent.body.isEmpty());
        // The payment goes in the query string with an empty body, and requestId comes last, so
        // everything after it is the id.
        const QString requestId = sent.target.section(QStringLiteral("requestId="), 1);
        QVERIFY(!requestId.isEmpty());
        QCOMPARE(sent.target, kInvoicePayment +
                                  QStringLiteral("?paymentAmount=60000&paymentMethod=TRANSFER&"
                                                 "bankAccountId=BA-1&reference=A%26B&requestId=") +
                                  requestId);
        // After a 200 the stored record is cleared and the in-flight entry dropped, so the next
        // payment starts fresh.
        QCOMPARE(storedSetting(f, kInvoiceKey), QString());
        QVERIFY(!f.page->state().paymentsInFlight.contains(kInvoiceKey));
    }

    void aRefusalKeepsOrClearsTheRecordByItsStatus_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("kept");
        // 409 and 503 keep the record for a later retry; 422 and 400 clear it.
        QTest::newRow("409") << 409 << true;
        QTest::newRow("503") << 503 << true;
        QTest::newRow("422") << 422 << false;
        QTest::newRow("400") << 400 << false;
    }
    void aRefusalKeepsOrClearsTheRecordByItsStatus()
    {
        QFETCH(int, status);
        QFETCH(bool, kept);
        FinancialFixture f;
        f.scriptList(kDrawersPath(), {drawerRow("D-1", 500000)});
        LedgerTab* ledger = openLedger(f, 3, {invoiceRow("I-1", "C-1", 100000, 0)});
        f.server.script("POST", kInvoicePayment, FakeAnswer::reply(status, "no"));
        payFirstBill(ledger, QStringLiteral("C-1"));
        QDialog* form = shownForm(f);
        // Method index 1 sends TUNAI, and it needs a drawer; index 0 picks D-1.
        form->findChild<QComboBox*>(QStringLiteral("ledgerPaymentMethod"))->setCurrentIndex(1);
        form->findChild<QComboBox*>(QStringLiteral("ledgerPaymentDrawer"))->setCurrentIndex(0);
        typeInto(form, QStringLiteral("ledgerPaymentAmount"), QStringLiteral("2500"));
        pressSave(form);
        EVENTUALLY_VERIFY(latestNotice(f).startsWith(QStringLiteral("Pembayaran belum dipastikan: ")));
        const QString target = f.server.requestsTo(kInvoicePayment).constFirst().target;
        QVERIFY(target.contains(QStringLiteral("paymentMethod=TUNAI&drawerId=D-1&reference=&requestId=")));
        const std::optional<PaymentRetry> record = PaymentRetry::decode(storedSetting(f, kInvoiceKey));
        QCOMPARE(record.has_value(), kept);
        if (record) {
            // A kept record carries the same requestId that was sent, so a retry reuses the id.
            QVERIFY(target.endsWith(QStringLiteral("requestId=") + record->id));
            QCOMPARE(record->drawerId, std::optional<QString>(QStringLiteral("D-1")));
        }
    }

    void afterATimeOutTheNextOpeningAsksTheServerFirst()
    {
        FinancialFixture f;
        f.scriptList(kBankAccounts,
                     {Json{{"id", "BA-1"}, {"display_name", "Ops"}, {"bank_name", "BRI"}, {"last_four", "9"}}});
        LedgerTab* ledger = openLedger(f, 3, {invoiceRow("I-1", "C-1", 100000, 0)});
        // The payment request never answers, so the record stays written while the flow waits.
        f.server.script("POST", kInvoicePayment, FakeAnswer::stall());
        payFirstBill(ledger, QStringLiteral("C-1"));
        QDialog* form = shownForm(f);
        typeInto(form, QStringLiteral("ledgerPaymentAmount"), QStringLiteral("7000"));
        pressSave(form);
        EVENTUALLY_COMPARE(f.server.requestsTo(kInvoicePayment).size(), 1);
        const std::optional<PaymentRetry> record = PaymentRetry::decode(storedSetting(f, kInvoiceKey));
        QVERIFY(record);
        // The fake clock is advanced past the wait, so nothing sleeps. The notice appears and the
        // record is left byte-for-byte as stored.
        f.clock.advance(std::chrono::seconds(16));
        EVENTUALLY_VERIFY(latestNotice(f).startsWith(QStringLiteral("Pembayaran belum dipastikan: ")));
        QCOMPARE(storedSetting(f, kInvoiceKey), record->encode());

        const QString check = QStringLiteral("/api/v1/financial/customer-invoices/I-1/payment-requests/") + record->id;
        f.scriptObject(check, Json{{"recorded", true}});
        const qsizetype formsBefore = f.window.findChildren<QDialog*>(QStringLiteral("formDialog")).size();
        // With a record present, the next Pay first asks the server about that request id. A
        // recorded answer clears the record and opens no form.
        payFirstBill(ledger, QStringLiteral("C-1"));
        EVENTUALLY_COMPARE(latestNotice(f), QStringLiteral("Pembayaran sebelumnya sudah tercatat di server."));
        QCOMPARE(storedSetting(f, kInvoiceKey), QString());
        QCOMPARE(f.server.requestsTo(check).size(), 2);
        QCOMPARE(f.window.findChildren<QDialog*>(QStringLiteral("formDialog")).size(), formsBefore);
        QVERIFY(!visibleForm(f));
    }

    void aRecordOfAnotherUserIsRefusedAndNothingIsSent()
    {
        FinancialFixture f;
        // A retry record from user USR-777 for method BANK with no drawer.
        const PaymentRetry other{QStringLiteral("REQ-9"),
                                 3000,
                                 QStringLiteral("TRF-1"),
                                 QStringLiteral("USR-777"),
                                 QStringLiteral("BANK"),
                                 std::nullopt,
                                 std::nullopt};
        storeSetting(f, kInvoiceKey, other.encode());
        LedgerTab* ledger = openLedger(f, 3, {invoiceRow("I-1", "C-1", 100000, 0)});
        payFirstBill(ledger, QStringLiteral("C-1"));
        QDialog* form = shownForm(f);
        QCOMPARE(form->findChild<QLabel*>(QStringLiteral("ledgerPaymentMethodText"))->text(),
                 QStringLiteral("Metode pembayaran · Transfer bank"));
        // The form opens locked to the record: the method is shown as text, the amount cannot be
        // edited and the method section is absent.
        QVERIFY(
            !form->findChild<QWidget*>(QStringLiteral("ledgerPaymentAmount"))->findChild<QLineEdit*>()->isEnabled());
        QVERIFY(!form->findChild<QWidget*>(QStringLiteral("ledgerPaymentMethodSection")));
        // Saving is refused before anything is sent, and the other user's record is left
        // untouched.
        pressSave(form);
        EVENTUALLY_COMPARE(latestNotice(f), QStringLiteral("Selesaikan permintaan pembayaran sebelumnya dengan jumlah "
                                                           "dan referensi yang sama terlebih dahulu."));
        QCOMPARE(f.server.requestsTo(kInvoicePayment).size(), 0);
        QCOMPARE(storedSetting(f, kInvoiceKey), other.encode());
    }

    void aCashPayableNeedsTheDrawersBalance()
    {
        FinancialFixture f;
        // D-1 holds 4999 and D-2 5000 against a 5000 payment, so only D-2 is enough; a balance
        // equal to the amount passes.
        f.scriptList(kDrawersPath(), {drawerRow("D-1", 4999), drawerRow("D-2", 5000)});
        LedgerTab* ledger = openLedger(f, 4, {}, {billRow("B-1", "S-1", 10000, 0)});
        f.server.script("POST", kBillPayment, FakeAnswer::json(200, "{}"));
        payFirstBill(ledger, QStringLiteral("S-1"));
        QDialog* form = shownForm(f);
        form->findChild<QComboBox*>(QStringLiteral("ledgerPaymentMethod"))->setCurrentIndex(1);
        typeInto(form, QStringLiteral("ledgerPaymentAmount"), QStringLiteral("5000"));
        pressSave(form);
        EVENTUALLY_COMPARE(formMessage(form), QStringLiteral("Pilih kas yang terbuka"));
        auto* drawer = form->findChild<QComboBox*>(QStringLiteral("ledgerPaymentDrawer"));
        drawer->setCurrentIndex(0);
        pressSave(form);
        EVENTUALLY_COMPARE(formMessage(form), QStringLiteral("Saldo kas tidak cukup"));
        // Switching the method clears the drawer.
        form->findChild<QComboBox*>(QStringLiteral("ledgerPaymentMethod"))->setCurrentIndex(0);
        form->findChild<QComboBox*>(QStringLiteral("ledgerPaymentMethod"))->setCurrentIndex(1);
        QCOMPARE(drawer->currentIndex(), -1);
        drawer->setCurrentIndex(1);
        pressSave(form);
        EVENTUALLY_COMPARE(latestNotice(f), QStringLiteral("Pembayaran tercatat."));
        QVERIFY(f.server.requestsTo(kBillPayment).constFirst().target.contains(QStringLiteral("drawerId=D-2")));
    }

    void aFailingSettingsStoreOrAnUnreadableRecordSendsNothing()
    {
        FinancialFixture f;
        LedgerTab* ledger = openLedger(f, 3, {invoiceRow("I-1", "C-1", 100000, 0), invoiceRow("I-2", "C-1", 5000, 0)});
        // I-2's key holds an unreadable record; heading + 3 selects I-2, the second bill after
        // I-1.
        storeSetting(f, QStringLiteral("pending_payment_ar_I-2"), QStringLiteral("{broken"));
        chooseFirstBill(ledger, QStringLiteral("C-1"));
        ledger->view()->setCurrentIndex(ledger->model()->index(ledger->model()->headingOf(QStringLiteral("C-1")) + 3));
        ledger->findChild<QToolButton*>(QStringLiteral("ledgerPay"))->click();
        EVENTUALLY_COMPARE(latestNotice(f), QStringLiteral("Catatan pembayaran tertunda tidak valid. Periksa data "
                                                           "perangkat sebelum mencatat pembayaran baru."));
        // An invalid record is reported and kept as stored, never overwritten.
        QCOMPARE(storedSetting(f, QStringLiteral("pending_payment_ar_I-2")), QStringLiteral("{broken"));

        // The trigger aborts any insert of a non-empty pending_payment_* value. Empty writes, used
        // to clear records, still pass.
        f.execute(
            QStringLiteral("CREATE TRIGGER refuse_payment_records BEFORE INSERT ON settings "
                           "WHEN NEW.key GLOB 'pending_payment_*' AND NEW.value <> '' "
                           "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END"));
        payFirstBill(ledger, QStringLiteral("C-1"));
        QDialog* form = shownForm(f);
        form->findChild<QComboBox*>(QStringLiteral("ledgerPaymentMethod"))->setCurrentIndex(1);
        pressSave(form);
        // Cash with no amount and no drawer lists both faults.
        EVENTUALLY_COMPARE(formMessage(form),
                           QStringLiteral("Masukkan jumlah rupiah lebih dari 0\nPilih kas yang terbuka"));
        form->findChild<QComboBox*>(QStringLiteral("ledgerPaymentMethod"))->setCurrentIndex(0);
        typeInto(form, QStringLiteral("ledgerPaymentAmount"), QStringLiteral("100"));
        pressSave(form);
        // No bank-account list is scripted in this test, so transfer has no account until one is
        // added by hand below.
        EVENTUALLY_COMPARE(formMessage(form), QStringLiteral("Pilih rekening usaha"));
        QCOMPARE(form->findChild<QLabel*>(QStringLiteral("ledgerPaymentAccountHelp"))->text(),
                 QStringLiteral("Rekening belum dapat dimuat dari server."));
        form->findChild<QComboBox*>(QStringLiteral("ledgerPaymentAccount"))->addItem(QStringLiteral("x"), "BA-1");
        form->findChild<QComboBox*>(QStringLiteral("ledgerPaymentAccount"))->setCurrentIndex(0);
        pressSave(form);
        // The record cannot be stored, so no request goes out and the in-flight entry is removed
        // again.
        EVENTUALLY_COMPARE(latestNotice(f), QStringLiteral("Pembayaran belum dikirim: catatan pembayaran tidak dapat "
                                                           "disimpan di perangkat."));
        QCOMPARE(f.server.requestsTo(kInvoicePayment).size(), 0);
        QVERIFY(!f.page->state().paymentsInFlight.contains(kInvoiceKey));

        // With the table renamed even reading the record fails, so Pay reports it without opening
        // a form.
        f.execute(QStringLiteral("ALTER TABLE settings RENAME TO settings_elsewhere"));
        payFirstBill(ledger, QStringLiteral("C-1"));
        EVENTUALLY_COMPARE(latestNotice(f), QStringLiteral("Pembayaran belum dikirim: catatan pembayaran tidak dapat "
                                                           "disimpan di perangkat."));
        QVERIFY(!visibleForm(f));
    }

private:
    static QString kDrawersPath() { return QStringLiteral("/api/v1/financial/cash-drawers"); }
};

class LedgerBankAccountAndDebitNoteTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aBankAccountNeedsItsFieldsAndAnAssetAccount()
    {
        FinancialFixture f;
        // A-1 and A-2 are active assets, yet adding a bank account is still refused; the only Bank
        // entry, A-3, is inactive.
        f.scriptList(
            QStringLiteral("/api/v1/financial/ledger/accounts"),
            {Json{{"id", "A-1"}, {"code", "1101"}, {"name", "Kas"}, {"account_type", "ASSET"}, {"active", true}},
             Json{{"id", "A-2"},
                  {"code", "1201"},
                  {"name", "Piutang Usaha"},
                  {"account_type", "ASSET"},
                  {"active", true}},
             Json{{"id", "A-3"}, {"code", "1102"}, {"name", "Bank"}, {"account_type", "ASSET"}, {"active", false}}});
        f.scriptList(kBankAccounts, {});
        LedgerTab* ledger = openLedger(f, 3, {invoiceRow("I-1", "C-1", 100000, 0)});
        payFirstBill(ledger, QStringLiteral("C-1"));
        QDialog* payment = shownForm(f);
        QCOMPARE(payment->findChild<QLabel*>(QStringLiteral("ledgerPaymentAccountHelp"))->text(),
                 QStringLiteral("Tambahkan rekening usaha terlebih dahulu."));
        payment->findChild<QPushButton*>(QStringLiteral("ledgerPaymentAddAccount"))->click();
        EVENTUALLY_COMPARE(latestNotice(f),
                           QStringLiteral("Siapkan akun aset bank yang aktif di Buku Besar terlebih dahulu."));
        payment->reject();
        EVENTUALLY_VERIFY(f.page->state().paymentsInFlight.isEmpty());

        f.scriptList(
            QStringLiteral("/api/v1/financial/ledger/accounts"),
            {Json{{"id", "A-3"}, {"code", "1102"}, {"name", "Bank"}, {"account_type", "ASSET"}, {"active", true}}});
        f.scriptList(kBankAccounts,
                     {Json{{"id", "BA-7"}, {"display_name", "Baru"}, {"bank_name", "BNI"}, {"last_four", "0001"}}});
        f.server.script("POST", kBankAccounts, FakeAnswer::json(201, "{}"));
        // Reload the page so it picks up A-3, now active, and the POST answer.
        awaitTask(f.page->load());
        // Empty while the form opens, so it starts with no account. The list is scripted again
        // before saving, so the reload after the save finds BA-7.
        f.scriptList(kBankAccounts, {});
        payFirstBill(ledger, QStringLiteral("C-1"));
        payment = shownForm(f);
        f.scriptList(kBankAccounts,
                     {Json{{"id", "BA-7"}, {"display_name", "Baru"}, {"bank_name", "BNI"}, {"last_four", "0001"}}});
        payment->findChild<QPushButton*>(QStringLiteral("ledgerPaymentAddAccount"))->click();
        QDialog* account = nullptr;
        EVENTUALLY_VERIFY((account = newestForm(f)) != payment);
        typeInto(account, QStringLiteral("bankAccountBank"), QStringLiteral("   "));
        typeInto(account, QStringLiteral("bankAccountNumber"), QStringLiteral("123"));
        pressSave(account);
        // A bank name of only spaces counts as empty, and each field's fault gets its own line.
        EVENTUALLY_VERIFY(formMessage(account).startsWith(QStringLiteral("Nama bank: Wajib diisi\n")));
        QVERIFY(formMessage(account).contains(QStringLiteral("Masukkan nomor rekening dalam angka")));
        typeInto(account, QStringLiteral("bankAccountBank"), QStringLiteral(" BNI "));
        typeInto(account, QStringLiteral("bankAccountHolder"), QStringLiteral("Toko Maju"));
        typeInto(account, QStringLiteral("bankAccountDisplay"), QStringLiteral("Baru"));
        typeInto(account, QStringLiteral("bankAccountNumber"), QStringLiteral("0012"));
        account->findChild<QComboBox*>(QStringLiteral("bankAccountLedger"))->setCurrentIndex(0);
        pressSave(account);
        // The combo shows BA-7 from the reloaded list, not the typed number. The body below
        // carries the trimmed bank name and A-3, the only ledger choice.
        EVENTUALLY_COMPARE(payment->findChild<QComboBox*>(QStringLiteral("ledgerPaymentAccount"))->currentText(),
                           QStringLiteral("Baru · BNI •••• 0001"));
        QVERIFY(f.actions.notices.contains(QStringLiteral("Rekening usaha tersimpan.")));
        QCOMPARE(QString::fromUtf8(postsTo(f, kBankAccounts).last().body),
                 QStringLiteral(R"({"bankName":"BNI","holderName":"Toko Maju","displayName":"Baru",)"
                                R"("accountNumber":"0012","ledgerAccountId":"A-3"})"));
    }

    void aDebitNoteSettlementIsCheckedKeptAndSentAgainUnderItsId()
    {
        FinancialFixture f;
        // 2,000,000 in total with 1,500,000 remaining is the cap checked below.
        f.scriptList(kDebitNotes, {Json{{"id", "DN-1"},
                                        {"document_number", "DN-001"},
                                        {"supplier_id", "S-1"},
                                        {"supplier_name", "PT Sumber"},
                                        {"branch_id", "BRANCH-001"},
                                        {"amount", 2000000},
                                        {"settled_amount", 0},
                                        {"remaining_amount", 1500000}}});
        const QString settlements = QStringLiteral("/api/v1/financial/supplier-debit-notes/DN-1/settlements");
        // Answers in order: 503 keeps the settlement, 422 ends it, and 201 is never reached.
        f.server.script("POST", settlements,
                        {FakeAnswer::reply(503), FakeAnswer::reply(422, "bad"), FakeAnswer::json(201, "{}")});
        LedgerTab* ledger = openLedger(f, 4, {}, {billRow("B-1", "S-1", 1000000, 0)});
        auto settle = [&] { ledger->findChild<QPushButton*>(QStringLiteral("debitNoteSettle"))->click(); };
        const auto fillAndSave = [&](const QString& amount, int method, int bill) {
            QDialog* form = shownForm(f);
            typeInto(form, QStringLiteral("debitNoteAmount"), amount);
            form->findChild<QComboBox*>(QStringLiteral("debitNoteMethod"))->setCurrentIndex(method);
            if (bill >= 0)
                form->findChild<QComboBox*>(QStringLiteral("debitNoteBill"))->setCurrentIndex(bill);
            pressSave(form);
        };
        const QString invalid = QStringLiteral("Jumlah atau tagihan kompensasi tidak valid");
        const struct {
            const char* amount;
            int method;
            int bill;
        } refused[] = {{"1,5", 0, -1}, {"1.500.001", 0, -1}, {"1.000.001", 2, 0}, {"500", 1, -1}};
        for (const auto& attempt : refused) {
            settle();
            fillAndSave(QString::fromLatin1(attempt.amount), attempt.method, attempt.bill);
            EVENTUALLY_COMPARE(latestNotice(f), invalid);
            f.actions.notices.clear();
        }
        QVERIFY(f.actions.authorizations.isEmpty());

        // No token: nothing is sent and nothing kept.
        settle();
        // Authorization is asked once. The fixture returns no token, so no request is sent and no
        // record is kept.
        fillAndSave(QStringLiteral("1.500.000"), 0, -1);
        EVENTUALLY_COMPARE(f.actions.authorizations.size(), 1);
        QCOMPARE(
            f.actions.authorizations.constFirst(),
            QStringLiteral("SUPPLIER_REFUND_SETTLEMENT Penyelesaian nota debit DN-001 memerlukan verifikasi TOTP."));
        EVENTUALLY_VERIFY(f.page->state().paymentsInFlight.isEmpty());
        QCOMPARE(f.server.requestsTo(settlements).size(), 0);
        QCOMPARE(storedSetting(f, QStringLiteral("pending_payment_dn_DN-1")), QString());

        f.actions.sensitiveToken = QStringLiteral("token-1");
        settle();
        fillAndSave(QStringLiteral("1.000.000"), 2, 0);
        // The 503 leaves the settlement stored under pending_payment_dn_DN-1, and its body matches
        // the method-2 offset against B-1, with no drawer.
        EVENTUALLY_VERIFY(latestNotice(f).startsWith(QStringLiteral("Penyelesaian nota debit gagal: ")));
        const FakeRequest first = f.server.requestsTo(settlements).constFirst();
        QCOMPARE(first.header("X-Sensitive-Action-Token"), QByteArray("token-1"));
        const Json body = first.bodyJson();
        QVERIFY(body["amount"] == Json(1000000));
        QVERIFY(body["method"] == Json("AP_OFFSET"));
        QVERIFY(body["supplierBillId"] == Json("B-1"));
        QVERIFY(body["drawerId"].is_null());
        QVERIFY(!storedSetting(f, QStringLiteral("pending_payment_dn_DN-1")).isEmpty());

        // The kept settlement goes again unchanged, read-only, with a fresh token; the 422 ends it.
        f.actions.sensitiveToken = QStringLiteral("token-2");
        settle();
        QDialog* again = shownForm(f);
        // The reopened form comes from the stored settlement: method locked, bill fixed to B-1. It
        // resends the identical body with only the fresh token changed.
        QVERIFY(!again->findChild<QComboBox*>(QStringLiteral("debitNoteMethod"))->isEnabled());
        QCOMPARE(again->findChild<QComboBox*>(QStringLiteral("debitNoteBill"))->currentData().toString(),
                 QStringLiteral("B-1"));
        pressSave(again);
        EVENTUALLY_COMPARE(f.server.requestsTo(settlements).size(), 2);
        const FakeRequest second = f.server.requestsTo(settlements).at(1);
        QCOMPARE(second.body, first.body);
        QCOMPARE(second.header("X-Sensitive-Action-Token"), QByteArray("token-2"));
        EVENTUALLY_COMPARE(storedSetting(f, QStringLiteral("pending_payment_dn_DN-1")), QString());

        // Another user's kept settlement is refused before the token is asked for.
        const DebitNoteSettlementRetry other{QStringLiteral("S-9"), 100,       QStringLiteral("BANK"),   std::nullopt,
                                             std::nullopt,          QString(), QStringLiteral("USR-777")};
        storeSetting(f, QStringLiteral("pending_payment_dn_DN-1"), other.encode());
        settle();
        pressSave(shownForm(f));
        EVENTUALLY_COMPARE(latestNotice(f), QStringLiteral("Selesaikan permintaan pembayaran sebelumnya dengan jumlah "
                                                           "dan referensi yang sama terlebih dahulu."));
        // Still 3, the two earlier asks plus token-2's: another user's record is refused before
        // authorization is requested, and nothing is sent.
        QCOMPARE(f.actions.authorizations.size(), 3);
        QCOMPARE(f.server.requestsTo(settlements).size(), 2);
    }
};

// Registers the three test classes. The moc include is needed because Q_OBJECT classes are
// declared in this .cpp.
TESSALY_TEST(LedgerTabTest)
TESSALY_TEST(LedgerPaymentTest)
TESSALY_TEST(LedgerBankAccountAndDebitNoteTest)

#include "ledger_tab_test.moc"
