/*
 * Saves screenshots of the backup, recovery and reset dialogs in both languages, at a wide and a
 * narrow page width. The tests run only when TESSALY_SCREENSHOTS is set. For each data row, one
 * fixture is built. shoot then opens each dialog in turn, waits for it, saves the page and closes
 * the dialog with Escape before the next one starts. A progress dialog at a set fraction is
 * captured last.
 */
#include "settings_fixture.h"

#include "core/app_locale.h"
#include "pages/settings/backup_password_dialog.h"
#include "pages/settings/backup_progress_dialog.h"
#include "pages/settings/external_backup.h"
#include "pages/settings/recovery_reset.h"
#include "pages/settings/reset_dialogs.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"

#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace tessaly {

using namespace tessaly::testing;

namespace {

template <typename T>
QCoro::Task<> answerIgnored(QCoro::Task<T> task)
{
    co_await std::move(task);
}

// Shows the dialog the task opens, saves it as <shot>-<language>-<width> and closes it with Escape.
void shoot(SettingsFixture& f, QCoro::Task<> task, const QString& dialogName, const QString& shot)
{
    // Runs one flow at a time: the fixture's done flag must be reached before shoot is called
    // again.
    f.start(std::move(task));
    QDialog* dialog = f.shownDialog(dialogName);
    saveShot(f.page.get(),
             QStringLiteral("backup-%1-%2-%3").arg(shot, AppLocale::instance().languageCode()).arg(f.page->width()));
    // Escape cancels each dialog shot here, and waiting for done lets the next shot start on a
    // page with no dialog open.
    QTest::keyClick(dialog, Qt::Key_Escape);
    EVENTUALLY_VERIFY(f.done);
}

}  // namespace

class BackupScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The theme is applied once, so the shots carry the app's colours.
    void initTestCase() { theme::applyTheme(); }
    void init()
    {
        // Without the variable, every test row is skipped.
        if (qEnvironmentVariableIsEmpty("TESSALY_SCREENSHOTS"))
            QSKIP("TESSALY_SCREENSHOTS not set");
        QDir(QStringLiteral("/tmp")).mkpath(QStringLiteral("shots-settings"));
    }
    // Restores the language that dialogs changes, so later tests see 'id'.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void dialogs_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("id 1366") << QStringLiteral("id") << 1366;
        QTest::newRow("en 1366") << QStringLiteral("en") << 1366;
        QTest::newRow("id 640") << QStringLiteral("id") << 640;
        QTest::newRow("en 640") << QStringLiteral("en") << 640;
    }
    void dialogs()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        AppLocale::instance().setLanguageCode(language);
        SettingsFixture f(QStringLiteral("pemilik"));
        // The 640 rows show how the dialogs lay out on a narrow page.
        f.page->resize(width, 768);
        QWidget* window = f.page.get();
        const SellingContext context{f.workspace.get(), &f.actions, window};

        shoot(f, answerIgnored(askBackupPassword(window, BackupPasswordMode::Creating)),
              QStringLiteral("backupPasswordDialog"), QStringLiteral("password-creating"));
        shoot(f, answerIgnored(askBackupPassword(window, BackupPasswordMode::Opening)),
              QStringLiteral("backupPasswordDialog"), QStringLiteral("password-opening"));
        shoot(f, configureCloudBackup(context), QStringLiteral("backupProviderDialog"), QStringLiteral("providers"));
        shoot(f, showRecoveryAndReset(context), QStringLiteral("resetLevelDialog"), QStringLiteral("levels"));
        shoot(f, answerIgnored(askResetPin(window)), QStringLiteral("resetPinDialog"), QStringLiteral("pin"));
        shoot(f,
              answerIgnored(
                  confirmResetPhrase(window, ResetScope::TerminalData,
                                     QStringLiteral("RESET TERMINALDATA 3f2a9c1e-7b1d-4e55-9a0b-1c2d3e4f5a6b"))),
              QStringLiteral("resetPhraseDialog"), QStringLiteral("phrase"));
        shoot(f, answerIgnored(showCentralResetChecklist(window, QStringLiteral("Toko Maju"))),
              QStringLiteral("centralResetChecklist"), QStringLiteral("plan"));

        // Kept alive to the end of the test, so the dialog is still on screen when saved.
        const BackupProgressShown progress(window,
                                           tx(QStringLiteral("Membuat backup"), QStringLiteral("Creating backup")));
        // Reports the copying phase at 0.42 of the way; processEvents lets the dialog repaint
        // before the shot.
        progress.reporter()(BackupProgress{BackupPhase::Copying, 0.42});
        QCoreApplication::processEvents();
        saveShot(window, QStringLiteral("backup-progress-%1-%2").arg(language).arg(width));
    }
};

TESSALY_TEST(BackupScreenshotsTest)

}  // namespace tessaly

#include "backup_screenshots_test.moc"
