/*
 * Checks the purchase approval matrix, which opens from rules cached in the settings store and
 * adds or reloads rules through the server. MatrixFixture extends DeskFixture and can seed the
 * cache before opening. It reads the visible rule rows, the status line and the empty-list text of
 * the matrix dialog, and addRule fills the shared form dialog and saves it. Saving asks the shell
 * for authorization and sends the shell's sensitive token as a header. On success the rule is
 * appended to the list and the cache. A refusal leaves both unchanged, and a missing token or an
 * unreadable amount sends nothing. approvalRuleRequest is also called directly, to trace how form
 * texts become the request body.
 */
#include "pages/purchasing_stock/purchase_approval_rules.h"
#include "core/app_locale.h"
#include "data/database/settings_store.h"
#include "purchase_order_desk_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/form_field.h"

#include <nlohmann/json.hpp>

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The same path serves the GET of the list and the POST of a new rule.
const QString kRulesPath = QStringLiteral("/api/v1/purchasing/approval-rules");
const QString kMatrix = QStringLiteral("purchaseApprovalMatrix");
// Settings key under which the rules are cached as a JSON array, using the server's snake_case
// field names.
const QString kCacheKey = QStringLiteral("purchase_approval_rules_cache");

// Rule 1 covers 0 to 5,000,000 for SUPERVISOR, and rule 2 starts at 5,000,000 with no maximum for
// ADMIN. With these two rules cached, the form proposes sequence 3.
const QString kTwoRules =
    QStringLiteral(R"([{"sequence_no":1,"minimum_amount":0,"maximum_amount":5000000,"approver_role":"SUPERVISOR",)"
                   R"("approver_title":"Kepala Toko","active":true},{"sequence_no":2,"minimum_amount":5000000,)"
                   R"("maximum_amount":null,"approver_role":"ADMIN","approver_title":"Pemilik","active":true}])");

struct MatrixFixture : DeskFixture {
    // A null cache text stores none.
    explicit MatrixFixture(const QString& cache = QString())
    {
        // An empty but non-null text is still stored, which lets the "empty cache" row differ from
        // the "no cache" row.
        if (!cache.isNull())
            awaitTask(SettingsStore(database).saveSetting(kCacheKey, cache));
    }
    void openMatrix()
    {
        runAction(QStringLiteral("open the matrix"), showPurchaseApprovalRules(context()));
        EVENTUALLY_VERIFY(dialog(kMatrix));
    }
    // "<badge>|<title>|<range>" of each rule shown (rows drawn anew show once the event loop has run).
    QStringList shownRules() const
    {
        QStringList shown;
        for (QFrame* row : dialog(kMatrix)->findChildren<QFrame*>(QStringLiteral("approvalRuleRow"))) {
            if (!row->isVisibleTo(dialog(kMatrix)))
                continue;
            shown.append(row->findChild<QLabel*>(QStringLiteral("approvalRuleBadge"))->text() + QLatin1Char('|') +
                         row->findChild<QLabel*>(QStringLiteral("approvalRuleTitle"))->text() + QLatin1Char('|') +
                         row->findChild<QLabel*>(QStringLiteral("approvalRuleRange"))->text());
        }
        return shown;
    }
    // The status line; empty while it is hidden.
    QString status() const
    {
        auto* label = dialog(kMatrix)->findChild<QLabel*>(QStringLiteral("approvalRulesStatus"));
        return label->isVisibleTo(dialog(kMatrix)) ? label->text() : QString();
    }
    bool showsNoRulesText() const
    {
        auto* none = dialog(kMatrix)->findChild<QLabel*>(QStringLiteral("approvalRulesNone"));
        return none && none->isVisibleTo(dialog(kMatrix));
    }
    // A missing setting reads as an empty string, so "nothing written" and "empty cache" compare
    // alike.
    QString cache() { return awaitTask(SettingsStore(database).setting(kCacheKey)).value_or(QString()); }
    // Opens the rule form, fills the fields that are named and saves it.
    void addRule(const QList<std::pair<QString, QString>>& typed)
    {
        // Only the named fields are changed, so the others keep the values the form proposed.
        pressIn(kMatrix, QStringLiteral("approvalRulesAdd"));
        EVENTUALLY_VERIFY(dialog(QStringLiteral("formDialog")));
        for (const auto& [name, text] : typed)
            dialog(QStringLiteral("formDialog"))->findChild<FormField*>(name)->setText(text);
        pressIn(QStringLiteral("formDialog"), QStringLiteral("formSave"));
    }
};

}  // namespace

class PurchaseApprovalRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test starts in Indonesian because AppLocale is shared and one test's language would
    // otherwise carry into the next.
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void theCacheDecidesWhatOpens_data()
    {
        QTest::addColumn<QString>("cache");
        QTest::addColumn<QStringList>("rules");
        QTest::addColumn<QString>("status");
        // No setting and an empty setting both open an empty list silently. A JSON object or
        // unparsable text opens an empty list with the corrupt-cache status.
        QTest::newRow("no cache") << QString() << QStringList() << QString();
        QTest::newRow("empty cache") << QStringLiteral("") << QStringList() << QString();
        QTest::newRow("object") << QStringLiteral(R"({"sequence_no":1})") << QStringList()
                                << "Cache aturan lokal rusak; menampilkan daftar kosong.";
        QTest::newRow("not json") << QStringLiteral("[{") << QStringList()
                                  << "Cache aturan lokal rusak; menampilkan daftar kosong.";
        // The number 7 is skipped, and rule 1's null maximum reads as "tanpa batas". Rule 2's text
        // minimum "x" reads as Rp0 and its 10000000.4 maximum shows as Rp10.000.000. Its missing
        // role and title leave " · ".
        QTest::newRow("number among objects")
            << (QStringLiteral(
                   R"([7,{"sequence_no":1,"minimum_amount":5000000,"maximum_amount":null,"approver_role":"ADMIN",)"
                   R"("approver_title":"Pemilik"},{"sequence_no":2,"minimum_amount":"x","maximum_amount":10000000.4}])"))
            << QStringList{"1|Pemilik · ADMIN|Rp5.000.000 s.d. tanpa batas", "2| · |Rp0 s.d. Rp10.000.000"}
            << QString();
    }

    void theCacheDecidesWhatOpens()
    {
        QFETCH(QString, cache);
        QFETCH(QStringList, rules);
        QFETCH(QString, status);
        MatrixFixture f(cache);
        f.openMatrix();
        QCOMPARE(f.dialog(kMatrix)->windowTitle(), QStringLiteral("Matriks Persetujuan PO"));
        QCOMPARE(f.shownRules(), rules);
        QCOMPARE(f.status(), status);
        QCOMPARE(f.showsNoRulesText(), rules.isEmpty());
        // Opening never asks the server; the list comes from the cache alone.
        QVERIFY(f.server.requestsTo(kRulesPath).isEmpty());
    }

    void aRuleIsReadFromTheFormAndSavedWithItsToken()
    {
        MatrixFixture f(kTwoRules);
        // The token set on the shell is expected to reach the server as the
        // x-sensitive-action-token header.
        f.shell->sensitiveToken = QStringLiteral("otp-7");
        f.server.script("POST", kRulesPath, FakeAnswer::json(201, "{}"));
        f.openMatrix();
        f.pressIn(kMatrix, QStringLiteral("approvalRulesAdd"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("formDialog")));
        QDialog* form = f.dialog(QStringLiteral("formDialog"));
        QStringList presets;
        for (const QString& name :
             {QStringLiteral("ruleSequence"), QStringLiteral("ruleMinimum"), QStringLiteral("ruleMaximum"),
              QStringLiteral("ruleRole"), QStringLiteral("ruleTitle")})
            presets.append(form->findChild<FormField*>(name)->text());
        // The form proposes the next sequence (3 after two cached rules), a minimum of 0, no
        // maximum, the ADMIN role and a default title.
        QCOMPARE(presets, (QStringList{"3", "0", "", "ADMIN", "Penyetuju"}));
        // Dots and commas are both read as thousands separators, so "5.000.000" becomes 5000000
        // and "10,000,000" becomes 10000000. The role is trimmed and upper-cased to SUPERVISOR.
        form->findChild<FormField*>(QStringLiteral("ruleMinimum"))->setText(QStringLiteral("5.000.000"));
        form->findChild<FormField*>(QStringLiteral("ruleMaximum"))->setText(QStringLiteral("10,000,000"));
        form->findChild<FormField*>(QStringLiteral("ruleRole"))->setText(QStringLiteral("  supervisor "));
        f.pressIn(QStringLiteral("formDialog"), QStringLiteral("formSave"));

        EVENTUALLY_COMPARE(f.status(), QStringLiteral("Aturan persetujuan PO tersimpan di server."));
        const QList<FakeRequest> saved = f.server.requestsTo(kRulesPath);
        QCOMPARE(saved.size(), 1);
        // The request uses camelCase names, while the cache keeps the snake_case names of the
        // rules it already held.
        QCOMPARE(toJsonText(saved.first().bodyJson()),
                 QStringLiteral(R"({"sequenceNo":3,"minimumAmount":5000000,"maximumAmount":10000000,)"
                                R"("approverRole":"SUPERVISOR","approverTitle":"Penyetuju","active":true})"));
        QCOMPARE(saved.first().header("x-sensitive-action-token"), QByteArray("otp-7"));
        // Exactly one authorization was asked, and its text joins PURCHASE_APPROVAL_RULE with a
        // description of the change.
        QCOMPARE(f.shell->authorizations,
                 QStringList{QStringLiteral("PURCHASE_APPROVAL_RULE: Ubah matriks persetujuan PO")});
        // After saving, the new rule is drawn as a third row and written to the cache as a third
        // entry.
        EVENTUALLY_COMPARE(f.shownRules().size(), 3);
        QCOMPARE(f.shownRules().last(), QStringLiteral("3|Penyetuju · SUPERVISOR|Rp5.000.000 s.d. Rp10.000.000"));
        QCOMPARE(parseJson(f.cache()).size(), std::size_t(3));
        QCOMPARE(toJsonText(parseJson(f.cache()).back()),
                 QStringLiteral(R"({"sequence_no":3,"minimum_amount":5000000,"maximum_amount":10000000,)"
                                R"("approver_role":"SUPERVISOR","approver_title":"Penyetuju","active":true})"));
    }

    void theRuleRequestReadsItsEntries_data()
    {
        QTest::addColumn<QString>("sequence");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("maximum");
        QTest::addColumn<QString>("sent");
        QTest::newRow("plain") << "2"
                               << "0"
                               << ""
                               << R"("sequenceNo":2,"minimumAmount":0,"maximumAmount":null)";
        // A sequence that is not a number is sent as null, an empty minimum as 0 and a blank
        // maximum as null; the request is still built.
        QTest::newRow("sequence no number") << "dua"
                                            << ""
                                            << " "
                                            << R"("sequenceNo":null,"minimumAmount":0,)"
                                               R"("maximumAmount":null)";
        // 1.5 is not a whole sequence and becomes null, while the dotted thousands in the amounts
        // are still read.
        QTest::newRow("sequence decimal") << "1.5"
                                          << "5.000.000"
                                          << "10.000.000"
                                          << R"("sequenceNo":null,"minimumAmount":5000000,"maximumAmount":10000000)";
        // A decimal part in an amount, or a sign in front of it, makes the function return no
        // request at all; an empty expected text stands for that.
        QTest::newRow("minimum with decimals") << "1"
                                               << "5000,5"
                                               << ""
                                               << "";
        QTest::newRow("maximum with a sign") << "1"
                                             << "0"
                                             << "-10"
                                             << "";
    }

    void theRuleRequestReadsItsEntries()
    {
        QFETCH(QString, sequence);
        QFETCH(QString, minimum);
        QFETCH(QString, maximum);
        QFETCH(QString, sent);
        // The role "admin" and the title " Pemilik " come out as "ADMIN" and "Pemilik" in every
        // request that is built.
        const std::optional<Json> rule =
            approvalRuleRequest({sequence, minimum, maximum, QStringLiteral("admin"), QStringLiteral(" Pemilik ")});
        if (sent.isEmpty()) {
            QVERIFY(!rule);
            return;
        }
        QVERIFY(rule);
        QCOMPARE(toJsonText(*rule),
                 QLatin1Char('{') + sent +
                     QStringLiteral(R"(,"approverRole":"ADMIN","approverTitle":"Pemilik","active":true})"));
    }

    void anAmountThatIsNoRupiahKeepsTheFormOpen()
    {
        MatrixFixture f;
        f.shell->sensitiveToken = QStringLiteral("otp-7");
        f.openMatrix();
        // "10.000.000,5" has a decimal part, so the form refuses to save, shows its message and
        // stays open.
        f.addRule({{QStringLiteral("ruleMaximum"), QStringLiteral("10.000.000,5")}});
        QDialog* form = f.dialog(QStringLiteral("formDialog"));
        EVENTUALLY_COMPARE(form->findChild<QLabel*>(QStringLiteral("formMessage"))->text(),
                           QStringLiteral("Nilai minimum dan maksimum PO harus nominal rupiah utuh, misalnya "
                                          "5.000.000."));
        QVERIFY(f.dialog(QStringLiteral("formDialog")));
        f.pressIn(QStringLiteral("formDialog"), QStringLiteral("formCancel"));
        EVENTUALLY_VERIFY(!f.dialog(QStringLiteral("formDialog")));
        // After cancelling, no authorization was asked and no request was sent.
        QVERIFY(f.shell->authorizations.isEmpty());
        QVERIFY(f.server.requestsTo(kRulesPath).isEmpty());
    }

    void withoutATokenNothingIsSent()
    {
        MatrixFixture f;
        f.openMatrix();
        // Submitting the proposed values without a token asks for authorization once. It then
        // re-enables the add button without sending anything, showing a status or writing the
        // cache.
        f.addRule({});
        EVENTUALLY_COMPARE(f.shell->authorizations.size(), 1);
        EVENTUALLY_VERIFY(f.dialog(kMatrix)->findChild<QPushButton*>(QStringLiteral("approvalRulesAdd"))->isEnabled());
        QVERIFY(f.server.requestsTo(kRulesPath).isEmpty());
        QCOMPARE(f.status(), QString());
        QCOMPARE(f.cache(), QString());
    }

    void aRefusedRuleChangesNothing()
    {
        MatrixFixture f(kTwoRules);
        f.shell->sensitiveToken = QStringLiteral("otp-7");
        f.server.script("POST", kRulesPath, FakeAnswer::json(409, R"({"error":"urutan sudah ada"})"));
        f.openMatrix();
        f.addRule({});
        // The 409 puts the refusal prefix in the status; the two cached rules stay listed, and the
        // cache text is unchanged.
        EVENTUALLY_VERIFY(f.status().startsWith(QLatin1String("Aturan belum disimpan di server: ")));
        EVENTUALLY_COMPARE(f.shownRules().size(), 2);
        QCOMPARE(f.cache(), kTwoRules);
    }

    void reloadingOnlineReplacesTheListOrKeepsIt()
    {
        MatrixFixture f(kTwoRules);
        // The answers come in order: a 503 for the first reload, then a list whose second element
        // "x" is not an object.
        f.server.script("GET", kRulesPath,
                        {FakeAnswer::json(503, "{}"),
                         FakeAnswer::json(200, R"([{"sequence_no":1,"minimum_amount":0,"approver_role":"ADMIN",)"
                                               R"("approver_title":"Pemilik"}, "x"])")});
        f.openMatrix();
        f.pressIn(kMatrix, QStringLiteral("approvalRulesReload"));
        EVENTUALLY_VERIFY(
            f.status().startsWith(QLatin1String("Server tidak tersedia; aturan lokal tetap digunakan. ")));
        // The failed reload keeps the two cached rules on screen.
        EVENTUALLY_COMPARE(f.shownRules().size(), 2);

        // Waits until the reload button is enabled again before the second press.
        EVENTUALLY_VERIFY(
            f.dialog(kMatrix)->findChild<QPushButton*>(QStringLiteral("approvalRulesReload"))->isEnabled());
        f.pressIn(kMatrix, QStringLiteral("approvalRulesReload"));
        // The successful reload replaces the list with the single rule and clears the status. It
        // caches only that rule, in compact form and without the "x".
        EVENTUALLY_COMPARE(f.shownRules(), QStringList{"1|Pemilik · ADMIN|Rp0 s.d. tanpa batas"});
        QCOMPARE(f.status(), QString());
        QCOMPARE(f.cache(), QStringLiteral(R"([{"sequence_no":1,"minimum_amount":0,"approver_role":"ADMIN",)"
                                           R"("approver_title":"Pemilik"}])"));
    }
};

TESSALY_TEST(PurchaseApprovalRulesTest)

#include "purchase_approval_rules_test.moc"
