/*
 * Qt Test cases for how the financial page handles expenses and budgets. ExpenseCardsTest calls
 * the card-building functions directly on JSON objects. The two tab test classes drive a
 * FinancialFixture: they script the fake server, the file selector or the database first, then
 * call open. After that they switch tab, press the tab's action or a card button, fill and save
 * the form, and check notices, outbox rows, local tables and the requests that reached the server.
 * The helpers in the anonymous namespace find tabs and buttons by object name. The EVENTUALLY
 * macros wait for the asynchronous results.
 */
#include "financial_fixture.h"
#include "record_tab_helpers.h"

#include "pages/commercial/commercial_cards.h"
#include "pages/financial/expenses_rules.h"
#include "pages/financial/finance_card_tab.h"
#include "pages/financial/financial_management_page.h"
#include "support/eventually.h"
#include "support/file_bytes.h"
#include "support/test_registry.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QListView>
#include <QMenu>
#include <QProgressBar>
#include <QScrollBar>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Receipt upload endpoint; the tests count the requests made to it to show whether an upload
// started.
const QString kReceipts = QStringLiteral("/api/v1/financial/expense-receipts");
// A receipt path in the form the server returns. The tests use it as a receipt that is present on
// a card, as the url in a successful upload answer, and as input for the suggested download name.
const QString kStoredReceipt =
    QStringLiteral("/api/v1/financial/expense-receipts/3f2b8c1e-0d4a-4f6e-9a1b-2c3d4e5f6a7b.png");

// Keeps the buttons in card order, so comparing against a QStringList checks their order as well
// as their presence.
QStringList buttonNames(const CommercialCard& card)
{
    QStringList names;
    for (const CommercialCardButton& button : card.buttons)
        names << button.name;
    return names;
}

// Looks the tab up by object name anywhere under the page. It returns null when no tab has that
// name, and callers use the result without checking.
FinanceCardTab* tabNamed(FinancialFixture& f, const char* name)
{
    return f.page->findChild<FinanceCardTab*>(QString::fromLatin1(name));
}

// Relies on each tab's action button being named after the tab plus "Action", for example
// "expensesTabAction".
void pressAction(FinancialFixture& f, const char* tab)
{
    tabNamed(f, tab)->findChild<QPushButton*>(QString::fromLatin1(tab) + QStringLiteral("Action"))->click();
}

// A file of exactly that many bytes in the folder.
QString fileOfSize(const QTemporaryDir& folder, const QString& name, qint64 size)
{
    // Only the size matters. For example, kMaxReceiptBytes + 1 gives a file exactly one byte over
    // the receipt limit. The returned value is used as the path handed to the file selector.
    return writeFileBytes(folder.filePath(name), QByteArray(size, 'x'));
}

// Card buttons are painted by the delegate rather than being child widgets, so the click has to
// land on computed geometry.
void clickCardButton(FinanceCardTab* tab, int row, const QString& name)
{
    // Reads the card from the model so the button's position can be matched by name.
    const CommercialCard card = tab->list()->model()->cardAt(row);
    for (qsizetype i = 0; i < card.buttons.size(); ++i) {
        if (card.buttons.at(i).name == name) {
            QListView* view = tab->list()->view();
            // buttonRects splits the row's visual rectangle by the number of buttons. Its i-th
            // rectangle belongs to the i-th button, so both lists must keep the same order.
            const QRect rect = CommercialCardDelegate::buttonRects(view->visualRect(view->model()->index(row, 0)),
                                                                   int(card.buttons.size()))
                                   .at(i);
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
            return;
        }
    }
    // Reached only when no button on that card has the requested name.
    QFAIL("no such button");
}

// Chooses the entry of the menu that a card's button opened, and closes the menu as a click on the entry would.
void chooseFromMenu(FinancialFixture& f, const char* menuName, const char* entry)
{
    QMenu* shown = nullptr;
    // The menu appears some time after the card button is clicked, so the lookup is retried. The
    // assignment inside the check keeps the menu once it is found.
    [&] { EVENTUALLY_VERIFY((shown = f.page->findChild<QMenu*>(QString::fromLatin1(menuName)))); }();
    shown->findChild<QAction*>(QString::fromLatin1(entry))->trigger();
    // Closing the menu and then flushing deferred deletions removes any menu queued for deletion.
    // A later lookup by the same name, as in the budget test that opens the decision menu twice,
    // then cannot find a stale one.
    shown->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

}  // namespace

