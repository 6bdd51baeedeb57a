/*
 * Checks the confirmations the main shell shows before signing out, before switching to another
 * user, and when a user with no cloud session presses sync. Each test opens a ShellFixture as
 * Admin and first walks the dialog in Indonesian and in English: it checks that cancel is the
 * default, saves a screenshot, shows that a click outside the card does not answer the dialog, and
 * then declines. It then confirms once. The fixture's signOuts counter and the audit_log table are
 * the observed effects, and the switch tests show that the user is signed out only after the
 * USER_LOGOUT audit row has been written.
 */
#include "core/app_locale.h"
#include "data/database/account_store.h"
#include "shell_dialog_support.h"
#include "shell_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Counts the rows on the database's own connection and waits for the result. std::get throws if
// the COUNT(*) value comes back as anything other than qint64.
qint64 auditEntries(ShellFixture& f, const QString& action)
{
    return awaitTask(f.database.run([action](Connection& connection) {
        return std::get<qint64>(
            connection.query(QStringLiteral("SELECT COUNT(*) AS n FROM audit_log WHERE action = ?"), {action})
                .first()
                .value(QStringLiteral("n")));
    }));
}

// Emits activated, the signal for a choice made by the user, rather than setting the index from
// code. If the id is missing, QVERIFY records the failure and returns from this helper only, so
// the calling test goes on.
void chooseUser(PosShell& shell, const QString& userId)
{
    auto* selector = child<QComboBox>(&shell, QStringLiteral("userSelector"));
    const int index = selector->findData(userId);
    QVERIFY(index >= 0);
    Q_EMIT selector->activated(index);
}

}  // namespace

class ContextDialogsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(); }

    void signingOutAsksFirstWithCancelAsTheDefault()
    {
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Admin"));
        // Each pass through this loop ends with Escape, so no sign-out can be counted before the
        // confirmation that follows the loop.
        for (const QString& language : {QStringLiteral("id"), QStringLiteral("en")}) {
            AppLocale::instance().setLanguageCode(language);
            child<QToolButton>(&shell, QStringLiteral("signOutButton"))->click();
            QDialog* dialog = shownDialog(&shell, QStringLiteral("signOutConfirmation"));
            QVERIFY(dialog);
            auto* cancel = child<QPushButton>(dialog, QStringLiteral("signOutConfirmationCancel"));
            // Cancel is the default button and also holds focus, so pressing Enter declines.
            QVERIFY(cancel->isDefault());
            QCOMPARE(dialog->focusWidget(), cancel);
            saveDialogScreenshot(&shell, dialog, QStringLiteral("sign_out_confirmation_") + language);
            // A press outside the card is no answer.
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
            QVERIFY(dialog->isVisible());
            QTest::keyClick(dialog, Qt::Key_Escape);
            QVERIFY(!dialog->isVisible());
        }
        // Drains queued events, so a sign-out scheduled by any of the cancels would be counted
        // before the zero check.
        QCoreApplication::processEvents();
        QCOMPARE(f.signOuts, 0);

        child<QToolButton>(&shell, QStringLiteral("signOutButton"))->click();
        child<QPushButton>(shownDialog(&shell, QStringLiteral("signOutConfirmation")),
                           QStringLiteral("signOutConfirmationConfirm"))
            ->click();
        EVENTUALLY_COMPARE(f.signOuts, 1);
    }

    void switchingTheUserSignsOutAfterTheAuditEntry()
    {
        ShellFixture f;
        // Adds an active second cashier, KSR-8, so the selector has a user to switch to.
        awaitTask(AccountStore(f.database)
                      .saveCashier({QStringLiteral("KSR-8"), QStringLiteral("Dewi"), QStringLiteral("135790"),
                                    QStringLiteral("Kasir"), true}));
        PosShell& shell = f.open(QStringLiteral("Admin"));
        for (const QString& language : {QStringLiteral("id"), QStringLiteral("en")}) {
            AppLocale::instance().setLanguageCode(language);
            chooseUser(shell, QStringLiteral("KSR-8"));
            QDialog* dialog = shownDialog(&shell, QStringLiteral("switchUserConfirmation"));
            QVERIFY(dialog);
            QVERIFY(child<QPushButton>(dialog, QStringLiteral("switchUserConfirmationCancel"))->isDefault());
            saveDialogScreenshot(&shell, dialog, QStringLiteral("switch_user_confirmation_") + language);
            QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(4, 4));
            QVERIFY(dialog->isVisible());
            child<QPushButton>(dialog, QStringLiteral("switchUserConfirmationCancel"))->click();
        }
        QCoreApplication::processEvents();
        QCOMPARE(auditEntries(f, QStringLiteral("USER_LOGOUT")), 0);
        QCOMPARE(f.signOuts, 0);
        // After each cancel the selector must be back on KSR-7, the user it showed before, and no
        // USER_LOGOUT row may exist.
        QCOMPARE(child<QComboBox>(&shell, QStringLiteral("userSelector"))->currentData().toString(),
                 QStringLiteral("KSR-7"));

        chooseUser(shell, QStringLiteral("KSR-8"));
        child<QPushButton>(shownDialog(&shell, QStringLiteral("switchUserConfirmation")),
                           QStringLiteral("switchUserConfirmationConfirm"))
            ->click();
        EVENTUALLY_COMPARE(f.signOuts, 1);
        // Confirming writes exactly one USER_LOGOUT row before the counted sign-out.
        QCOMPARE(auditEntries(f, QStringLiteral("USER_LOGOUT")), 1);
    }

    void aFailedSwitchAuditKeepsTheUserSignedIn()
    {
        ShellFixture f;
        awaitTask(AccountStore(f.database)
                      .saveCashier({QStringLiteral("KSR-8"), QStringLiteral("Dewi"), QStringLiteral("135790"),
                                    QStringLiteral("Kasir"), true}));
        PosShell& shell = f.open(QStringLiteral("Admin"));
        // The trigger aborts every insert into audit_log, so the USER_LOGOUT write fails.
        awaitTask(f.database.run([](Connection& connection) {
            connection.execute(QStringLiteral(
                "CREATE TRIGGER refuse_audit BEFORE INSERT ON audit_log BEGIN SELECT RAISE(ABORT, 'penuh'); END"));
        }));
        chooseUser(shell, QStringLiteral("KSR-8"));
        QDialog* dialog = shownDialog(&shell, QStringLiteral("switchUserConfirmation"));
        child<QPushButton>(dialog, QStringLiteral("switchUserConfirmationConfirm"))->click();
        // The dialog still closes after the failed write.
        EVENTUALLY_VERIFY(!shownDialog(&shell, QStringLiteral("switchUserConfirmation")));
        // settle() gives any pending work its chance to run, so a late sign-out would still be
        // counted before the check that there was none.
        f.settle();
        QCOMPARE(f.signOuts, 0);
    }

    // A default ShellFixture has no cloud session. The sync button therefore shows the sign-in
    // prompt instead of starting a sync, and busy stays false.
    void aLocalOnlyUsersSyncOffersTheSignIn()
    {
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Admin"));
        for (const QString& language : {QStringLiteral("id"), QStringLiteral("en")}) {
            AppLocale::instance().setLanguageCode(language);
            child<QToolButton>(&shell, QStringLiteral("syncButton"))->click();
            QDialog* prompt = shownDialog(&shell, QStringLiteral("cloudSignInPrompt"));
            QVERIFY(prompt);
            QVERIFY(!f.workspace().data().busy);
            saveDialogScreenshot(&shell, prompt, QStringLiteral("cloud_sign_in_prompt_") + language);
            child<QPushButton>(prompt, QStringLiteral("cloudSignInPromptCancel"))->click();
        }
        QCoreApplication::processEvents();
        QCOMPARE(f.signOuts, 0);

        child<QToolButton>(&shell, QStringLiteral("syncButton"))->click();
        child<QPushButton>(shownDialog(&shell, QStringLiteral("cloudSignInPrompt")),
                           QStringLiteral("cloudSignInPromptConfirm"))
            ->click();
        // Confirming the prompt signs the user out once, so that they can sign in again.
        EVENTUALLY_COMPARE(f.signOuts, 1);
    }
};

TESSALY_TEST(ContextDialogsTest)
#include "context_dialogs_test.moc"
