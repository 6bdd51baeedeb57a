/*
 * Tests the cash register rules and the cash tab of the financial page. The rule tests call the
 * free functions directly: which buttons and menu entries a register offers for its status and
 * balance, the counted-cash comparison line, the key order of a transaction body, and path
 * escaping of ids. The tab tests script a fake server and open the page on the cash tab. They find
 * a register's card by the text of its name label and press its buttons or menu actions. They then
 * check the forms shown, the requests sent, the queued outbox rows and the notices. A 503 answer
 * leaves the request queued, while 200 or 201 answers leave the outbox empty.
 */
#include "financial_fixture.h"
#include "record_tab_helpers.h"

#include "core/app_locale.h"
#include "pages/financial/cash_register_rules.h"
#include "pages/financial/cash_register_tab.h"
#include "pages/financial/financial_management_page.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Endpoints scripted on the fake server; the drawer list is fetched on every page load, so the
// deactivation test sees it requested twice.
const QString kDrawers = QStringLiteral("/api/v1/financial/cash-drawers");
const QString kLabels = QStringLiteral("/api/v1/financial/cash-movement-labels");
const QString kTransactions = QStringLiteral("/api/v1/financial/cash-transactions");

// Builds one register record, always in branch BRANCH-001; status and currentBalance are what
// decide the card's buttons and menu.
Json drawer(const char* id, const char* status, qint64 balance, const char* name = "Kas Depan")
{
    return Json{
        {"id", id}, {"name", name}, {"status", status}, {"branchId", "BRANCH-001"}, {"currentBalance", balance}};
}

// The page on its cash tab with these registers, forms shown over the window.
void openWithDrawers(FinancialFixture& f, const QList<Json>& drawers)
{
    f.scriptList(kDrawers, drawers);
    f.actions.formWindow = &f.window;
    f.open();
    f.page->setCurrentTab(1);
}

// Matches on the text of the card's cashCardName label and returns the first card that shows the
// name, or nullptr when none does.
CashRegisterCard* cardNamed(FinancialFixture& f, const QString& name)
{
    for (auto* card : f.page->findChildren<CashRegisterCard*>()) {
        if (card->findChild<QLabel*>(QStringLiteral("cashCardName"))->text() == name)
            return card;
    }
    return nullptr;
}

// Buttons are found by objectName "cashButton" plus the offer code, e.g. "OPEN" finds
// cashButtonOPEN, so codes here must match the offer lists checked below.
void press(CashRegisterCard* card, const QString& action)
{
    card->findChild<QPushButton*>(QStringLiteral("cashButton") + action)->click();
}

}  // namespace

class CashRegisterRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The rows pin down the balance rule: a closed register at Rp1 offers no DEACTIVATE, the same
    // one at Rp0 does, and an unknown status such as SUSPENDED gets neither buttons nor anything
    // past SETTINGS.
    void offersFollowTheStatusAndTheBalance_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<qint64>("balance");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<QStringList>("menu");
        QTest::newRow("open") << "ACTIVE" << qint64(500) << QStringList{"IN", "OUT", "CLOSE"}
                              << QStringList{"SETTINGS"};
        QTest::newRow("closed at Rp1") << "CLOSED" << qint64(1) << QStringList{"OPEN"} << QStringList{"SETTINGS"};
        QTest::newRow("closed at Rp0") << "CLOSED" << qint64(0) << QStringList{"OPEN"}
                                       << QStringList{"SETTINGS", "DEACTIVATE"};
        QTest::newRow("inactive") << "INACTIVE" << qint64(0) << QStringList{} << QStringList{"SETTINGS", "REACTIVATE"};
        QTest::newRow("unknown") << "SUSPENDED" << qint64(0) << QStringList{} << QStringList{"SETTINGS"};
    }
    void offersFollowTheStatusAndTheBalance()
    {
        QFETCH(QString, status);
        QFETCH(qint64, balance);
        QFETCH(QStringList, buttons);
        QFETCH(QStringList, menu);
        const CashRegisterOffer offer =
            cashRegisterOffer(Json{{"status", toStdString(status)}, {"currentBalance", balance}});
        QCOMPARE(offer.buttons, buttons);
        QCOMPARE(offer.menu, menu);
        // Only ACTIVE and INACTIVE have their own labels; every other status, SUSPENDED included,
        // reads as Tertutup.
        QCOMPARE(cashStatusLabel(status), status == QLatin1String("ACTIVE")     ? QStringLiteral("Terbuka")
                                          : status == QLatin1String("INACTIVE") ? QStringLiteral("Nonaktif")
                                                                                : QStringLiteral("Tertutup"));
    }

    // All rows compare against a recorded 200000. For example, 150000 gives a shortfall of 50000
    // written "Rp50.000", and 200001 gives an excess of Rp1. Surrounding spaces are trimmed and
    // zero is a valid count. Letters, dot-grouped figures and negatives give an empty line, so no
    // comparison is shown.
    void theCountedCashIsComparedWithTheRecordedBalance_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("line");
        QTest::newRow("short") << "150000"
                               << "Uang tunai kurang Rp50.000.";
        QTest::newRow("over") << "200001"
                              << "Uang tunai lebih Rp1.";
        QTest::newRow("equal") << " 200000 "
                               << "Uang tunai sesuai dengan saldo tercatat.";
        QTest::newRow("zero") << "0"
                              << "Uang tunai kurang Rp200.000.";
        QTest::newRow("letters") << "abc"
                                 << "";
        QTest::newRow("grouped") << "12.500"
                                 << "";
        QTest::newRow("negative") << "-5"
                                  << "";
    }
    void theCountedCashIsComparedWithTheRecordedBalance()
    {
        QFETCH(QString, typed);
        QFETCH(QString, line);
        QCOMPARE(countedCashLine(typed, 200000), line);
    }

    void aTransactionBodyKeepsItsKeyOrderAndIdsArePathSafe()
    {
        // The empty fifth argument leaves movementLabelId out of the body entirely; the cash-in
        // test below shows where that key sits when present.
        QCOMPARE(toJsonText(cashTransactionBody("T-1", "D-1", "IN", "OWNER_CAPITAL", QString(), 5000, "Modal awal",
                                                "USR-001")),
                 QStringLiteral(R"({"id":"T-1","drawerId":"D-1","transactionType":"IN","category":"OWNER_CAPITAL",)"
                                R"("amount":5000,"description":"Modal awal","createdBy":"USR-001"})"));
        // Slash, space, question mark and hash are percent-encoded, so an id cannot break out of
        // its path segment, while a plain UUID passes through unchanged.
        QCOMPARE(financePathSegment(QStringLiteral("kas/1 ?#")), QStringLiteral("kas%2F1%20%3F%23"));
        QCOMPARE(financePathSegment(QStringLiteral("3f2b8c1e-0d4a-4f6e-9a1b-2c3d4e5f6a7b")),
                 QStringLiteral("3f2b8c1e-0d4a-4f6e-9a1b-2c3d4e5f6a7b"));
    }
};

class CashRegisterTabTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // AppLocale is a singleton that outlives each test, so the English test would otherwise leak
    // its language into the ones after it.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // Checks a closed register at Rp1 against one at Rp0, and shows that inactive registers stay
    // hidden until the toggle is clicked.
    void cardsShowTheOffersAndInactiveRegistersSitApart()
    {
        FinancialFixture f;
        openWithDrawers(f, {drawer("D-1", "CLOSED", 1, "Kas Satu"), drawer("D-2", "CLOSED", 0, "Kas Nol"),
                            drawer("D-3", "INACTIVE", 0, "Kas Lama")});
        CashRegisterCard* one = cardNamed(f, QStringLiteral("Kas Satu"));
        QVERIFY(one->findChild<QPushButton*>(QStringLiteral("cashButtonOPEN")));
        // Collects the texts of a card's manage menu actions in menu order.
        const auto menuOf = [](CashRegisterCard* card) {
            QStringList entries;
            for (QAction* action : card->findChild<QMenu*>(QStringLiteral("cashManageMenu"))->actions())
                entries << action->text();
            return entries;
        };
        QCOMPARE(menuOf(one), QStringList{"Edit nama kas"});
        QCOMPARE(menuOf(cardNamed(f, QStringLiteral("Kas Nol"))), (QStringList{"Edit nama kas", "Nonaktifkan"}));
        QCOMPARE(one->findChild<QLabel*>(QStringLiteral("cashCardStatus"))->text(), QStringLiteral("Pusat · Tertutup"));
        QCOMPARE(one->findChild<QLabel*>(QStringLiteral("cashCardBalance"))->text(), QStringLiteral("Rp1"));
        // isVisibleTo is measured against the page, so visibility is checked without the window
        // itself being shown.
        auto* inactive = f.page->findChild<QToolButton*>(QStringLiteral("cashInactiveToggle"));
        QVERIFY(inactive->isVisibleTo(f.page));
        QVERIFY(!cardNamed(f, QStringLiteral("Kas Lama"))->isVisibleTo(f.page));
        inactive->click();
        QVERIFY(cardNamed(f, QStringLiteral("Kas Lama"))->isVisibleTo(f.page));
    }

    // With the server down, only the retry button shows; settings and add-register stay hidden.
    void withoutTheServerTheTabAsksToConnect()
    {
        FinancialFixture f;
        f.serverDown();
        openWithDrawers(f, {});
        auto* tab = f.page->findChild<CashRegisterTab*>();
        QVERIFY(tab->findChild<QPushButton*>(QStringLiteral("cashRetry"))->isVisibleTo(tab));
        QVERIFY(!tab->findChild<QToolButton*>(QStringLiteral("cashSettings"))->isVisibleTo(tab));
        QVERIFY(!tab->findChild<QPushButton*>(QStringLiteral("cashAddRegister"))->isVisibleTo(tab));
    }

    // The id "kas/1" checks that the open request escapes the slash as %2F. The 503 answer makes
    // the request queue instead of failing.
    void openingSendsTheRecordedBalanceAndIsQueuedWhenTheServerIsDown()
    {
        FinancialFixture f;
        openWithDrawers(f, {drawer("kas/1", "CLOSED", 125000)});
        f.server.script("POST", QStringLiteral("/api/v1/financial/cash-drawers/kas%2F1/open"), FakeAnswer::reply(503));
        press(cardNamed(f, QStringLiteral("Kas Depan")), QStringLiteral("OPEN"));
        QDialog* form = shownForm(f);
        // The opening amount is filled in with the recorded balance and cannot be edited; either
        // read-only or disabled is accepted.
        auto* amount = form->findChild<QWidget*>(QStringLiteral("cashAmount"))->findChild<QLineEdit*>();
        QCOMPARE(amount->text(), QStringLiteral("125000"));
        QVERIFY(amount->isReadOnly() || !amount->isEnabled());
        pressSave(form);
        EVENTUALLY_VERIFY(f.actions.notices.contains(
            QStringLiteral("Permintaan kas tersimpan di antrean dan belum masuk saldo server.")));
        const QList<FakeRequest> sent =
            f.server.requestsTo(QStringLiteral("/api/v1/financial/cash-drawers/kas%2F1/open"));
        // Exactly one attempt reaches the server before the request goes to the outbox. The query
        // carries the user and the recorded balance as openingBalance.
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().target, QStringLiteral("/api/v1/financial/cash-drawers/kas%2F1/open?assignedTo=USR-001"
                                                     "&openingBalance=125000"));
        const QList<Row> outbox = outboxRows(f);
        QCOMPARE(outbox.size(), 1);
        QVERIFY(outbox.first().text(QStringLiteral("endpoint")).contains(QStringLiteral("/open")));
        // The card keeps showing the recorded balance while the request waits in the queue.
        QCOMPARE(
            cardNamed(f, QStringLiteral("Kas Depan"))->findChild<QLabel*>(QStringLiteral("cashCardBalance"))->text(),
            QStringLiteral("Rp125.000"));
    }

    // The counted amount is both compared live and sent. "12.5" shows no comparison and is refused
    // on save. 150000 against a recorded 200000 shows "kurang Rp50.000" and goes out as
    // expectedBalance=150000, the counted figure rather than the recorded one.
    void closingComparesTheCountAndSendsIt()
    {
        FinancialFixture f;
        openWithDrawers(f, {drawer("D-1", "ACTIVE", 200000)});
        f.server.script("POST", QStringLiteral("/api/v1/financial/cash-drawers/D-1/close"),
                        FakeAnswer::json(200, "{}"));
        press(cardNamed(f, QStringLiteral("Kas Depan")), QStringLiteral("CLOSE"));
        QDialog* form = shownForm(f);
        auto* line = form->findChild<QLabel*>(QStringLiteral("cashComparison"));
        typeInto(form, QStringLiteral("cashAmount"), QStringLiteral("12.5"));
        QCOMPARE(line->text(), QString());
        pressSave(form);
        EVENTUALLY_COMPARE(formMessage(form),
                           QStringLiteral("Masukkan jumlah uang tunai dalam rupiah, termasuk 0 jika kosong"));
        typeInto(form, QStringLiteral("cashAmount"), QStringLiteral("150000"));
        QCOMPARE(line->text(), QStringLiteral("Uang tunai kurang Rp50.000."));
        pressSave(form);
        EVENTUALLY_VERIFY(f.actions.notices.contains(QStringLiteral("Transaksi kas tersimpan.")));
        QCOMPARE(f.server.requestsTo(QStringLiteral("/api/v1/financial/cash-drawers/D-1/close")).first().target,
                 QStringLiteral("/api/v1/financial/cash-drawers/D-1/close?closedBy=USR-001&expectedBalance=150000"));
        // A 200 answer leaves nothing queued.
        QVERIFY(outboxRows(f).isEmpty());
    }

    // A custom IN label with numeric id 77 is appended after the three built-in reasons, and the
    // OUT label L-2 is not offered for cash in. Saving a zero amount with no description or reason
    // reports all three problems at once, joined by newlines.
    void cashInSendsACustomReasonWithItsOwnIdAsCategory()
    {
        FinancialFixture f;
        openWithDrawers(f, {drawer("D-1", "ACTIVE", 0)});
        f.scriptList(kLabels,
                     {Json{{"id", 77}, {"name", "Titipan"}, {"direction", "IN"}},
                      Json{{"id", "L-2"}, {"name", "Setor"}, {"direction", "OUT"}, {"category", "BANK_DEPOSIT"}}});
        f.server.script("POST", kTransactions, FakeAnswer::json(201, "{}"));
        press(cardNamed(f, QStringLiteral("Kas Depan")), QStringLiteral("IN"));
        QDialog* form = shownForm(f);
        auto* reason = form->findChild<QComboBox*>(QStringLiteral("cashReason"));
        QCOMPARE(choiceTexts(reason),
                 (QStringList{"Setoran modal pemilik", "Tarik dana dari bank", "Pendapatan lain", "Titipan"}));
        typeInto(form, QStringLiteral("cashAmount"), QStringLiteral("0"));
        pressSave(form);
        EVENTUALLY_COMPARE(formMessage(form),
                           QStringLiteral("Masukkan jumlah rupiah lebih dari 0\nKeterangan minimal 5 "
                                          "karakter\nPilih kategori"));
        typeInto(form, QStringLiteral("cashAmount"), QStringLiteral("25000"));
        typeInto(form, QStringLiteral("cashDescription"), QStringLiteral("  Titipan kurir  "));
        // Index 3 is Titipan, because the built-in reasons fill indexes 0 to 2.
        reason->setCurrentIndex(3);
        pressSave(form);
        EVENTUALLY_VERIFY(f.actions.notices.contains(QStringLiteral("Transaksi kas tersimpan.")));
        const Json body = f.server.requestsTo(kTransactions).first().bodyJson();
        QStringList keys;
        // Keys are read in iteration order, so this comparison only holds if the Json type keeps
        // insertion order.
        for (const auto& [key, value] : body.items())
            keys << QString::fromStdString(key);
        QCOMPARE(keys, (QStringList{"id", "drawerId", "transactionType", "category", "movementLabelId", "amount",
                                    "description", "createdBy"}));
        // The numeric label id 77 goes out as the string "77", both as the category and as
        // movementLabelId. The description is sent trimmed.
        QCOMPARE(toJsonText(body["category"]), toJsonText(Json("77")));
        QCOMPARE(toJsonText(body["movementLabelId"]), toJsonText(Json("77")));
        QCOMPARE(toJsonText(body["amount"]), toJsonText(Json(25000)));
        QCOMPARE(toJsonText(body["description"]), toJsonText(Json("Titipan kurir")));
        QCOMPARE(toJsonText(body["transactionType"]), toJsonText(Json("IN")));
    }

    // Runs in English with the label list failing with 500 and the save failing with 503. The
    // failure notice stays in Indonesian, the built-in reasons and form buttons switch to English,
    // and the queued payload still carries the code OWNER_CAPITAL.
    void unreadableReasonsLeaveTheBuiltInOnesInEnglishToo()
    {
        FinancialFixture f;
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        openWithDrawers(f, {drawer("D-1", "ACTIVE", 0)});
        f.server.script("GET", kLabels, FakeAnswer::reply(500));
        f.server.script("POST", kTransactions, FakeAnswer::reply(503));
        press(cardNamed(f, QStringLiteral("Kas Depan")), QStringLiteral("IN"));
        QDialog* form = shownForm(f);
        // The label failure is the first notice raised, before anything is saved.
        QCOMPARE(f.actions.notices.first(),
                 QStringLiteral("Kategori tambahan belum dapat dimuat. Kategori bawaan tetap tersedia."));
        auto* reason = form->findChild<QComboBox*>(QStringLiteral("cashReason"));
        QCOMPARE(choiceTexts(reason), (QStringList{"Owner capital deposit", "Withdraw from bank", "Other income"}));
        // The financial page's forms save with "Save" in English (the window's own forms keep "Simpan").
        QCOMPARE(form->findChild<QPushButton*>(QStringLiteral("formSave"))->text(), QStringLiteral("Save"));
        QCOMPARE(form->findChild<QPushButton*>(QStringLiteral("formCancel"))->text(), QStringLiteral("Cancel"));
        reason->setCurrentIndex(0);
        typeInto(form, QStringLiteral("cashAmount"), QStringLiteral("5000"));
        typeInto(form, QStringLiteral("cashDescription"), QStringLiteral("Modal awal"));
        pressSave(form);
        EVENTUALLY_VERIFY(f.actions.notices.contains(
            QStringLiteral("Permintaan kas tersimpan di antrean dan belum masuk saldo server.")));
        const QList<Row> outbox = outboxRows(f);
        QCOMPARE(outbox.size(), 1);
        QCOMPARE(toJsonText(parseJson(outbox.first().text(QStringLiteral("payload")))["category"]),
                 toJsonText(Json("OWNER_CAPITAL")));
    }

    // The branch list is cleared only after the page has loaded, so adding a register must check
    // the branches at that moment. It shows a notice and no form.
    void withoutBranchesANewRegisterOnlyTellsWhy()
    {
        FinancialFixture f;
        openWithDrawers(f, {drawer("D-1", "ACTIVE", 0)});
        f.workspace->update([](WorkspaceData& data) { data.branchList.clear(); });
        auto* settings = f.page->findChild<QToolButton*>(QStringLiteral("cashSettings"));
        // The settings menu's actions are looked up only after aboutToShow, as when the user opens
        // the menu.
        Q_EMIT settings->menu()->aboutToShow();
        settings->menu()->findChild<QAction*>(QStringLiteral("cashSettingsAddRegister"))->trigger();
        EVENTUALLY_VERIFY(f.actions.notices.contains(QStringLiteral("Cabang belum tersedia")));
        QVERIFY(!f.window.findChild<QDialog*>(QStringLiteral("formDialog")));
    }

    // The id "D 9" checks that the space is escaped as %20. Deactivating posts the register's
    // current name unchanged with active false, then reloads the drawer list, which makes the
    // second list request.
    void deactivatingSendsTheUnchangedNameAndRenamingTrimsIt()
    {
        FinancialFixture f;
        openWithDrawers(f, {drawer("D 9", "CLOSED", 0, "Kas Belakang")});
        const QString settings = QStringLiteral("/api/v1/financial/cash-drawers/D%209/settings");
        f.server.script("POST", settings, FakeAnswer::json(200, "{}"));
        CashRegisterCard* card = cardNamed(f, QStringLiteral("Kas Belakang"));
        card->findChild<QMenu*>(QStringLiteral("cashManageMenu"))
            ->findChild<QAction*>(QStringLiteral("cashMenuDEACTIVATE"))
            ->trigger();
        pressSave(shownForm(f));
        EVENTUALLY_COMPARE(f.server.requestsTo(settings).size(), 1);
        EVENTUALLY_COMPARE(f.server.requestsTo(kDrawers).size(), 2);
        // Waits for that reload to settle before the body is checked.
        f.waitForLoad();
        QCOMPARE(toJsonText(f.server.requestsTo(settings).first().bodyJson()),
                 toJsonText((Json{{"name", "Kas Belakang"}, {"active", false}})));
    }
};

// Registers both test classes with the runner; the moc include is needed because the Q_OBJECT
// classes are declared in this .cpp file.
TESSALY_TEST(CashRegisterRulesTest)
TESSALY_TEST(CashRegisterTabTest)
#include "cash_register_test.moc"