// Checks the pure card-building functions without a fixture or a window.
class ExpenseCardsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row pairs a status, a sync status and a receipt with the expected subtitle label and
    // buttons. A PENDING expense that is still unsent offers nothing. Once synced it offers
    // receipt and decide. APPROVED offers only paid, even though it has a receipt URL. An unknown
    // status is shown as its raw text.
    void cardsOfferWhatTheStatusAllows_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("syncStatus");
        QTest::addColumn<QString>("receipt");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("buttons");
        QTest::newRow("unsent") << "PENDING"
                                << "pending"
                                << ""
                                << "Menunggu konfirmasi server" << QStringList{};
        QTest::newRow("waiting") << "PENDING"
                                 << "synced" << kStoredReceipt << "Menunggu persetujuan"
                                 << QStringList{"receipt", "decide"};
        QTest::newRow("approved") << "APPROVED"
                                  << ""
                                  << "https://x/y.png"
                                  << "Disetujui" << QStringList{"paid"};
        QTest::newRow("paid") << "PAID"
                              << ""
                              << ""
                              << "Dibayar" << QStringList{};
        QTest::newRow("other") << "ON_HOLD"
                               << ""
                               << ""
                               << "ON_HOLD" << QStringList{};
    }
    void cardsOfferWhatTheStatusAllows()
    {
        QFETCH(QString, status);
        QFETCH(QString, syncStatus);
        QFETCH(QString, receipt);
        QFETCH(QString, label);
        QFETCH(QStringList, buttons);
        // The amount is a string here. "12500" must still come out as "Rp12.500", with a dot
        // separating the thousands. The expense date carries a time, but the subtitle keeps only
        // "2023-11-02".
        Json expense{{"id", "E-1"},
                     {"description", "Listrik"},
                     {"expenseDate", "2023-11-02T10:00:00"},
                     {"status", toStdString(status)},
                     {"amount", "12500"},
                     {"receipt_url", toStdString(receipt)}};
        // For rows with an empty sync status the key is left out entirely, so the rows cover both
        // an absent sync_status and a present one.
        if (!syncStatus.isEmpty())
            expense["sync_status"] = toStdString(syncStatus);
        const CommercialCard card = expenseCard(expense, QStringLiteral("id"));
        QCOMPARE(card.subtitle, QStringLiteral("2023-11-02 · ") + label);
        QCOMPARE(card.trailing, QStringLiteral("Rp12.500"));
        QCOMPARE(buttonNames(card), buttons);
    }

    // A PENDING budget with SAFE control shows the category and status in the title. Its subtitle
    // holds the period and the limit, actual and remaining amounts, all formatted as rupiah. It
    // gets the check_circle icon and only the decide button.
    void aLocalBudgetShowsNothingSpentAndAwaitsADecision()
    {
        const CommercialCard local = budgetCard(Json{{"category_name", "Operasional"},
                                                     {"status", "PENDING"},
                                                     {"period_start", "2023-11-01"},
                                                     {"period_end", "2023-11-15"},
                                                     {"amount", 750000},
                                                     {"actual", 0},
                                                     {"remaining", 750000},
                                                     {"control_status", "SAFE"}},
                                                QStringLiteral("id"));
        QCOMPARE(local.title, QStringLiteral("Operasional · PENDING"));
        QCOMPARE(local.subtitle,
                 QStringLiteral("2023-11-01 – 2023-11-15\nPagu Rp750.000 · Realisasi Rp0 · Sisa Rp750.000"));
        QCOMPARE(local.icon, QStringLiteral("check_circle"));
        QCOMPARE(buttonNames(local), QStringList{"decide"});
        // A nearly empty object: budgetCard must cope with missing amounts and dates. OVER_LIMIT
        // switches the icon to warning, shows the control status as a chip and removes all
        // buttons.
        const CommercialCard over =
            budgetCard(Json{{"status", "APPROVED"}, {"control_status", "OVER_LIMIT"}}, QStringLiteral("id"));
        QCOMPARE(over.icon, QStringLiteral("warning"));
        QCOMPARE(over.chip, QStringLiteral("OVER_LIMIT"));
        QVERIFY(over.buttons.isEmpty());
    }

    // An empty category list falls back to four defaults. Their ids are "local:" followed by the
    // name, as the first entry shows.
    void defaultCategoriesStandInForAnEmptyList()
    {
        QStringList names;
        for (const Json& category : expenseCategoryChoices({}))
            names << QString::fromStdString(category["name"].get<std::string>());
        QCOMPARE(names, (QStringList{"Operasional", "Transportasi", "Persediaan", "Lain-lain"}));
        QCOMPARE(toJsonText(expenseCategoryChoices({})[0]["id"]), toJsonText(Json("local:Operasional")));
        // For a stored .png path the suggested download name is "bukti-biaya.png".
        QCOMPARE(receiptSuggestedName(kStoredReceipt), QStringLiteral("bukti-biaya.png"));
    }
};

