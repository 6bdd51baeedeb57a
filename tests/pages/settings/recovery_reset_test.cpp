/*
 * Tests the recovery and reset flow on the settings page: the confirmation phrase, the check of
 * the server's answer, the plan for clearing central data, the busy guard, the PIN check, the
 * settings-only reset and the guard that deletes nothing until the server confirms. ResetRun puts
 * an owner on the page, optionally with a fake central server whose address is saved in settings,
 * and gives helpers that press buttons and fill fields in the dialogs by object name. A test calls
 * start() and then answers each dialog in the order the flow shows it: level, PIN, backup
 * password, then phrase.
 */
#include "settings_fixture.h"

#include "core/app_locale.h"
#include "data/database/audit_store.h"
#include "data/database/settings_store.h"
#include "pages/settings/recovery_reset.h"
#include "pages/settings/reset_scope.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/fake_central_server.h"
#include "support/test_registry.h"

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// The endpoint the terminal-data reset posts its scope to; a test scripts the answer here and
// counts the requests made to it.
const QString kResetPath = QStringLiteral("/api/v1/devices/reset");

// An owner on the settings page, on the fake server when asked, with the reset flow's dialogs to answer.
struct ResetRun {
    // Null unless onServer is set, in which case the fixture is also built with a server session.
    std::unique_ptr<FakeCentralServer> server;
    SettingsFixture f;

    explicit ResetRun(const QString& role = QStringLiteral("pemilik"), bool onServer = false)
        : server(onServer ? std::make_unique<FakeCentralServer>() : nullptr), f(role, onServer)
    {
        if (server) {
            server->trustInThisProcess();
            SettingsStore settings(f.database);
            // Saves the fake server's address so the reset flow sends its request there; awaitTask
            // blocks until the save completes.
            awaitTask(settings.saveServerUrl(server->baseUrl().toString()));
        }
    }
    // Starts the flow as a task on the fixture; f.done turns true when it ends, whichever dialog
    // ends it.
    void start() { f.start(showRecoveryAndReset(SellingContext{f.workspace.get(), &f.actions, f.page.get()})); }
    void click(const QString& dialog, const QString& button)
    {
        f.shownDialog(dialog)->findChild<QPushButton*>(button)->click();
    }
    void type(const QString& dialog, const QString& field, const QString& text)
    {
        f.shownDialog(dialog)->findChild<QLineEdit*>(field)->setText(text);
    }
    void chooseLevel(const QString& name)
    {
        click(QStringLiteral("resetLevelDialog"), QStringLiteral("resetLevelDialog_") + name);
    }
    void givePin(const QString& pin)
    {
        type(QStringLiteral("resetPinDialog"), QStringLiteral("resetPinField"), pin);
        click(QStringLiteral("resetPinDialog"), QStringLiteral("resetPinContinue"));
    }
    // Marks every audit row and queued sync item as synced, so unsent data does not stop a reset
    // that clears terminal data.
    void clearBlockers()
    {
        f.execute(QStringLiteral("UPDATE audit_log SET synced_at = '2023-11-14T22:00:00.000Z'"));
        f.execute(QStringLiteral("UPDATE sync_queue SET status = 'synced'"));
    }
    // QList::value gives an empty string when there are no notices, so this is safe to call before
    // any notice.
    QString lastNotice() const { return f.actions.notices.value(f.actions.notices.size() - 1); }
    qint64 auditRows() { return f.rows(QStringLiteral("SELECT id FROM audit_log")).size(); }
};

}  // namespace

class RecoveryResetTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void thePhraseNamesTheLevelAndTheDevice_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("matches");
        // The phrase for TerminalData on device D-1 must be typed exactly; blanks around it are
        // ignored, but case and level must match.
        QTest::newRow("exact") << QStringLiteral("RESET TERMINALDATA D-1") << true;
        QTest::newRow("blanks around") << QStringLiteral("  RESET TERMINALDATA D-1 ") << true;
        QTest::newRow("lower case") << QStringLiteral("reset terminaldata d-1") << false;
        QTest::newRow("other level") << QStringLiteral("RESET FACTORY D-1") << false;
    }
    void thePhraseNamesTheLevelAndTheDevice()
    {
        QFETCH(QString, typed);
        QFETCH(bool, matches);
        const QString phrase = resetConfirmationPhrase(ResetScope::TerminalData, QStringLiteral("D-1"));
        QCOMPARE(phrase, QStringLiteral("RESET TERMINALDATA D-1"));
        QCOMPARE(resetPhraseMatches(typed, phrase), matches);
        // Without a device identifier the phrase ends in a blank that trimmed input never has.
        const QString withoutDevice = resetConfirmationPhrase(ResetScope::Factory, {});
        // Even the phrase itself does not match when there is no device, so a reset cannot be
        // confirmed without a device identifier.
        QVERIFY(!resetPhraseMatches(withoutDevice, withoutDevice));
    }

    void onlyAnAnswerForTheLevelAskedForConfirms_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<bool>("confirms");
        QTest::newRow("terminal") << QStringLiteral("TERMINAL_DATA")
                                  << QByteArray(R"({"accepted":true,"scope":"TERMINAL_DATA","deviceReleased":false})")
                                  << true;
        // A confirming answer needs accepted to be true, scope to equal the asked code and
        // deviceReleased to be present; a terminal-data reset must leave the device held.
        QTest::newRow("terminal without deviceReleased")
            << QStringLiteral("TERMINAL_DATA") << QByteArray(R"({"accepted":true,"scope":"TERMINAL_DATA"})") << false;
        QTest::newRow("terminal released")
            << QStringLiteral("TERMINAL_DATA")
            << QByteArray(R"({"accepted":true,"scope":"TERMINAL_DATA","deviceReleased":true})") << false;
        // A factory reset, in contrast, is only confirmed when the device was released.
        QTest::newRow("factory released")
            << QStringLiteral("FACTORY") << QByteArray(R"({"accepted":true,"scope":"FACTORY","deviceReleased":true})")
            << true;
        QTest::newRow("factory not released")
            << QStringLiteral("FACTORY") << QByteArray(R"({"accepted":true,"scope":"FACTORY","deviceReleased":false})")
            << false;
        // The answer's scope must be the one asked for, here FACTORY against RELEASE_DEVICE.
        QTest::newRow("other scope") << QStringLiteral("RELEASE_DEVICE")
                                     << QByteArray(R"({"accepted":true,"scope":"FACTORY","deviceReleased":true})")
                                     << false;
        // The values must be JSON booleans: the string "true" and the number 1 are refused, as is
        // an answer that is not an object.
        QTest::newRow("accepted as text")
            << QStringLiteral("FACTORY") << QByteArray(R"({"accepted":"true","scope":"FACTORY","deviceReleased":true})")
            << false;
        QTest::newRow("released as number")
            << QStringLiteral("FACTORY") << QByteArray(R"({"accepted":true,"scope":"FACTORY","deviceReleased":1})")
            << false;
        QTest::newRow("list") << QStringLiteral("FACTORY") << QByteArray("[]") << false;
    }
    void onlyAnAnswerForTheLevelAskedForConfirms()
    {
        QFETCH(QString, code);
        QFETCH(QByteArray, answer);
        QFETCH(bool, confirms);
        QCOMPARE(resetAnswerConfirms(parseJson(QString::fromUtf8(answer)), code), confirms);
    }

    void thePlanTicksTheTransactionsWithAnyListAndListsThemFirst()
    {
        // Ticking group 2 also ticks group 0, the transactions; unticking group 1 leaves the
        // others as they were; unticking group 0 clears every group, since no other group can be
        // kept without it.
        QCOMPARE(toggledCentralGroups({false, false, false, false}, 2, true), (QList<bool>{true, false, true, false}));
        QCOMPARE(toggledCentralGroups({true, true, true, false}, 1, false), (QList<bool>{true, false, true, false}));
        QCOMPARE(toggledCentralGroups({true, true, true, true}, 0, false), (QList<bool>{false, false, false, false}));

        ResetRun run;
        run.start();
        run.chooseLevel(QStringLiteral("centralPlan"));
        QDialog* plan = run.f.shownDialog(QStringLiteral("centralResetChecklist"));
        QPushButton* copy = plan->findChild<QPushButton*>(QStringLiteral("centralResetCopy"));
        // Copy stays disabled until at least one group is ticked.
        QVERIFY(!copy->isEnabled());
        plan->findChild<QCheckBox*>(QStringLiteral("centralResetGroup_2"))->click();
        QVERIFY(plan->findChild<QCheckBox*>(QStringLiteral("centralResetGroup_0"))->isChecked());
        QVERIFY(copy->isEnabled());
        copy->click();
        EVENTUALLY_VERIFY(run.f.done);
        // The copied plan lists the transactions first and then the customers from group 2, and
        // names the company and branch scope it applies to.
        QCOMPARE(run.f.folder.platform().services.copiedTexts,
                 QStringList{QStringLiteral("Rencana pengosongan data pusat · Toko Maju · Seluruh cabang\n"
                                            "• Transaksi dan saldo operasional\n"
                                            "• Pelanggan\n"
                                            "Pertahankan profil perusahaan, akun, dan cabang.")});
        QCOMPARE(run.lastNotice(), QStringLiteral("Rencana disalin untuk ditinjau."));
    }

    void theBusyFlagRefusesAndIsHeldForTheWholeFlow()
    {
        ResetRun run;
        // While the workspace is busy the flow refuses at once with a notice and shows no dialog.
        run.f.edit([](WorkspaceData& data) { data.busy = true; });
        run.start();
        EVENTUALLY_VERIFY(run.f.done);
        QCOMPARE(run.f.actions.notices,
                 QStringList{QStringLiteral("Tunggu proses yang sedang berjalan sebelum melakukan reset.")});

        run.f.edit([](WorkspaceData& data) { data.busy = false; });
        run.start();
        run.chooseLevel(QStringLiteral("settings"));
        run.f.shownDialog(QStringLiteral("resetPinDialog"));
        // Once past the level choice the flow holds the busy flag itself and releases it again
        // when cancelled at the PIN.
        QVERIFY(run.f.workspace->data().busy);
        run.click(QStringLiteral("resetPinDialog"), QStringLiteral("resetPinCancel"));
        EVENTUALLY_VERIFY(run.f.done);
        QVERIFY(!run.f.workspace->data().busy);
    }

    void aWrongPinStopsTheFlow()
    {
        ResetRun run;
        run.f.setting(QStringLiteral("printer_name"), QStringLiteral("Kasir 1"));
        run.start();
        run.chooseLevel(QStringLiteral("settings"));
        // Any PIN other than the fixture user's 123456 stops the flow before anything is reset.
        run.givePin(QStringLiteral("654321"));
        EVENTUALLY_VERIFY(run.f.done);
        QCOMPARE(run.lastNotice(), QStringLiteral("PIN pengguna tidak sesuai"));
        QCOMPARE(run.f.storedSetting(QStringLiteral("printer_name")), QStringLiteral("Kasir 1"));
    }

    void theSettingsLevelKeepsWhatIsOwedAndEndsIndonesian()
    {
        ResetRun run;
        // Keys that hold the server address or unfinished payments, purchase-order revisions and
        // cart drafts survive a settings reset.
        const QStringList kept{QStringLiteral("server_url"), QStringLiteral("pending_payment_S-1"),
                               QStringLiteral("pending_po_revision_PO-1"), QStringLiteral("cart_draft_BR-1_USR-001")};
        for (const QString& key : kept)
            run.f.setting(key, QStringLiteral("tetap"));
        run.f.setting(QStringLiteral("printer_name"), QStringLiteral("Kasir 1"));
        run.f.setting(QStringLiteral("app_locale"), QStringLiteral("en"));
        // The language is English before the reset; the notice being Indonesian and the code being
        // "id" afterwards show the locale was reset to the default before the notice was shown.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        run.start();
        run.chooseLevel(QStringLiteral("settings"));
        run.givePin(QStringLiteral("123456"));
        EVENTUALLY_VERIFY(run.f.done);

        QCOMPARE(run.lastNotice(),
                 QStringLiteral("Pengaturan berhasil dikembalikan ke bawaan. Data usaha tetap aman."));
        for (const QString& key : kept)
            QCOMPARE(run.f.storedSetting(key), QStringLiteral("tetap"));
        QCOMPARE(run.f.storedSetting(QStringLiteral("printer_name")), std::nullopt);
        QCOMPARE(AppLocale::instance().languageCode(), QStringLiteral("id"));
        // The settings level asks for no backup folder, needs no extra authorization, and reloads
        // the workspace exactly once.
        QVERIFY(run.f.folder.platform().fileSelector.calls.isEmpty());
        QVERIFY(run.f.actions.authorizations.isEmpty());
        QCOMPARE(run.f.actions.reloads, 1);
    }

    // Nothing is deleted before the server has confirmed the very level asked for.
    void anAnswerWithoutTheDevicesStateDeletesNothing()
    {
        ResetRun run(QStringLiteral("pemilik"), true);
        // The answer lacks deviceReleased, which resetAnswerConfirms refuses, so the flow must
        // stop after the request.
        run.server->script("POST", kResetPath, FakeAnswer::json(200, R"({"accepted":true,"scope":"TERMINAL_DATA"})"));
        run.f.actions.sensitiveToken = QStringLiteral("token-1");
        AuditStore audit(run.f.database);
        awaitTask(audit.recordAudit(QStringLiteral("SALE"), QStringLiteral("USR-001"), QStringLiteral("BR-1"),
                                    QStringLiteral("Penjualan"), QStringLiteral("S-1"), QStringLiteral("SALE")));
        // Without this the unsynced audit row just recorded would block the reset before it
        // reaches the server.
        run.clearBlockers();
        const qint64 auditBefore = run.auditRows();
        QVERIFY(auditBefore > 0);
        const QString folder = QDir(run.f.folder.path()).filePath(QStringLiteral("flashdisk"));
        // Answers the folder request of the backup that runs before the reset; the check at the
        // end finds one file written there.
        run.f.folder.platform().fileSelector.answers << folder;
        const QString deviceId = run.f.workspace->data().deviceRecord.deviceId;
        QVERIFY(!deviceId.isEmpty());

        run.start();
        run.chooseLevel(QStringLiteral("terminalData"));
        run.givePin(QStringLiteral("123456"));
        run.type(QStringLiteral("backupPasswordDialog"), QStringLiteral("backupPasswordField"),
                 QStringLiteral("rahasia-toko"));
        run.type(QStringLiteral("backupPasswordDialog"), QStringLiteral("backupPasswordRepeat"),
                 QStringLiteral("rahasia-toko"));
        run.click(QStringLiteral("backupPasswordDialog"), QStringLiteral("backupPasswordConfirm"));
        QDialog* phrase = run.f.shownDialog(QStringLiteral("resetPhraseDialog"));
        QPushButton* runReset = phrase->findChild<QPushButton*>(QStringLiteral("resetPhraseRun"));
        QVERIFY(!runReset->isEnabled());
        // Run is neither enabled nor the default button, so pressing Enter in the phrase field
        // cannot start the reset.
        QVERIFY(!runReset->isDefault());
        phrase->findChild<QLineEdit*>(QStringLiteral("resetPhraseField"))
            ->setText(QStringLiteral("RESET TERMINALDATA ") + deviceId);
        QVERIFY(runReset->isEnabled());
        runReset->click();
        EVENTUALLY_VERIFY(run.f.done);

        QCOMPARE(run.lastNotice(),
                 QStringLiteral("Reset dihentikan: Server belum mengonfirmasi jenis reset yang dipilih."));
        // The sensitive action is authorized once, naming the level and the device.
        QCOMPARE(run.f.actions.authorizations,
                 QStringList{QStringLiteral("DEVICE_CONTROL: Otorisasi Reset Data Terminal pada ") + deviceId});
        const QList<FakeRequest> requests = run.server->requestsTo(kResetPath);
        QCOMPARE(requests.size(), 1);
        // The token from the authorization goes in a header, and the body names only the scope.
        QCOMPARE(requests.first().header("x-sensitive-action-token"), QByteArray("token-1"));
        QCOMPARE(toJsonText(requests.first().bodyJson()), QStringLiteral(R"({"scope":"TERMINAL_DATA"})"));
        // No audit row was deleted, and the backup was still written before the server was asked.
        QVERIFY(run.auditRows() >= auditBefore);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
        QVERIFY(!run.f.workspace->data().busy);
    }
};

TESSALY_TEST(RecoveryResetTest)

}  // namespace tessaly

#include "recovery_reset_test.moc"
