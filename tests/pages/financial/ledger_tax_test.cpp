/*
 * Tests the financial page's general ledger, card fee and tax tabs by driving a
 * `FinancialFixture`. The fixture's fake server answers scripted paths, and the tests click named
 * buttons, fill the dialogs the page opens, then check the notices, authorization requests and
 * JSON bodies sent. Several tests capture request counts after `open()`, so that the initial
 * load's reads are not counted. Pure helpers such as `yearNotReadyText`, `cardFeeCard`,
 * `taxRatePercent` and `taxRuleCard` are checked directly on parsed JSON. Request bodies are
 * compared through `dump()`, so key order is pinned as well as values.
 */
#include "financial_fixture.h"
#include "owner_tab_helpers.h"
#include "record_tab_helpers.h"

#include "core/async.h"
#include "pages/financial/card_fee_tab.h"
#include "pages/financial/general_ledger_actions.h"
#include "pages/financial/tax_tab.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QPointer>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The endpoints the page calls. Some tests also script these paths for GET, because the page's own
// load reads them.
const QString kJournals = QStringLiteral("/api/v1/financial/ledger/journals");
const QString kAccounts = QStringLiteral("/api/v1/financial/ledger/accounts");
const QString kDefaults = QStringLiteral("/api/v1/financial/ledger/accounts/defaults");
const QString kLock = QStringLiteral("/api/v1/financial/ledger/periods/lock");
const QString kYearClose = QStringLiteral("/api/v1/financial/ledger/years/close");
const QString kTaxRules = QStringLiteral("/api/v1/financial/taxes/rules");

// Parses a captured request body as JSON, so tests can compare it with `dump()` against an exact
// string.
Json bodyOf(const FakeRequest& request)
{
    return Json::parse(request.body.toStdString());
}

// The POSTs to the path (the page's load reads some of these paths too).
void useTwoAccounts(FinancialFixture& f)
{
    // Two accounts in this order make the journal form's default debit the first (ACC-1101) and
    // its default credit the second (ACC-4101). `aJournalPostsTwoBalancedLines` and the "one
    // account twice" row depend on this order.
    f.scriptList(kAccounts, {Json{{"id", "ACC-1101"}, {"code", "1101"}, {"name", "Kas"}},
                             Json{{"id", "ACC-4101"}, {"code", "4101"}, {"name", "Penjualan"}}});
}

void press(FinancialFixture& f, const char* button)
{
    // Buttons are found by object name anywhere under the page, so the name must match the page's
    // `objectName` exactly.
    f.page->findChild<QPushButton*>(QString::fromLatin1(button))->click();
}

// Chooses the report period in the page's picker and waits for the load it starts.
void choosePeriodRange(FinancialFixture& f, QDate start, QDate end)
{
    runAction(QStringLiteral("choose the period"), f.page->choosePeriod());
    QDialog* dialog = nullptr;
    [&] {
        EVENTUALLY_VERIFY((dialog = f.window.findChild<QDialog*>(QStringLiteral("dateRangeDialog"))) &&
                          dialog->isVisible());
    }();
    dialog->findChild<QDateEdit*>(QStringLiteral("rangeStart"))->setDate(start);
    dialog->findChild<QDateEdit*>(QStringLiteral("rangeEnd"))->setDate(end);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("rangeChoose")), Qt::LeftButton);
    // The test waits until the page state shows the new end date before waiting for a load. That
    // way `waitForLoad` waits on the load started by the new range, not on an earlier one.
    EVENTUALLY_COMPARE(f.page->state().periodEnd.date(), end);
    f.waitForLoad();
}

int localDefaultAccounts(FinancialFixture& f)
{
    // Counts the locally created standard accounts, whose ids start with 'local-ledger-'.
    // `standardAccounts` uses the count to show that repeated presses do not add duplicates.
    return int(f.query(QStringLiteral("SELECT id FROM ledger_accounts WHERE id LIKE 'local-ledger-%'")).size());
}

}  // namespace

class GeneralLedgerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // No accounts are scripted here, so the page holds fewer than two accounts. Pressing the
    // journal button gives a notice and opens no form.
    void oneAccountIsNotEnoughForAJournal()
    {
        FinancialFixture f;
        f.actions.formWindow = &f.window;
        f.open();
        press(f, "ledgerJournal");
        EVENTUALLY_COMPARE(f.actions.notices, QStringList{"Siapkan minimal dua akun terlebih dahulu"});
        QVERIFY(!visibleForm(f));
    }

    void aJournalPostsTwoBalancedLines()
    {
        FinancialFixture f;
        f.actions.formWindow = &f.window;
        useTwoAccounts(f);
        f.server.script("POST", kJournals, FakeAnswer::json(201, "{}"));
        f.open();
        // The accounts reads made by the initial load are captured here. A larger count afterwards
        // proves that a successful post triggers a reload.
        const qsizetype reads = f.server.requestsTo(kAccounts).size();
        press(f, "ledgerJournal");
        QDialog* form = shownForm(f);
        // The surrounding spaces check that document number and description are trimmed before
        // sending.
        typeInto(form, QStringLiteral("journalDocument"), QStringLiteral(" JU-1 "));
        typeInto(form, QStringLiteral("journalDescription"), QStringLiteral(" Setoran modal "));
        // "1.500" uses the dot as a thousands separator, so it is read as 1500, not 1.5.
        typeInto(form, QStringLiteral("journalAmount"), QStringLiteral("1.500"));
        pressSave(form);
        EVENTUALLY_COMPARE(f.server.requestsTo(kJournals).size(), 1);
        // The entry date was not typed, so it comes from the fixture's setup. Both lines carry the
        // same amount on opposite sides and reuse the description as memo, which keeps the journal
        // balanced.
        QCOMPARE(
            bodyOf(f.server.requestsTo(kJournals).at(0)).dump(),
            R"({"entryDate":"2023-11-15","documentNumber":"JU-1","description":"Setoran modal",)"
            R"("sourceType":"MANUAL","lines":[{"accountId":"ACC-1101","debit":1500,"credit":0,)"
            R"("memo":"Setoran modal"},{"accountId":"ACC-4101","debit":0,"credit":1500,"memo":"Setoran modal"}]})");
        EVENTUALLY_COMPARE(f.actions.notices, QStringList{"Jurnal berhasil diposting"});
        EVENTUALLY_VERIFY(f.server.requestsTo(kAccounts).size() > reads);
    }

    // Rows for amounts the journal form refuses. A comma fraction ("1,5") and a group that is not
    // three digits ("1.50") are both refused with the same amount message as zero and empty.
    void badJournalInputKeepsTheFormOpen_data()
    {
        QTest::addColumn<QString>("amount");
        QTest::addColumn<bool>("sameAccounts");
        QTest::addColumn<QString>("message");
        const QString amountMessage = QStringLiteral("Isi jumlah dalam rupiah bulat lebih dari 0, misalnya 1.500");
        QTest::newRow("zero") << "0" << false << amountMessage;
        QTest::newRow("empty") << "" << false << amountMessage;
        QTest::newRow("a fraction") << "1,5" << false << amountMessage;
        QTest::newRow("badly grouped") << "1.50" << false << amountMessage;
        QTest::newRow("one account twice") << "250" << true << "Akun debit dan akun kredit harus berbeda";
    }

    void badJournalInputKeepsTheFormOpen()
    {
        QFETCH(QString, amount);
        QFETCH(bool, sameAccounts);
        QFETCH(QString, message);
        FinancialFixture f;
        f.actions.formWindow = &f.window;
        useTwoAccounts(f);
        f.open();
        press(f, "ledgerJournal");
        QDialog* form = shownForm(f);
        typeInto(form, QStringLiteral("journalAmount"), amount);
        // The debit already defaults to index 0, so setting the credit to index 0 picks the same
        // account on both sides.
        if (sameAccounts)
            form->findChild<QComboBox*>(QStringLiteral("journalCredit"))->setCurrentIndex(0);
        pressSave(form);
        EVENTUALLY_COMPARE(formMessage(form), message);
        QVERIFY(form->isVisible());
        // Validation happens in the form, so a refused input must never reach the server.
        QCOMPARE(f.server.requestsTo(kJournals).size(), 0);
    }

    // A 400 answer gives a notice with the failure prefix, followed by the server text. The
    // accounts read count must stay where it was, because only a successful post reloads.
    void aRefusedJournalSaysSoAndDoesNotReload()
    {
        FinancialFixture f;
        f.actions.formWindow = &f.window;
        useTwoAccounts(f);
        f.server.script("POST", kJournals, FakeAnswer::json(400, R"({"message":"Periode terkunci"})"));
        f.open();
        const qsizetype reads = f.server.requestsTo(kAccounts).size();
        press(f, "ledgerJournal");
        QDialog* form = shownForm(f);
        typeInto(form, QStringLiteral("journalAmount"), QStringLiteral("250"));
        pressSave(form);
        EVENTUALLY_COMPARE(f.actions.notices.size(), 1);
        QVERIFY2(f.actions.notices.first().startsWith(QStringLiteral("Jurnal belum diposting: ")),
                 qPrintable(f.actions.notices.first()));
        QCOMPARE(f.server.requestsTo(kAccounts).size(), reads);
    }

    void standardAccounts_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("notice");
        QTest::newRow("accepted") << 200 << "Akun standar berhasil disiapkan";
        QTest::newRow("server unreachable") << 503 << "Akun standar disimpan lokal; menunggu sinkronisasi";
        // The refused case is a prefix: the server's reason follows the colon, so the test uses
        // `startsWith`.
        QTest::newRow("refused") << 403 << "Akun standar tersedia lokal; server menolak permintaan: ";
    }

    void standardAccounts()
    {
        QFETCH(int, status);
        QFETCH(QString, notice);
        FinancialFixture f;
        f.server.script("POST", kDefaults, FakeAnswer::json(status, "{}"));
        f.serverDown();
        f.open();
        // The standard accounts are requested twice. After each press the page and the local table
        // both hold exactly 9 accounts, so a second request must not duplicate local rows,
        // whatever the server answered.
        for (int time = 1; time <= 2; ++time) {
            press(f, "ledgerDefaults");
            EVENTUALLY_COMPARE(f.actions.notices.size(), time);
            QVERIFY2(f.actions.notices.last().startsWith(notice), qPrintable(f.actions.notices.last()));
            f.waitForLoad();
            EVENTUALLY_COMPARE(f.page->state().ledgerAccounts.size(), 9);
            QCOMPARE(localDefaultAccounts(f), 9);
        }
        EVENTUALLY_COMPARE(f.page->state().ledgerAccounts.size(), 9);
    }

    void lockingTheMonthOfThePeriodEnd()
    {
        FinancialFixture f;
        // The two scripted answers are used in order: the first lock succeeds with 200, the second
        // gets 409 and must give the failure notice.
        f.server.script("POST", kLock, {FakeAnswer::json(200, "{}"), FakeAnswer::json(409, R"({"message":"x"})")});
        f.open();
        choosePeriodRange(f, QDate(2023, 3, 1), QDate(2023, 3, 31));
        press(f, "ledgerLockMonth");
        QDialog* question = shownQuestion(f, QStringLiteral("lockPeriod"));
        // The question names the month of the period end, here March 2023 from the chosen range.
        // The lock body carries the same year and month.
        QCOMPARE(questionText(question), QStringLiteral("Jurnal bulan 3/2023 tidak dapat ditambah setelah dikunci."));
        // Enter answers "Batal".
        const QPointer<QDialog> declined(question);
        QTest::keyClick(question, Qt::Key_Return);
        EVENTUALLY_VERIFY(!declined);
        QCOMPARE(f.server.requestsTo(kLock).size(), 0);
        press(f, "ledgerLockMonth");
        question = shownQuestion(f, QStringLiteral("lockPeriod"));
        answer(question, true);
        EVENTUALLY_COMPARE(f.actions.notices, QStringList{"Periode 3/2023 telah dikunci"});
        QCOMPARE(bodyOf(f.server.requestsTo(kLock).at(0)).dump(), R"({"year":2023,"month":3})");

        press(f, "ledgerLockMonth");
        answer(shownQuestion(f, QStringLiteral("lockPeriod")), true);
        EVENTUALLY_COMPARE(f.actions.notices.size(), 2);
        QVERIFY(f.actions.notices.last().startsWith(QStringLiteral("Periode belum dikunci: ")));
    }

    // `reasons` is only used when it is an array, whose items are joined as bullet lines. A
    // missing or non-array value falls back to the generic text.
    void yearNotReadyTexts()
    {
        QCOMPARE(yearNotReadyText(Json::parse(R"({"ready":false})")), QStringLiteral("Periksa arsip dan jurnal."));
        QCOMPARE(yearNotReadyText(Json::parse(R"({"reasons":"Arsip kurang"})")),
                 QStringLiteral("Periksa arsip dan jurnal."));
        QCOMPARE(yearNotReadyText(Json::parse(R"({"reasons":["Arsip Mei kurang","Jurnal belum seimbang"]})")),
                 QStringLiteral("• Arsip Mei kurang\n• Jurnal belum seimbang"));
    }

    // Each row gives the sensitive token the actions hold and the server's close answer.
    // `alreadyClosed` counts as success and gives the same notice as closed, while `closed:false`
    // alone gives the unconfirmed notice.
    void closingAYear_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("no token sends nothing") << ""
                                                << "{}" << QStringList();
        QTest::newRow("closed") << "T-1"
                                << R"({"closed":true})"
                                << QStringList{"Tahun 2022 sudah dikunci. Unduh laporan Tutup Tahun untuk arsip."};
        QTest::newRow("already closed is success")
            << "T-1"
            << R"({"closed":false,"alreadyClosed":true})"
            << QStringList{"Tahun 2022 sudah dikunci. Unduh laporan Tutup Tahun untuk arsip."};
        QTest::newRow("unconfirmed") << "T-1"
                                     << R"({"closed":false})"
                                     << QStringList{"Penutupan tahun belum dikonfirmasi server."};
    }

    void closingAYear()
    {
        QFETCH(QString, token);
        QFETCH(QString, answer);
        QFETCH(QStringList, notices);
        FinancialFixture f;
        if (!token.isEmpty())
            f.actions.sensitiveToken = token;
        // The year field is left untouched, so the dialog's default year must be 2022 for this
        // readiness path to be hit.
        f.server.script("GET", QStringLiteral("/api/v1/financial/ledger/years/2022/readiness"),
                        FakeAnswer::json(200, R"({"ready":true,"monthlyArchives":24,"branches":2})"));
        f.server.script("POST", kYearClose, FakeAnswer::json(200, answer.toUtf8()));
        f.open();
        press(f, "ledgerCloseYear");
        QDialog* year = shownQuestion(f, QStringLiteral("closingYearDialog"));
        year->findChild<QPushButton*>(QStringLiteral("closingYearReview"))->click();
        QDialog* question = shownQuestion(f, QStringLiteral("yearClose"));
        // The confirmation text is built from `monthlyArchives` and `branches` in the readiness
        // answer: 24 archives, 2 branches.
        QVERIFY(questionText(question).startsWith(QStringLiteral("24 arsip bulanan untuk 2 cabang lengkap.")));
        ::tessaly::testing::answer(question, true);
        // The owner authorization is requested even when no token follows. Without a token nothing
        // is posted and no notice appears.
        EVENTUALLY_COMPARE(f.actions.authorizations,
                           QStringList{"YEAR_CLOSING Tutup tahun 2022 memerlukan verifikasi TOTP Pemilik."});
        if (token.isEmpty()) {
            QCOMPARE(f.server.requestsTo(kYearClose).size(), 0);
            QCOMPARE(f.actions.notices, QStringList());
            return;
        }
        EVENTUALLY_COMPARE(f.actions.notices, notices);
        const FakeRequest sent = f.server.requestsTo(kYearClose).at(0);
        QCOMPARE(bodyOf(sent).dump(), R"({"year":2022})");
        // The token travels in the `X-Sensitive-Action-Token` header, not in the body, which holds
        // only the year.
        QCOMPARE(sent.header("X-Sensitive-Action-Token"), token.toUtf8());
    }

    void aYearThatIsNotReadyOrNoWholeNumber()
    {
        FinancialFixture f;
        f.server.script("GET", QStringLiteral("/api/v1/financial/ledger/years/2021/readiness"),
                        FakeAnswer::json(200, R"({"ready":false,"reasons":null})"));
        f.open();
        press(f, "ledgerCloseYear");
        QDialog* year = shownQuestion(f, QStringLiteral("closingYearDialog"));
        // An empty year is refused inside the dialog. The dialog stays open with its message shown
        // and no readiness request is made.
        typeInto(year, QStringLiteral("closingYearField"), QString());
        year->findChild<QPushButton*>(QStringLiteral("closingYearReview"))->click();
        QVERIFY(year->isVisible());
        QVERIFY(year->findChild<QLabel*>(QStringLiteral("closingYearMessage"))->isVisible());
        typeInto(year, QStringLiteral("closingYearField"), QStringLiteral("2021"));
        year->findChild<QPushButton*>(QStringLiteral("closingYearReview"))->click();
        // With `ready` false and `reasons` null, the refusal shows the generic text, and answering
        // it requests no authorization.
        QDialog* refusal = shownQuestion(f, QStringLiteral("yearNotReady"));
        QCOMPARE(questionText(refusal), QStringLiteral("Periksa arsip dan jurnal."));
        answer(refusal, true);
        QCOMPARE(f.actions.authorizations, QStringList());
    }

    void aFailedReadinessCheckIsTold()
    {
        FinancialFixture f;
        f.server.script("GET", QStringLiteral("/api/v1/financial/ledger/years/2022/readiness"),
                        FakeAnswer::json(403, R"({"message":"no"})"));
        f.open();
        press(f, "ledgerCloseYear");
        shownQuestion(f, QStringLiteral("closingYearDialog"))
            ->findChild<QPushButton*>(QStringLiteral("closingYearReview"))
            ->click();
        // A 403 on the readiness check becomes one notice with the failure prefix, not a not-ready
        // question.
        EVENTUALLY_COMPARE(f.actions.notices.size(), 1);
        QVERIFY(f.actions.notices.first().startsWith(QStringLiteral("Tutup tahun gagal: ")));
    }
};

class CardFeeTabTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void feeCards_data()
    {
        QTest::addColumn<QString>("fee");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        // A blank acquirer falls back to the word "Acquirer". The net amount is gross minus fee,
        // 100000 − 1500 = 98500. A given `sync_status` is shown as is.
        QTest::newRow("blank acquirer")
            << R"({"acquirer":"  ","sale_id":"S-1","gross_amount":100000,"fee_amount":1500,"sync_status":"pending"})"
            << "Acquirer · S-1"
            << "Bruto Rp100.000 · MDR Rp1.500 · Bersih Rp98.500\nTidak dibebankan ke pelanggan · pending";
        // camelCase keys are read as well as snake_case, and a gross amount sent as a string is
        // accepted: 50000 − 750 = 49250. Without `sync_status`, the card shows the stored label.
        QTest::newRow("camelCase from the server")
            << R"({"acquirer":"BCA","saleId":"S-2","grossAmount":"50000","feeAmount":750})"
            << "BCA · S-2"
            << "Bruto Rp50.000 · MDR Rp750 · Bersih Rp49.250\nTidak dibebankan ke pelanggan · tersimpan";
        // An empty object still yields a card, with an empty sale id and all amounts zero.
        QTest::newRow("nothing known") << "{}"
                                       << "Acquirer · "
                                       << "Bruto Rp0 · MDR Rp0 · Bersih Rp0\nTidak dibebankan ke pelanggan · tersimpan";
    }

    void feeCards()
    {
        QFETCH(QString, fee);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        const CommercialCard card = cardFeeCard(Json::parse(fee.toStdString()));
        QCOMPARE(card.title, title);
        QCOMPARE(card.subtitle, subtitle);
    }

    void theLastDayOfThePeriodIsListedToItsEnd()
    {
        FinancialFixture f;
        // With the server down, the tab lists fees from the local `merchant_card_fees` table
        // filled below.
        f.serverDown();
        const auto addFee = [&f](const QString& id, const QString& occurredAt) {
            f.execute(QStringLiteral("INSERT INTO merchant_card_fees (id, sale_id, branch_id, occurred_at, "
                                     "gross_amount, fee_amount, actor_id) VALUES (?, ?, 'BRANCH-001', ?, 100000, "
                                     "1500, 'USR-001')"),
                      {id, id + QStringLiteral("-SALE"), occurredAt});
        };
        // One fee at 23:59 on the period's last day and one at midnight the next day. Only the
        // first may be listed, so the period end covers its whole last day and stops before the
        // next one.
        addFee(QStringLiteral("F-LATE"), QStringLiteral("2023-11-15T23:59:00"));
        addFee(QStringLiteral("F-NEXT"), QStringLiteral("2023-11-16T00:00:00"));
        f.open();
        // Tab 6 is taken as the card fee tab here, and tab 7 as the tax tab in `rulesAndReport`.
        f.page->setCurrentTab(6);
        QCOMPARE(f.page->state().cardFees.size(), 1);
        QCOMPARE(QString::fromStdString(f.page->state().cardFees.first().value("id", std::string())),
                 QStringLiteral("F-LATE"));
        QVERIFY(f.page->findChild<QLabel*>(QStringLiteral("cardFeeSubheading"))->isVisibleTo(f.page));
    }
};

class TaxTabTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Both ends, 0 and 100, are accepted, and a comma works as the decimal mark. Out of range,
    // non-numeric and empty input give no value.
    void ratesFromZeroToAHundred_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("rate");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("zero") << "0" << 0.0 << true;
        QTest::newRow("a hundred") << "100" << 100.0 << true;
        QTest::newRow("with a comma") << "2,5" << 2.5 << true;
        QTest::newRow("above") << "100.5" << 0.0 << false;
        QTest::newRow("below") << "-1" << 0.0 << false;
        QTest::newRow("no number") << "abc" << 0.0 << false;
        QTest::newRow("empty") << "" << 0.0 << false;
    }

    void ratesFromZeroToAHundred()
    {
        QFETCH(QString, typed);
        QFETCH(double, rate);
        QFETCH(bool, accepted);
        const std::optional<double> read = taxRatePercent(typed);
        QCOMPARE(read.has_value(), accepted);
        if (accepted)
            QCOMPARE(*read, rate);
    }

    void theDialogAcceptedUnchanged()
    {
        FinancialFixture f;
        f.actions.formWindow = &f.window;
        f.server.script("POST", kTaxRules, FakeAnswer::json(201, "{}"));
        f.open();
        press(f, "taxAddRule");
        // Saving the form untouched sends its defaults: name PPN, rate 11, price not inclusive,
        // active, no branch or product, and the fixture's date as `effectiveFrom`.
        pressSave(shownForm(f));
        EVENTUALLY_COMPARE(postsTo(f, kTaxRules).size(), 1);
        QCOMPARE(bodyOf(postsTo(f, kTaxRules).at(0)).dump(),
                 R"({"branchId":null,"productId":null,"name":"PPN","ratePercent":11,"priceInclusive":false,)"
                 R"("active":true,"effectiveFrom":"2023-11-15"})");
        EVENTUALLY_COMPARE(f.actions.notices, QStringList{"Aturan pajak berhasil dibuat"});
    }

    void aChosenBranchProductAndInclusivePrice()
    {
        FinancialFixture f;
        f.actions.formWindow = &f.window;
        f.server.script("POST", kTaxRules, FakeAnswer::json(400, R"({"message":"bad"})"));
        f.open();
        press(f, "taxAddRule");
        QDialog* form = shownForm(f);
        QComboBox* branch = form->findChild<QComboBox*>(QStringLiteral("taxBranch"));
        // The first branch choice means all branches and maps to a null `branchId`. Index 2 maps
        // to BRANCH-002 in the body.
        QCOMPARE(choiceTexts(branch), (QStringList{"Semua cabang", "Pusat", "Cabang Dua"}));
        branch->setCurrentIndex(2);
        // The spaces check that the product id is trimmed. The rate "2.5" shows that the form also
        // accepts a dot as the decimal mark.
        typeInto(form, QStringLiteral("taxProduct"), QStringLiteral("  P-1 "));
        typeInto(form, QStringLiteral("taxRate"), QStringLiteral("2.5"));
        form->findChild<QCheckBox*>(QStringLiteral("taxInclusive"))->setChecked(true);
        pressSave(form);
        EVENTUALLY_COMPARE(f.actions.notices.size(), 1);
        QVERIFY(f.actions.notices.first().startsWith(QStringLiteral("Aturan pajak belum dibuat: ")));
        // The body is still checked after the 400 answer, to confirm the chosen values were sent
        // even though the server refused them.
        QCOMPARE(bodyOf(postsTo(f, kTaxRules).at(0)).dump(),
                 R"({"branchId":"BRANCH-002","productId":"P-1","name":"PPN","ratePercent":2.5,"priceInclusive":true,)"
                 R"("active":true,"effectiveFrom":"2023-11-15"})");
    }

    void badRulesKeepTheFormOpen_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("message");
        // A name of only spaces counts as blank. An empty or out-of-range rate gets the single
        // rate message, and neither case is posted.
        QTest::newRow("blank name") << "   "
                                    << "11"
                                    << "Isi nama pajak";
        QTest::newRow("rate above") << "PPN"
                                    << "100.5"
                                    << "Tarif persen harus berupa angka dari 0 sampai 100";
        QTest::newRow("no rate") << "PPN"
                                 << ""
                                 << "Tarif persen harus berupa angka dari 0 sampai 100";
    }

    void badRulesKeepTheFormOpen()
    {
        QFETCH(QString, name);
        QFETCH(QString, rate);
        QFETCH(QString, message);
        FinancialFixture f;
        f.actions.formWindow = &f.window;
        f.open();
        press(f, "taxAddRule");
        QDialog* form = shownForm(f);
        typeInto(form, QStringLiteral("taxName"), name);
        typeInto(form, QStringLiteral("taxRate"), rate);
        pressSave(form);
        EVENTUALLY_COMPARE(formMessage(form), message);
        QVERIFY(form->isVisible());
        QCOMPARE(postsTo(f, kTaxRules).size(), 0);
    }

    void rulesAndReport()
    {
        // A rule without `active`, branch, product or inclusive flag shows as inactive, for all
        // branches and products, with tax added on top of the price.
        const CommercialCard rule = taxRuleCard(Json::parse(R"({"name":"PPN","rate_percent":11})"));
        QCOMPARE(rule.title, QStringLiteral("PPN · 11%"));
        QCOMPARE(rule.subtitle, QStringLiteral("Semua cabang · Semua produk · Pajak ditambahkan"));
        QCOMPARE(rule.chip, QStringLiteral("Nonaktif"));
        FinancialFixture f;
        f.scriptList(QStringLiteral("/api/v1/financial/taxes/report"),
                     {Json::parse(R"({"date":"2023-11-01","transactions":4,"taxable_base":100000,"tax":11000})"),
                      Json::parse(R"({"date":"2023-11-02","transactions":1,"taxable_base":"5000","tax":550})")});
        f.open();
        f.page->setCurrentTab(7);
        FinanceRowList* report = rowList(f, "taxReport");
        // Report rows read `taxable_base` as a number or a string. Only the first row's subtitle
        // is checked, with the amount formatted with dot grouping.
        QCOMPARE(cardTitles(report), (QStringList{"2023-11-01 · 4 transaksi", "2023-11-02 · 1 transaksi"}));
        QCOMPARE(report->cards()->cardAt(0).subtitle, QStringLiteral("Dasar pengenaan Rp100.000"));
        // No rules are scripted, so the rules list is hidden and the empty placeholder is shown in
        // its place.
        QVERIFY(!rowList(f, "taxRules")->isVisibleTo(f.page));
        QVERIFY(f.page->findChild<QWidget*>(QStringLiteral("taxNoRules"))->isVisibleTo(f.page));
    }
};

TESSALY_TEST(GeneralLedgerTest)
TESSALY_TEST(CardFeeTabTest)
TESSALY_TEST(TaxTabTest)
#include "ledger_tax_test.moc"