// Drives the expenses tab, which is tab index 2, through recording, receipt upload, payment and
// decision flows.
class ExpensesTabTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recordingReadsTheTypedRupiahAndQueuesTheDefaultCategoryByName()
    {
        FinancialFixture f;
        f.actions.formWindow = &f.window;
        f.open();
        f.page->setCurrentTab(2);
        // Declared before the action is pressed, so every signal the model emits while the new row
        // is inserted gets checked for consistency.
        QAbstractItemModelTester tester(tabNamed(f, "expensesTab")->list()->model());
        pressAction(f, "expensesTab");
        QDialog* form = shownForm(f);
        QCOMPARE(choiceTexts(form->findChild<QComboBox*>(QStringLiteral("expenseCategory"))),
                 (QStringList{"Operasional", "Transportasi", "Persediaan", "Lain-lain"}));
        // The dot is read as a thousands separator: "12.500" becomes the number 12500 in the
        // payload.
        typeInto(form, QStringLiteral("expenseAmount"), QStringLiteral("12.500"));
        // The surrounding spaces are trimmed before queueing, as the payload check on "Bensin"
        // shows.
        typeInto(form, QStringLiteral("expenseDescription"), QStringLiteral(" Bensin "));
        pressSave(form);
        EVENTUALLY_VERIFY(
            f.actions.notices.contains(QStringLiteral("Biaya tersimpan di perangkat dan menunggu konfirmasi server.")));
        // Saving queues exactly one outbox row for the expenses endpoint. The default first
        // category is sent by name, and categoryId is left out.
        const QList<Row> outbox = outboxRows(f);
        QCOMPARE(outbox.size(), 1);
        QCOMPARE(outbox.first().text(QStringLiteral("endpoint")), QStringLiteral("/api/v1/financial/expenses"));
        const Json payload = parseJson(outbox.first().text(QStringLiteral("payload")));
        QCOMPARE(toJsonText(payload["amount"]), toJsonText(Json(12500)));
        QCOMPARE(toJsonText(payload["categoryName"]), toJsonText(Json("Operasional")));
        QVERIFY(!payload.contains("categoryId"));
        QCOMPARE(toJsonText(payload["description"]), toJsonText(Json("Bensin")));
        QCOMPARE(toJsonText(payload["expenseDate"]), toJsonText(Json(toStdString(kToday))));
        // The new expense also appears in the list at once, labelled as awaiting server
        // confirmation.
        EVENTUALLY_COMPARE(tabNamed(f, "expensesTab")->list()->model()->rowCount(), 1);
        QCOMPARE(expenseStatusLabel(tabNamed(f, "expensesTab")->list()->model()->rows().first()),
                 QStringLiteral("Menunggu konfirmasi server"));
    }

    // Letters, zero and a comma decimal are all refused with the same notice. The failing-save row
    // expects a prefix only, because the error text is appended after "Biaya belum tersimpan: ".
    void badAmountsAndFailedSavesStoreNothing_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("failingSave");
        QTest::addColumn<QString>("notice");
        QTest::newRow("letters") << "abc" << false << "Jumlah biaya harus lebih besar dari nol";
        QTest::newRow("zero") << "0" << false << "Jumlah biaya harus lebih besar dari nol";
        QTest::newRow("decimal") << "1,5" << false << "Jumlah biaya harus lebih besar dari nol";
        QTest::newRow("save fails") << "5000" << true << "Biaya belum tersimpan: ";
    }
    void badAmountsAndFailedSavesStoreNothing()
    {
        QFETCH(QString, amount);
        QFETCH(bool, failingSave);
        QFETCH(QString, notice);
        FinancialFixture f;
        f.actions.formWindow = &f.window;
        // A trigger aborts every insert into sync_queue, so the outbox write fails. It is
        // installed before open so it is in place for the save.
        if (failingSave)
            f.execute(
                QStringLiteral("CREATE TRIGGER refuse_upload BEFORE INSERT ON sync_queue BEGIN SELECT "
                               "RAISE(ABORT, 'outbox full'); END"));
        f.open();
        f.page->setCurrentTab(2);
        pressAction(f, "expensesTab");
        QDialog* form = shownForm(f);
        // The amount field is a wrapper widget. Setting its inner line edit directly places the
        // raw text, including letters.
        form->findChild<QWidget*>(QStringLiteral("expenseAmount"))->findChild<QLineEdit*>()->setText(amount);
        pressSave(form);
        EVENTUALLY_VERIFY(std::any_of(f.actions.notices.cbegin(), f.actions.notices.cend(),
                                      [&notice](const QString& shown) { return shown.startsWith(notice); }));
        // The expenses table must stay empty as well. The expense row and its outbox row are
        // therefore kept or lost together.
        QVERIFY(f.query(QStringLiteral("SELECT id FROM expenses")).isEmpty());
        QVERIFY(outboxRows(f).isEmpty());
    }

    // The selector answers are used in order: first the file one byte over the limit, then the
    // file of exactly kMaxReceiptBytes. The first receipt POST stalls and is never answered.
    void aReceiptUpToFiveMebibytesIsUploadedAndSavingWaitsForIt()
    {
        FinancialFixture f;
        f.actions.formWindow = &f.window;
        QTemporaryDir folder;
        const QString exact = fileOfSize(folder, QStringLiteral("nota.png"), kMaxReceiptBytes);
        const QString over = fileOfSize(folder, QStringLiteral("besar.pdf"), kMaxReceiptBytes + 1);
        f.folder.platform().fileSelector.answers = {over, exact};
        f.server.script(
            "POST", kReceipts,
            {FakeAnswer::stall(), FakeAnswer::json(201, toJsonBytes(Json{{"url", toStdString(kStoredReceipt)}}))});
        f.open();
        f.page->setCurrentTab(2);
        pressAction(f, "expensesTab");
        QDialog* form = shownForm(f);
        auto* pick = form->findChild<QPushButton*>(QStringLiteral("expenseReceiptPick"));
        auto* status = form->findChild<QLabel*>(QStringLiteral("expenseReceiptStatus"));
        pick->click();
        // An oversized pick is refused before any request. Saving afterwards shows the same
        // message in the form and still sends nothing.
        EVENTUALLY_COMPARE(status->text(), QStringLiteral("Ukuran bukti maksimal 5 MB"));
        typeInto(form, QStringLiteral("expenseAmount"), QStringLiteral("5000"));
        pressSave(form);
        EVENTUALLY_COMPARE(formMessage(form), QStringLiteral("Ukuran bukti maksimal 5 MB"));
        QCOMPARE(f.server.requestsTo(kReceipts).size(), 0);

        pick->click();
        // A file of exactly the limit is accepted. While it uploads, the pick button is disabled
        // and the progress bar is shown.
        EVENTUALLY_COMPARE(status->text(), QStringLiteral("Mengunggah nota.png…"));
        QVERIFY(!pick->isEnabled());
        QVERIFY(form->findChild<QProgressBar*>(QStringLiteral("expenseReceiptProgress"))->isVisible());
        // Saving while the upload is in flight is refused and the form stays open.
        pressSave(form);
        EVENTUALLY_COMPARE(formMessage(form), QStringLiteral("Tunggu unggahan bukti selesai"));
        QVERIFY(form->isVisible());
        EVENTUALLY_COMPARE(f.server.requestsTo(kReceipts).size(), 1);
        // The request body is larger than the limit, which shows that the whole file was sent
        // along with whatever else the body carries.
        QVERIFY(f.server.requestsTo(kReceipts).first().body.size() > kMaxReceiptBytes);
        // The server never answers: the upload's time-out ends it as a failure.
        f.clock.advance(std::chrono::seconds(31));
        // The fixture clock is advanced rather than waited on, so the time-out fires without real
        // delay.
        EVENTUALLY_COMPARE(status->text(), QStringLiteral("Unggah gagal. Periksa koneksi dan pilih ulang berkas."));
    }

    // The selected path points into a fresh temporary folder where no file was ever written. The
    // upload fails, and saving is then refused with the same failure text until another file is
    // chosen. Nothing is queued.
    void aVanishedReceiptFailsTheUploadAndKeepsSaveRefused()
    {
        FinancialFixture f;
        f.actions.formWindow = &f.window;
        QTemporaryDir folder;
        f.folder.platform().fileSelector.answers = {folder.filePath(QStringLiteral("hilang.jpg"))};
        f.open();
        f.page->setCurrentTab(2);
        pressAction(f, "expensesTab");
        QDialog* form = shownForm(f);
        form->findChild<QPushButton*>(QStringLiteral("expenseReceiptPick"))->click();
        const QString failed = QStringLiteral("Unggah gagal. Periksa koneksi dan pilih ulang berkas.");
        EVENTUALLY_COMPARE(form->findChild<QLabel*>(QStringLiteral("expenseReceiptStatus"))->text(), failed);
        typeInto(form, QStringLiteral("expenseAmount"), QStringLiteral("5000"));
        pressSave(form);
        EVENTUALLY_COMPARE(formMessage(form), failed);
        QVERIFY(form->isVisible());
        QVERIFY(outboxRows(f).isEmpty());
    }

    // The server is taken down before open. The receipt pick is disabled, and both its tooltip and
    // the status label carry the same explanation.
    void offlineTheReceiptPickSaysItNeedsTheServerAndTheExpenseIsStillSaved()
    {
        FinancialFixture f;
        f.actions.formWindow = &f.window;
        f.serverDown();
        f.open();
        f.page->setCurrentTab(2);
        pressAction(f, "expensesTab");
        QDialog* form = shownForm(f);
        typeInto(form, QStringLiteral("expenseAmount"), QStringLiteral("5000"));
        typeInto(form, QStringLiteral("expenseDescription"), QStringLiteral("Galon"));
        auto* pick = form->findChild<QPushButton*>(QStringLiteral("expenseReceiptPick"));
        const QString need = QStringLiteral(
            "Unggah bukti memerlukan koneksi ke server pusat; yang tampil adalah "
            "data lokal. Biaya tetap dapat disimpan tanpa berkas bukti.");
        QVERIFY(!pick->isEnabled());
        QCOMPARE(pick->toolTip(), need);
        QCOMPARE(form->findChild<QLabel*>(QStringLiteral("expenseReceiptStatus"))->text(), need);
        // Unlike a failed upload, having no receipt at all does not block saving. The description
        // is stored in the note column together with the amount 5000.
        pressSave(form);
        EVENTUALLY_VERIFY(
            f.actions.notices.contains(QStringLiteral("Biaya tersimpan di perangkat dan menunggu konfirmasi server.")));
        QCOMPARE(f.query(QStringLiteral("SELECT note, amount FROM expenses")),
                 QList<Row>({Row{{QStringLiteral("note"), QStringLiteral("Galon")},
                                 {QStringLiteral("amount"), qint64(5000)}}}));
    }

    // The id "E 1" has a space, so the mark-paid path carries it as "E%201". The only drawer is
    // CLOSED, so the drawer box stays empty.
    void markingPaidByQrisSendsNoDrawerAndCashNeedsAnOpenOne()
    {
        FinancialFixture f;
        f.actions.formWindow = &f.window;
        f.scriptList(QStringLiteral("/api/v1/financial/expenses"), {Json{{"id", "E 1"},
                                                                         {"description", "Sewa"},
                                                                         {"expenseDate", "2023-11-03"},
                                                                         {"status", "APPROVED"},
                                                                         {"amount", 90000},
                                                                         {"branchId", "BRANCH-001"}}});
        f.scriptList(QStringLiteral("/api/v1/financial/cash-drawers"),
                     {Json{{"id", "D-1"}, {"name", "Kas Depan"}, {"status", "CLOSED"}, {"branchId", "BRANCH-001"}}});
        const QString paid = QStringLiteral("/api/v1/financial/expenses/E%201/mark-paid");
        f.server.script("POST", paid, FakeAnswer::json(200, "{}"));
        f.open();
        f.page->setCurrentTab(2);
        FinanceCardTab* tab = tabNamed(f, "expensesTab");
        EVENTUALLY_COMPARE(tab->list()->model()->rowCount(), 1);
        clickCardButton(tab, 0, QStringLiteral("paid"));
        QDialog* form = shownForm(f);
        auto* drawers = form->findChild<QComboBox*>(QStringLiteral("expensePaymentDrawer"));
        QCOMPARE(drawers->count(), 0);
        // With the initially selected payment source, saving asks for an open drawer and sends
        // nothing.
        pressSave(form);
        EVENTUALLY_COMPARE(formMessage(form), QStringLiteral("Pilih kas yang terbuka di cabang ini"));
        // The payment source at index 3 hides the drawer box. The request then carries only
        // approvedBy and paymentMethod in its query, with no drawer.
        form->findChild<QComboBox*>(QStringLiteral("expensePaymentSource"))->setCurrentIndex(3);
        QVERIFY(!drawers->isVisibleTo(form));
        pressSave(form);
        EVENTUALLY_COMPARE(f.server.requestsTo(paid).size(), 1);
        QCOMPARE(f.server.requestsTo(paid).first().target,
                 paid + QStringLiteral("?approvedBy=USR-001&paymentMethod=QRIS"));
        // A successful payment reloads the list, so the expenses endpoint is read twice: once on
        // open and once after the payment. The test then waits for that reload to settle.
        EVENTUALLY_COMPARE(f.server.requestsTo(QStringLiteral("/api/v1/financial/expenses")).size(), 2);
        f.waitForLoad();
    }

    // The receipt button's download ends with an invalid-link notice. An approval answered with
    // 403 reports the HTTP status and triggers no reload.
    void aRefusedDecisionIsToldAndTheLinkTheDownloadRefusesToo()
    {
        FinancialFixture f;
        f.scriptList(
            QStringLiteral("/api/v1/financial/expenses"),
            {Json{{"id", "E-2"},
                  {"description", "Air"},
                  {"status", "PENDING"},
                  {"amount", 1000},
                  {"branchId", "BRANCH-001"},
                  {"receiptUrl", "/api/v1/financial/expense-receipts/3f2b8c1e-0d4a-4f6e-9a1b-2c3d4e5f6a7b.jpeg"}}});
        f.server.script("POST", QStringLiteral("/api/v1/financial/expenses/E-2/approve"), FakeAnswer::reply(403));
        f.open();
        f.page->setCurrentTab(2);
        FinanceCardTab* tab = tabNamed(f, "expensesTab");
        EVENTUALLY_COMPARE(tab->list()->model()->rowCount(), 1);
        clickCardButton(tab, 0, QStringLiteral("receipt"));
        EVENTUALLY_VERIFY(
            f.actions.notices.contains(QStringLiteral("Bukti gagal diunduh: Tautan bukti biaya tidak valid")));
        // The count of list loads is taken before the decision, so the final comparison shows that
        // a refused decision fetches nothing.
        const int loads = int(f.server.requestsTo(QStringLiteral("/api/v1/financial/expenses")).size());
        clickCardButton(tab, 0, QStringLiteral("decide"));
        chooseFromMenu(f, "financeDecisionMenu", "decisionApprove");
        EVENTUALLY_VERIFY(f.actions.notices.contains(
            QStringLiteral("Perubahan status biaya belum dikonfirmasi. Operasi keuangan gagal (HTTP 403)")));
        QCOMPARE(int(f.server.requestsTo(QStringLiteral("/api/v1/financial/expenses")).size()), loads);
    }
};

