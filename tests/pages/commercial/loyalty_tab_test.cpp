/*
 * Drives the loyalty tab of the commercial page through CommercialFixture. The fake server is
 * scripted with one account and the page is opened. Each check then acts on the account's card,
 * menu or dialogs and inspects notices, requests seen by the fake server, the local loyalty cache,
 * the outbox and settings. A consent change falls back to the outbox when the server is
 * unreachable, but voucher issuing and point changes need the server. A failed point change is not
 * queued; a failed voucher is kept so that a retry with the same value reuses the same request.
 * Each answer is scripted before the step that sends the request.
 */
#include "commercial_fixture.h"

#include "data/database/commercial_cache.h"
#include "data/database/outbox_store.h"
#include "data/database/settings_store.h"
#include "pages/commercial/commercial_cards.h"
#include "pages/commercial/commercial_management_page.h"
#include "pages/commercial/loyalty_tab.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The account id "C/1" appears with its slash encoded as %2F in every request path, so the paths
// compared here are written in that encoded form.
const QString kVouchers = QStringLiteral("/api/v1/commercial/loyalty/accounts/C%2F1/vouchers");
const QString kAdjust = QStringLiteral("/api/v1/commercial/loyalty/accounts/C%2F1/adjust");

// One account, "C/1" (its id is encoded in every path), with the consent key of the server's choice.
void openWithAccount(CommercialFixture& f, const char* consentKey, bool consent)
{
    // The list is scripted before open() so the first load returns this account; the key name
    // varies to check that both spellings are read.
    f.scriptList(kLoyaltyPath, {Json{{"customer_id", "C/1"},
                                     {"customer_name", "budi"},
                                     {"phone", "0812"},
                                     {"tier", "GOLD"},
                                     {"balance", 5200},
                                     {consentKey, consent}}});
    f.open();
}

// Counts as enabled only when the first card button is the points button and it is enabled, so the
// check also pins the points button to the first position.
bool pointsButtonEnabled(const CommercialCard& card)
{
    return card.buttons.at(0).name == QLatin1String("points") && card.buttons.at(0).enabled;
}

}  // namespace

class LoyaltyTabTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The "none" row keeps the snake_case key with false, so it checks an account that declined
    // rather than one with no key.
    void consentIsReadFromEitherKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("consent");
        QTest::newRow("snake_case") << "loyalty_consent" << true;
        QTest::newRow("camelCase") << "loyaltyConsent" << true;
        QTest::newRow("none") << "loyalty_consent" << false;
    }
    void consentIsReadFromEitherKey()
    {
        QFETCH(QString, key);
        QFETCH(bool, consent);
        CommercialFixture f;
        openWithAccount(f, key.toUtf8().constData(), consent);
        // The letter is the name's first letter in upper case ("budi" gives "B"). The subtitle
        // joins phone, tier and consent text with " · ", and the trailing text is the balance
        // followed by "poin". Only a consenting account gets REVOKE and VOUCHER; otherwise the
        // menu offers CONSENT alone.
        const CommercialCard card = f.loyaltyCard(0);
        QCOMPARE(card.letter, QStringLiteral("B"));
        QCOMPARE(card.subtitle, QStringLiteral("0812 · GOLD · ") + (consent ? QStringLiteral("Persetujuan aktif")
                                                                            : QStringLiteral("Belum menyetujui")));
        QCOMPARE(card.trailing, QStringLiteral("5200 poin"));
        QCOMPARE(pointsButtonEnabled(card), consent);
        QCOMPARE(LoyaltyTab::menuActions(f.page->state().loyaltyAccounts.first()),
                 consent ? QStringList({"REVOKE", "VOUCHER"}) : QStringList({"CONSENT"}));
        // Loading the list also writes each account's consent into the local loyalty cache as the
        // integer 1 or 0.
        const QList<Row> states = awaitTask(f.database.commercialCache().localLoyaltyStates());
        QCOMPARE(states.first().integer(QStringLiteral("consent")), consent ? 1 : 0);
    }

    // Both the consent POST and the reload GET answer 503. The consent is therefore stored
    // locally, with points 5200 kept and consent 1. One outbox entry is queued, holding the
    // encoded endpoint and the payload granted true with source POS_IN_PERSON. The notice tells
    // the user it waits for sync.
    void consentWithTheServerUnreachableWaitsInTheOutbox()
    {
        CommercialFixture f;
        openWithAccount(f, "loyalty_consent", false);
        f.server.script("POST", QStringLiteral("/api/v1/commercial/loyalty/accounts/C%2F1/consent"),
                        FakeAnswer::reply(503));
        f.server.script("GET", kLoyaltyPath, FakeAnswer::reply(503));
        f.chooseLoyaltyAction(0, QStringLiteral("CONSENT"));
        QDialog* dialog = f.dialog(QStringLiteral("consentDialog"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(),
                 QStringLiteral("Persetujuan program loyalitas"));
        // Pressing Return in the dialog confirms it, without pressing a named confirm button.
        QTest::keyClick(dialog, Qt::Key_Return);
        // The request completes asynchronously, so the notice is awaited rather than compared at
        // once.
        EVENTUALLY_COMPARE(f.actions.notices, QStringList({"Persetujuan disimpan lokal; menunggu sinkronisasi"}));
        const QList<Row> states = awaitTask(f.database.commercialCache().localLoyaltyStates());
        QCOMPARE(states.first().integer(QStringLiteral("points")), 5200);
        QCOMPARE(states.first().integer(QStringLiteral("consent")), 1);
        const QList<Row> outbox = awaitTask(OutboxStore(f.database).pending());
        QCOMPARE(outbox.size(), 1);
        QCOMPARE(outbox.first().text(QStringLiteral("endpoint")),
                 QStringLiteral("/api/v1/commercial/loyalty/accounts/C%2F1/consent"));
        QCOMPARE(toJsonText(parseJson(outbox.first().text(QStringLiteral("payload")))),
                 toJsonText(Json({{"granted", true}, {"source", "POS_IN_PERSON"}})));
    }

    // Refused rows: a zero value, a negative minimum, a decimal comma in either field, and an
    // empty value. A valid entry has a positive whole value, and a minimum that is blank or a
    // non-negative whole amount.
    void refusedVoucherEntriesKeepTheDialogOpen_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("minimum");
        QTest::newRow("value zero") << "0"
                                    << "";
        QTest::newRow("minimum below zero") << "10.000"
                                            << "-5";
        QTest::newRow("decimal comma") << "10,5"
                                       << "";
        QTest::newRow("cents in the minimum") << "Rp 20.000"
                                              << "12,50";
        QTest::newRow("empty value") << ""
                                     << "";
    }
    void refusedVoucherEntriesKeepTheDialogOpen()
    {
        QFETCH(QString, value);
        QFETCH(QString, minimum);
        CommercialFixture f;
        openWithAccount(f, "loyalty_consent", true);
        f.chooseLoyaltyAction(0, QStringLiteral("VOUCHER"));
        QDialog* dialog = f.dialog(QStringLiteral("voucherDialog"));
        f.type(dialog, QStringLiteral("voucherValue"), value);
        f.type(dialog, QStringLiteral("voucherMinimum"), minimum);
        f.press(dialog, QStringLiteral("voucherDialogConfirm"));
        // After a refusal the dialog stays open with its message and the typed value is kept, so
        // the user can correct it; nothing reaches the vouchers path.
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("voucherDialogMessage"))->text(),
                 QStringLiteral("Isi nilai voucher positif dan minimum belanja yang valid"));
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("voucherValue"))->text(), value);
        QCOMPARE(f.server.requestsTo(kVouchers).size(), 0);
    }

    // A blank minimum is sent as 0, and Return in the value field submits. expiresAt is the
    // clock's now plus 2,592,000 seconds, which is 30 × 86,400, so 30 days, matching "berlaku 30
    // hari". The value "Rp 15.000" is sent as 15000.
    void aVoucherIsSentWithABlankMinimumAsZero()
    {
        CommercialFixture f;
        openWithAccount(f, "loyalty_consent", true);
        f.server.script("POST", kVouchers, FakeAnswer::json(200, R"({"code":"VC-77"})"));
        f.chooseLoyaltyAction(0, QStringLiteral("VOUCHER"));
        QDialog* dialog = f.dialog(QStringLiteral("voucherDialog"));
        f.type(dialog, QStringLiteral("voucherValue"), QStringLiteral("Rp 15.000"));
        QTest::keyClick(dialog->findChild<QLineEdit*>(QStringLiteral("voucherValue")), Qt::Key_Return);
        EVENTUALLY_COMPARE(f.actions.notices, QStringList({"Voucher VC-77 berlaku 30 hari"}));
        const Json body = f.server.requestsTo(kVouchers).first().bodyJson();
        QCOMPARE(toJsonText(body["value"]), toJsonText(Json(15000)));
        QCOMPARE(toJsonText(body["minimumSpend"]), toJsonText(Json(0)));
        QCOMPARE(toJsonText(body["expiresAt"]),
                 toJsonText(Json(toStdString(toIsoUtc(f.clock.now() + std::chrono::seconds(2'592'000))))));
        // After a success no pending voucher remains under the setting key built from the
        // unencoded id "C/1".
        QVERIFY(!awaitTask(SettingsStore(f.database).setting(QStringLiteral("pending_loyalty_voucher_C/1"))));
    }

    // The first attempt gets 503 and the second 200. "25.000" and "25000" both read as 25000, so
    // the second entry counts as the same voucher. Although the clock moved five minutes, the
    // retry carries the same idempotency key and an identical body, expiry included. The kept
    // request is therefore resent rather than rebuilt, and nothing is left pending or queued
    // afterwards.
    void aVoucherRetriedAfterAFailureIsTheSameRequest()
    {
        CommercialFixture f;
        openWithAccount(f, "loyalty_consent", true);
        f.server.script("POST", kVouchers,
                        QList<FakeAnswer>{FakeAnswer::reply(503), FakeAnswer::json(200, R"({"code":"VC-1"})")});
        // Opens the voucher action from the menu again for every attempt, then types one value and
        // confirms.
        const auto issue = [&](const QString& value) {
            f.chooseLoyaltyAction(0, QStringLiteral("VOUCHER"));
            QDialog* dialog = f.dialog(QStringLiteral("voucherDialog"));
            f.type(dialog, QStringLiteral("voucherValue"), value);
            f.press(dialog, QStringLiteral("voucherDialogConfirm"));
        };
        issue(QStringLiteral("25.000"));
        EVENTUALLY_COMPARE(f.actions.notices.size(), 1);
        QVERIFY(f.actions.notices.first().startsWith(
            QStringLiteral("Penerbitan voucher memerlukan koneksi dan sesi online: ")));
        f.clock.advance(std::chrono::minutes(5));
        issue(QStringLiteral("25000"));
        EVENTUALLY_COMPARE(f.actions.notices.size(), 2);
        QCOMPARE(f.actions.notices.last(), QStringLiteral("Voucher VC-1 berlaku 30 hari"));
        const QList<FakeRequest> sent = f.server.requestsTo(kVouchers);
        QCOMPARE(sent.size(), 2);
        QCOMPARE(sent.at(1).header("idempotency-key"), sent.at(0).header("idempotency-key"));
        QCOMPARE(toJsonText(sent.at(1).bodyJson()), toJsonText(sent.at(0).bodyJson()));
        QVERIFY(!awaitTask(SettingsStore(f.database).setting(QStringLiteral("pending_loyalty_voucher_C/1"))));
        QCOMPARE(awaitTask(OutboxStore(f.database).pending()).size(), 0);
    }

    // Answers are 503, 409, 503. The 5000 voucher fails and is kept. Typing 6000 differs from it,
    // so a new idempotency key is used. That request's 409 leaves no pending setting. A third try
    // with the same 6000 gets yet another key, because the refused request was not kept.
    void aKeptVoucherGoesOnAFinalRefusalOrOtherEntries()
    {
        CommercialFixture f;
        openWithAccount(f, "loyalty_consent", true);
        f.server.script("POST", kVouchers,
                        QList<FakeAnswer>{FakeAnswer::reply(503), FakeAnswer::reply(409), FakeAnswer::reply(503)});
        const auto issue = [&](const QString& value) {
            f.chooseLoyaltyAction(0, QStringLiteral("VOUCHER"));
            QDialog* dialog = f.dialog(QStringLiteral("voucherDialog"));
            f.type(dialog, QStringLiteral("voucherValue"), value);
            f.press(dialog, QStringLiteral("voucherDialogConfirm"));
        };
        issue(QStringLiteral("5000"));
        EVENTUALLY_COMPARE(f.actions.notices.size(), 1);
        issue(QStringLiteral("6000"));
        EVENTUALLY_COMPARE(f.actions.notices.size(), 2);
        const QList<FakeRequest> sent = f.server.requestsTo(kVouchers);
        QVERIFY(sent.at(1).header("idempotency-key") != sent.at(0).header("idempotency-key"));
        QVERIFY(!awaitTask(SettingsStore(f.database).setting(QStringLiteral("pending_loyalty_voucher_C/1"))));
        issue(QStringLiteral("6000"));
        EVENTUALLY_COMPARE(f.actions.notices.size(), 3);
        QVERIFY(f.server.requestsTo(kVouchers).at(2).header("idempotency-key") != sent.at(1).header("idempotency-key"));
    }

    // Refused rows: a zero change, a change that is not a number, and a reason with only four
    // characters once surrounding blanks are trimmed. The message asks for a reason of at least
    // five characters.
    void refusedPointChangesKeepTheDialogOpen_data()
    {
        QTest::addColumn<QString>("points");
        QTest::addColumn<QString>("reason");
        QTest::newRow("zero") << "0"
                              << "Koreksi saldo";
        QTest::newRow("no number") << "lima"
                                   << "Koreksi saldo";
        QTest::newRow("four characters") << "10"
                                         << "  abcd  ";
    }
    void refusedPointChangesKeepTheDialogOpen()
    {
        QFETCH(QString, points);
        QFETCH(QString, reason);
        CommercialFixture f;
        // The camelCase consent key is used here, so the points button must be enabled through
        // that spelling too.
        openWithAccount(f, "loyaltyConsent", true);
        f.clickLoyaltyButton(0, QStringLiteral("points"));
        QDialog* dialog = f.dialog(QStringLiteral("pointsDialog"));
        f.type(dialog, QStringLiteral("pointsChange"), points);
        f.type(dialog, QStringLiteral("pointsReason"), reason);
        f.press(dialog, QStringLiteral("pointsDialogConfirm"));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("pointsDialogMessage"))->text(),
                 QStringLiteral("Isi perubahan poin dan alasan minimal 5 karakter"));
        QCOMPARE(f.server.requestsTo(kAdjust).size(), 0);
    }

    // The adjust body carries the signed change and the trimmed reason. The server returns its
    // balance as text. Afterwards the list is fetched a second time, so two requests reach the
    // loyalty path: the first load and the reload.
    void aPointChangeIsSentStoredAndReloaded()
    {
        CommercialFixture f;
        openWithAccount(f, "loyalty_consent", true);
        f.server.script("POST", kAdjust, FakeAnswer::json(200, R"({"balance":"5150"})"));
        f.clickLoyaltyButton(0, QStringLiteral("points"));
        QDialog* dialog = f.dialog(QStringLiteral("pointsDialog"));
        f.type(dialog, QStringLiteral("pointsChange"), QStringLiteral("-50"));
        f.type(dialog, QStringLiteral("pointsReason"), QStringLiteral(" Tukar hadiah "));
        f.press(dialog, QStringLiteral("pointsDialogConfirm"));
        EVENTUALLY_COMPARE(f.actions.notices, QStringList({"Saldo poin diperbarui"}));
        QCOMPARE(toJsonText(f.server.requestsTo(kAdjust).first().bodyJson()),
                 toJsonText(Json({{"points", -50}, {"reason", "Tukar hadiah"}})));
        // Besides the reload, the local state keeps consent 1, as the comment below says.
        QCOMPARE(f.server.requestsTo(kLoyaltyPath).size(), 2);
        // The reload stored the server's balance again; the consent stayed.
        const QList<Row> states = awaitTask(f.database.commercialCache().localLoyaltyStates());
        QCOMPARE(states.first().integer(QStringLiteral("consent")), 1);
    }

    // A 503 on the adjust path gives a failure notice, and the change is not queued in the outbox.
    // The list is not reloaded, so the loyalty path still has its single first request.
    void aFailedPointChangeIsNeverQueued()
    {
        CommercialFixture f;
        openWithAccount(f, "loyalty_consent", true);
        f.server.script("POST", kAdjust, FakeAnswer::reply(503));
        f.clickLoyaltyButton(0, QStringLiteral("points"));
        QDialog* dialog = f.dialog(QStringLiteral("pointsDialog"));
        f.type(dialog, QStringLiteral("pointsChange"), QStringLiteral("20"));
        f.type(dialog, QStringLiteral("pointsReason"), QStringLiteral("Bonus ulang tahun"));
        f.press(dialog, QStringLiteral("pointsDialogConfirm"));
        EVENTUALLY_COMPARE(f.actions.notices.size(), 1);
        QVERIFY(f.actions.notices.first().startsWith(QStringLiteral("Penyesuaian poin gagal: ")));
        QCOMPARE(awaitTask(OutboxStore(f.database).pending()).size(), 0);
        QCOMPARE(f.server.requestsTo(kLoyaltyPath).size(), 1);
    }
};

// The moc include that follows is needed because this Q_OBJECT class is declared in the .cpp.
TESSALY_TEST(LoyaltyTabTest)
#include "loyalty_tab_test.moc"
