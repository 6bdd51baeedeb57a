/*
 * Covers the price-rule tab: how a rule row becomes a card, which rules get two decision buttons,
 * and how dialog entries are checked and turned into the record posted to the rules path. It also
 * checks how the local copy names product and branch, and how submissions and decisions pass an
 * authorisation step that yields a sensitive-action token. The pure functions are called directly;
 * the dialog paths run through CommercialFixture, which opens the page and records authorisations,
 * notices and posted requests. The expected instants put local midnight at 17:00 UTC the day
 * before, a +7 hour offset, so 1 December local starts at 2025-11-30T17:00Z.
 */
#include "commercial_fixture.h"

#include "core/timestamp.h"
#include "data/database/commercial_cache.h"
#include "domain/json_reading.h"
#include "pages/commercial/commercial_cards.h"
#include "pages/commercial/commercial_management_page.h"
#include "pages/commercial/commercial_values.h"
#include "pages/commercial/price_rule_actions.h"
#include "pages/commercial/price_rules_tab.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <nlohmann/json.hpp>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kRulesPath = QStringLiteral("/api/v1/pricing/rules");

// Mixes camelCase and snake_case keys as a server row may, so priceForDisplay must read both. Both
// validity instants are local midnights at +7: 1 May and 1 June.
Json serverRule(const QString& status)
{
    return Json{{"id", "RULE-1"},
                {"productId", "P-1"},
                {"product_name", "Kopi Bubuk"},
                {"unitPrice", 15000},
                {"customer_tier", "GOLD"},
                {"minimumQuantity", 12},
                {"validFrom", "2025-04-30T17:00:00.000Z"},
                {"validUntil", "2025-05-31T17:00:00.000Z"},
                {"status", toStdString(status)}};
}

// Switches commercialTabs to index 2, which must be the price tab. It then returns the tab found
// by type; findChild returns null if no such tab exists.
PriceRulesTab* openPrices(CommercialFixture& f)
{
    f.open();
    f.page->findChild<QTabBar*>(QStringLiteral("commercialTabs"))->setCurrentIndex(2);
    return f.page->findChild<PriceRulesTab*>();
}

// Product P-1 and the December 2025 range stay fixed, so only price, minimum and reason vary.
// branchId is left empty unless a caller sets it afterwards.
commercial::PriceRuleEntries entriesWith(const QString& price, const QString& minimum, const QString& reason)
{
    commercial::PriceRuleEntries entries;
    Product product;
    product.id = QStringLiteral("P-1");
    entries.product = product;
    entries.unitPrice = price;
    entries.minimumQuantity = minimum;
    entries.reason = reason;
    entries.from = QDate(2025, 12, 1);
    entries.until = QDate(2025, 12, 31);
    return entries;
}

}  // namespace

class PriceRulesTabTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The title joins the product name and its rupiah price. The subtitle shows "Semua cabang"
    // when no branch is set, then tier and minimum, then the local days. validFrom
    // 2025-04-30T17:00Z shows as 2025-05-01. An approved rule has no buttons.
    void aRuleCardShowsItsScopeAndItsLocalDays()
    {
        const CommercialCard card = PriceRulesTab::cardOf(commercial::priceForDisplay(serverRule("APPROVED")));
        QCOMPARE(card.title, QStringLiteral("Kopi Bubuk · Rp15.000"));
        // Valid until the local midnight of 1 June: the last day is 31 May.
        QCOMPARE(card.subtitle, QStringLiteral("Semua cabang · Tier GOLD · Minimum 12\n2025-05-01 s.d. 2025-05-31"));
        QCOMPARE(card.chip, QStringLiteral("Disetujui"));
        QVERIFY(card.buttons.isEmpty());
    }

    // Only a PENDING rule with no pending sync that is not local_only gets an empty chip and two
    // decision buttons. A local copy or one waiting for the outbox shows "Menunggu" and no
    // buttons. REJECTED shows "Ditolak", and an unknown status shows its raw text.
    void decisionsAreOfferedOnlyForServerRulesThatWait_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("syncStatus");
        QTest::addColumn<bool>("localOnly");
        QTest::addColumn<QString>("chip");
        QTest::newRow("server, waiting") << "PENDING"
                                         << "" << false << "";
        QTest::newRow("local copy waiting for the outbox") << "PENDING"
                                                           << "pending" << false << "Menunggu";
        QTest::newRow("local only") << "PENDING"
                                    << "" << true << "Menunggu";
        QTest::newRow("rejected") << "REJECTED"
                                  << "" << false << "Ditolak";
        QTest::newRow("another status") << "ARCHIVED"
                                        << "synced" << false << "ARCHIVED";
    }
    void decisionsAreOfferedOnlyForServerRulesThatWait()
    {
        QFETCH(QString, status);
        QFETCH(QString, syncStatus);
        QFETCH(bool, localOnly);
        QFETCH(QString, chip);
        Json rule = commercial::priceForDisplay(serverRule(status));
        // sync_status is added only when the row names one, so the other rows check a rule without
        // that key.
        if (!syncStatus.isEmpty())
            rule["sync_status"] = toStdString(syncStatus);
        rule["local_only"] = localOnly;
        const CommercialCard card = PriceRulesTab::cardOf(rule);
        QCOMPARE(card.chip, chip);
        QCOMPARE(card.buttons.size(), chip.isEmpty() ? 2 : 0);
        QCOMPARE(card.subtitle.endsWith(QStringLiteral(" · lokal, menunggu sinkronisasi")), syncStatus == "pending");
    }

    // The price must be whole rupiah and may be grouped by points or by commas ("15,000" gives
    // 15000); 0 is allowed, while a minus, letters or "12,50" are refused. The minimum may use a
    // decimal comma ("2,5" gives 2.5) but must be above 0. The reason needs five characters after
    // trimming. Expected "1.0" shows the minimum is sent as a real number and the price as an
    // integer.
    void theDialogsEntriesAreChecked_data()
    {
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("reason");
        QTest::addColumn<QString>("unitPrice");
        QTest::addColumn<QString>("minimumQuantity");
        // An empty expected unitPrice marks a row that must be refused; the check below branches
        // on it.
        const QString refused;
        QTest::newRow("grouped by points") << "Rp 15.000"
                                           << "1"
                                           << "promo"
                                           << "15000"
                                           << "1.0";
        QTest::newRow("grouped by commas") << "15,000"
                                           << "2,5"
                                           << "promo"
                                           << "15000"
                                           << "2.5";
        QTest::newRow("free") << "0"
                              << "1"
                              << "promo"
                              << "0"
                              << "1.0";
        QTest::newRow("negative price") << "-100"
                                        << "1"
                                        << "promo" << refused << refused;
        QTest::newRow("letters") << "15rb"
                                 << "1"
                                 << "promo" << refused << refused;
        QTest::newRow("decimal comma") << "12,50"
                                       << "1"
                                       << "promo" << refused << refused;
        QTest::newRow("minimum 0") << "100"
                                   << "0"
                                   << "promo" << refused << refused;
        QTest::newRow("four letters with blanks") << "100"
                                                  << "1"
                                                  << "  abcd  " << refused << refused;
    }
    void theDialogsEntriesAreChecked()
    {
        QFETCH(QString, price);
        QFETCH(QString, minimum);
        QFETCH(QString, reason);
        QFETCH(QString, unitPrice);
        QFETCH(QString, minimumQuantity);
        const commercial::PriceRuleEntries entries = entriesWith(price, minimum, reason);
        const std::optional<QString> refusal = commercial::checkPriceRule(entries);
        if (unitPrice.isEmpty()) {
            QCOMPARE(refusal, std::optional<QString>(
                                  QStringLiteral("Isi harga dan jumlah yang valid serta alasan minimal 5 karakter.")));
            return;
        }
        QVERIFY(!refusal);
        // With no branch or tier chosen both fields are null, and priority is 0. validFrom is the
        // local start of 1 December (2025-11-30T17:00Z). validUntil is the local start of the day
        // after 31 December (2025-12-31T17:00Z), so the until day is included and the instant
        // itself excluded.
        const Json rule = commercial::priceRuleRecord(entries, QStringLiteral("R-1"));
        QCOMPARE(toJsonText(rule),
                 QStringLiteral("{\"id\":\"R-1\",\"productId\":\"P-1\",\"branchId\":null,\"customerTier\":null,"
                                "\"minimumQuantity\":%1,\"unitPrice\":%2,\"validFrom\":\"2025-11-30T17:00:00.000Z\","
                                "\"validUntil\":\"2025-12-31T17:00:00.000Z\",\"priority\":0,\"reason\":\"promo\"}")
                     .arg(minimumQuantity, unitPrice));
    }

    // Only the reason and price are filled; the other fields keep the dialog's defaults. The
    // submission asks for PRICE_CHANGE authorisation naming the product and sends the returned
    // token in the X-Sensitive-Action-Token header. Expected values: "Rp 9.500" is sent as 9500,
    // the default minimum is 1.0, the rule starts at today's local midnight, and it runs until the
    // local midnight after now plus 30 days.
    void aSubmittedRuleCarriesTheAuthorisersToken()
    {
        CommercialFixture f;
        f.server.script("POST", kRulesPath, FakeAnswer::json(200, "{\"id\":\"RULE-9\"}"));
        PriceRulesTab* tab = openPrices(f);
        QTest::mouseClick(tab->addButton(), Qt::LeftButton);
        QDialog* dialog = f.dialog(QStringLiteral("priceRuleDialog"));
        // The reason field is a QPlainTextEdit, so its text is set directly on the widget.
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("priceReason"))->setPlainText(QStringLiteral("Harga grosir"));
        f.type(dialog, QStringLiteral("priceUnitPrice"), QStringLiteral("Rp 9.500"));
        f.press(dialog, QStringLiteral("priceRuleDialogConfirm"));
        EVENTUALLY_COMPARE(f.actions.notices, QStringList({"Aturan harga diajukan untuk persetujuan"}));
        QCOMPARE(f.actions.authorizations, QStringList({"PRICE_CHANGE: Ajukan aturan harga untuk Kopi Bubuk"}));
        const QList<FakeRequest> posted = f.postsTo(kRulesPath);
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().header("X-Sensitive-Action-Token"), QByteArray("TOKEN-1"));
        const Json rule = posted.first().bodyJson();
        QCOMPARE(jsonText(rule["unitPrice"]), QStringLiteral("9500"));
        QCOMPARE(jsonText(rule["minimumQuantity"]), QStringLiteral("1.0"));
        QCOMPARE(jsonText(rule["validFrom"]), toIsoUtc(startOfLocalDay(f.clock.now())));
        QCOMPARE(jsonText(rule["validUntil"]),
                 toIsoUtc(startOfNextLocalDay(f.clock.now() + std::chrono::hours(24 * 30))));
    }

    // Rows: with an "id" in the server answer, the local copy takes that id. An offline or empty
    // answer keeps the record's "R-1". An empty branch id is named "Semua cabang", a listed branch
    // gets its name, and an unlisted one gets null.
    void theLocalCopyNamesTheProductAndTheBranch_data()
    {
        QTest::addColumn<QString>("branchId");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("branchName");
        QTest::newRow("all branches, the server's id") << ""
                                                       << "{\"id\":\"RULE-9\"}"
                                                       << "\"RULE-9\""
                                                       << "\"Semua cabang\"";
        QTest::newRow("a known branch, queued") << "BRANCH-001"
                                                << "{\"offline\":true}"
                                                << "\"R-1\""
                                                << "\"Pusat\"";
        QTest::newRow("a branch no longer listed") << "BRANCH-009"
                                                   << "{}"
                                                   << "\"R-1\""
                                                   << "null";
    }
    void theLocalCopyNamesTheProductAndTheBranch()
    {
        QFETCH(QString, branchId);
        QFETCH(QString, answer);
        QFETCH(QString, id);
        QFETCH(QString, branchName);
        commercial::PriceRuleEntries entries =
            entriesWith(QStringLiteral("100"), QStringLiteral("1"), QStringLiteral("promo"));
        entries.branchId = branchId;
        Branch branch;
        branch.id = QStringLiteral("BRANCH-001");
        branch.name = QStringLiteral("Pusat");
        const Json local = commercial::localPriceRule(commercial::priceRuleRecord(entries, QStringLiteral("R-1")),
                                                      parseJson(answer), QStringLiteral("Kopi Bubuk"), {branch});
        QCOMPARE(toJsonText(local["id"]), id);
        QCOMPARE(toJsonText(local["branch_name"]), branchName);
        QCOMPARE(toJsonText(local["product_name"]), QStringLiteral("\"Kopi Bubuk\""));
        // A fresh local copy is always PENDING, whichever answer came back.
        QCOMPARE(toJsonText(local["status"]), QStringLiteral("\"PENDING\""));
    }

    // With the token cleared, authorisation is still asked once, but nothing is posted, no notice
    // appears and no local pricing rule is stored.
    void withoutATokenNothingIsSent()
    {
        CommercialFixture f;
        f.actions.token.reset();
        PriceRulesTab* tab = openPrices(f);
        QTest::mouseClick(tab->addButton(), Qt::LeftButton);
        QDialog* dialog = f.dialog(QStringLiteral("priceRuleDialog"));
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("priceReason"))->setPlainText(QStringLiteral("Harga grosir"));
        f.press(dialog, QStringLiteral("priceRuleDialogConfirm"));
        EVENTUALLY_COMPARE(f.actions.authorizations.size(), 1);
        // Lets any work queued after the authorisation run first, so a late post or notice would
        // still be caught by the checks below.
        QCoreApplication::processEvents();
        QVERIFY(f.postsTo(kRulesPath).isEmpty());
        QVERIFY(f.actions.notices.isEmpty());
        QVERIFY(awaitTask(f.database.commercialCache().localPricingRules()).isEmpty());
    }

    // Choosing reject opens a dialog whose confirm button reads "Tolak". The button stays disabled
    // while the trimmed note is shorter than five characters (" abcd " has four) and enables for a
    // longer note. The post carries REJECTED and the trimmed note, after a PRICE_CHANGE
    // authorisation.
    void aDecisionNeedsANoteOfFiveCharacters()
    {
        CommercialFixture f;
        f.scriptList(kRulesPath, {serverRule("PENDING")});
        const QString decisionPath = kRulesPath + QStringLiteral("/RULE-1/decision");
        f.server.script("POST", decisionPath, FakeAnswer::json(200, "{}"));
        PriceRulesTab* tab = openPrices(f);
        f.clickCardButton(tab->list(), 0, QStringLiteral("reject"));
        QDialog* dialog = f.dialog(QStringLiteral("priceDecisionDialog"));
        auto* confirm = dialog->findChild<QPushButton*>(QStringLiteral("priceDecisionDialogConfirm"));
        QCOMPARE(confirm->text(), QStringLiteral("Tolak"));
        auto* note = dialog->findChild<QPlainTextEdit*>(QStringLiteral("priceDecisionNote"));
        note->setPlainText(QStringLiteral(" abcd "));
        QVERIFY(!confirm->isEnabled());
        note->setPlainText(QStringLiteral(" Harga terlalu rendah "));
        QVERIFY(confirm->isEnabled());
        f.press(dialog, QStringLiteral("priceDecisionDialogConfirm"));
        EVENTUALLY_COMPARE(f.actions.notices, QStringList({"Keputusan harga tersimpan"}));
        QCOMPARE(f.actions.authorizations, QStringList({"PRICE_CHANGE: Tolak aturan harga"}));
        QCOMPARE(toJsonText(f.postsTo(decisionPath).first().bodyJson()),
                 QStringLiteral("{\"decision\":\"REJECTED\",\"note\":\"Harga terlalu rendah\"}"));
    }
};

// The moc include that follows is needed because this Q_OBJECT class is declared in the .cpp.
TESSALY_TEST(PriceRulesTabTest)
#include "price_rules_tab_test.moc"