// Drives the budgets tab, which is tab index 8, through the request form, decisions and layout.
class BudgetsTabTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Amounts use dots as thousands separators, so "1.500.000" becomes 1500000. An empty or
    // non-numeric percent falls back to 80, and "80.5" rounds half up to 81. A stored amount of 0
    // marks a refused row: "2.5", 0, empty, percent 0 or percent 101.
    void requestsAreReadAsTypedRupiahAndPercent_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<QString>("percent");
        QTest::addColumn<qint64>("storedAmount");
        QTest::addColumn<qint64>("storedPercent");
        QTest::newRow("defaults") << "1.500.000"
                                  << "80" << qint64(1500000) << qint64(80);
        QTest::newRow("no percent") << "2500"
                                    << "" << qint64(2500) << qint64(80);
        QTest::newRow("letters as percent") << "2500"
                                            << "abc" << qint64(2500) << qint64(80);
        QTest::newRow("a hundred") << "2500"
                                   << "100" << qint64(2500) << qint64(100);
        QTest::newRow("half up") << "2500"
                                 << "80.5" << qint64(2500) << qint64(81);
        QTest::newRow("decimal amount") << "2.5"
                                        << "80" << qint64(0) << qint64(0);
        QTest::newRow("zero amount") << "0"
                                     << "80" << qint64(0) << qint64(0);
        QTest::newRow("empty amount") << ""
                                      << "80" << qint64(0) << qint64(0);
        QTest::newRow("zero percent") << "2500"
                                      << "0" << qint64(0) << qint64(0);
        QTest::newRow("over percent") << "2500"
                                      << "101" << qint64(0) << qint64(0);
    }
    void requestsAreReadAsTypedRupiahAndPercent()
    {
        QFETCH(QString, amount);
        QFETCH(QString, percent);
        QFETCH(qint64, storedAmount);
        QFETCH(qint64, storedPercent);
        FinancialFixture f;
        f.actions.formWindow = &f.window;
        f.open();
        f.page->setCurrentTab(8);
        pressAction(f, "budgetsTab");
        QDialog* form = shownForm(f);
        form->findChild<QWidget*>(QStringLiteral("budgetAmount"))->findChild<QLineEdit*>()->setText(amount);
        form->findChild<QWidget*>(QStringLiteral("budgetWarningPercent"))->findChild<QLineEdit*>()->setText(percent);
        pressSave(form);
        // For refused rows, a notice is shown and nothing is written to the outbox or the budgets
        // table.
        if (storedAmount == 0) {
            EVENTUALLY_VERIFY(
                f.actions.notices.contains(QStringLiteral("Nilai anggaran atau persen peringatan tidak valid.")));
            QVERIFY(outboxRows(f).isEmpty());
            QVERIFY(f.query(QStringLiteral("SELECT id FROM budgets")).isEmpty());
            return;
        }
        EVENTUALLY_VERIFY(f.actions.notices.contains(QStringLiteral("Anggaran disimpan lokal; menunggu sinkronisasi")));
        const Json payload = parseJson(outboxRows(f).first().text(QStringLiteral("payload")));
        QCOMPARE(toJsonText(payload["amount"]), toJsonText(Json(storedAmount)));
        QCOMPARE(toJsonText(payload["warningPercent"]), toJsonText(Json(storedPercent)));
        // As with expenses, the default category is sent by name without a categoryId. The period
        // starts at the fixture's kMonthStart.
        QCOMPARE(toJsonText(payload["categoryName"]), toJsonText(Json("Operasional")));
        QVERIFY(!payload.contains("categoryId"));
        QCOMPARE(toJsonText(payload["periodStart"]), toJsonText(Json(toStdString(kMonthStart))));
        EVENTUALLY_COMPARE(tabNamed(f, "budgetsTab")->list()->model()->rowCount(), 1);
    }

    // The id "B/1" has its slash encoded as "%2F" in the decision path. The first decision POST
    // succeeds and the second is answered with 404.
    void approvingSendsAnEmptyReasonAndARefusalDoesNotReload()
    {
        FinancialFixture f;
        f.scriptList(QStringLiteral("/api/v1/financial/budgets"), {Json{{"id", "B/1"},
                                                                        {"category_name", "Listrik"},
                                                                        {"status", "PENDING"},
                                                                        {"amount", 100},
                                                                        {"actual", 0},
                                                                        {"remaining", 100},
                                                                        {"control_status", "SAFE"}}});
        const QString decision = QStringLiteral("/api/v1/financial/budgets/B%2F1/decision");
        f.server.script("POST", decision, {FakeAnswer::json(200, "{}"), FakeAnswer::reply(404, "tidak ada")});
        f.open();
        f.page->setCurrentTab(8);
        FinanceCardTab* tab = tabNamed(f, "budgetsTab");
        EVENTUALLY_COMPARE(tab->list()->model()->rowCount(), 1);
        clickCardButton(tab, 0, QStringLiteral("decide"));
        chooseFromMenu(f, "financeDecisionMenu", "decisionApprove");
        EVENTUALLY_VERIFY(f.actions.notices.contains(QStringLiteral("Anggaran disetujui")));
        // Approval sends an empty reason, and the list is loaded a second time.
        QCOMPARE(toJsonText(f.server.requestsTo(decision).first().bodyJson()),
                 toJsonText((Json{{"status", "APPROVED"}, {"reason", ""}})));
        EVENTUALLY_COMPARE(int(f.server.requestsTo(QStringLiteral("/api/v1/financial/budgets")).size()), 2);
        // The tab waits for that reload and for the row to reappear, so the second click lands on
        // the reloaded card.
        f.waitForLoad();
        EVENTUALLY_COMPARE(tab->list()->model()->rowCount(), 1);
        clickCardButton(tab, 0, QStringLiteral("decide"));
        chooseFromMenu(f, "financeDecisionMenu", "decisionReject");
        EVENTUALLY_COMPARE(f.server.requestsTo(decision).size(), 2);
        EVENTUALLY_VERIFY(f.actions.notices.last().contains(QStringLiteral("HTTP 404")));
        // Rejection sends a fixed reason. The 404 is reported in the last notice, and the load
        // count stays at 2 because a failed decision does not reload.
        QCOMPARE(toJsonText(f.server.requestsTo(decision).last().bodyJson()),
                 toJsonText(Json{{"status", "REJECTED"}, {"reason", "Ditolak oleh pemilik"}}));
        QCOMPARE(int(f.server.requestsTo(QStringLiteral("/api/v1/financial/budgets")).size()), 2);
    }

    // Cards laid out in a wide window stay as wide as the list once the window narrows: nothing scrolls sideways.
    void theListsFitAWindowThatNarrows()
    {
        FinancialFixture f;
        f.scriptList(QStringLiteral("/api/v1/financial/expenses"), {Json{{"id", "E-1"},
                                                                         {"description", "Sewa ruko"},
                                                                         {"status", "APPROVED"},
                                                                         {"amount", 12500000},
                                                                         {"branchId", "BRANCH-001"}}});
        f.scriptList(QStringLiteral("/api/v1/financial/budgets"), {Json{{"id", "B-1"},
                                                                        {"category_name", "Transportasi"},
                                                                        {"status", "APPROVED"},
                                                                        {"amount", 1000000},
                                                                        {"control_status", "OVER_BUDGET"}}});
        f.open();
        // Each pass starts the window wide, so the row is first laid out wider than 1000 pixels.
        // The window then narrows to 640. The row must shrink to fit the viewport and leave no
        // horizontal scroll range.
        for (const auto& [index, name] : {std::pair{2, "expensesTab"}, std::pair{8, "budgetsTab"}}) {
            f.window.resize(1366, 768);
            f.page->setCurrentTab(index);
            QListView* view = tabNamed(f, name)->list()->view();
            EVENTUALLY_COMPARE(view->model()->rowCount(), 1);
            EVENTUALLY_VERIFY(view->visualRect(view->model()->index(0, 0)).width() > 1000);
            f.window.resize(640, 768);
            EVENTUALLY_VERIFY(view->visualRect(view->model()->index(0, 0)).width() <= view->viewport()->width());
            QCOMPARE(view->horizontalScrollBar()->maximum(), 0);
        }
    }
};

// All three test classes are passed to TESSALY_TEST.
TESSALY_TEST(ExpenseCardsTest)
TESSALY_TEST(ExpensesTabTest)
TESSALY_TEST(BudgetsTabTest)
#include "expenses_budgets_test.moc"
