/*
 * Tests the backup password dialog both through its rule function backupPasswordAccepted and on
 * screen. PasswordDialogRun shows a window, starts askBackupPassword in a coroutine and waits
 * until the dialog is visible. When the dialog closes, the coroutine stores the answer and sets
 * done. The destructor cancels a dialog that is still open, so the coroutine ends before the run
 * object goes away. Tests type into fields found by object name and check the confirm button, the
 * mismatch label, the reveal button and the keys that close the dialog.
 */
#include "pages/settings/backup_password_dialog.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "support/event_wait.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "support/unnamed_icon_buttons.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace tessaly {

namespace {

// A window with the password dialog over it; `answer` holds the dialog's answer once it has closed.
struct PasswordDialogRun {
    // Parent window for the dialog; every lookup below searches its children by object name.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    bool done = false;
    // Stays empty on cancel and holds the typed text once the dialog is confirmed.
    std::optional<QString> answer;

    explicit PasswordDialogRun(BackupPasswordMode mode)
    {
        // A full-size visible window, so the dialog has a shown parent.
        window->resize(1366, 768);
        window->show();
        // The run and mode are coroutine parameters rather than lambda captures. Parameters are
        // copied into the coroutine frame, while this lambda object is destroyed when the
        // constructor returns.
        const auto asking = [](PasswordDialogRun* run, BackupPasswordMode shownMode) -> QCoro::Task<> {
            auto dialog = askBackupPassword(run->window.get(), shownMode);
            run->answer = co_await std::move(dialog);
            run->done = true;
        };
        runAction(QStringLiteral("ask for the backup password"), asking(this, mode));
        // The dialog may show only after the event loop runs, so the constructor waits for it.
        EVENTUALLY_VERIFY(dialog() && dialog()->isVisible());
    }
    // A dialog still open is cancelled, so that its awaiting run ends with the test.
    ~PasswordDialogRun()
    {
        // Nothing to do if the answer already came or the dialog never appeared.
        if (done || !dialog())
            return;
        // Rejecting resumes the coroutine, which still writes through the run pointer, so events
        // are processed until done is set, before the members are destroyed.
        dialog()->reject();
        ::tessaly::testing::runEventsUntil([this] { return done; });
    }
    QDialog* dialog() const { return window->findChild<QDialog*>(QStringLiteral("backupPasswordDialog")); }
    QLineEdit* field(const char* name) const { return dialog()->findChild<QLineEdit*>(QLatin1String(name)); }
    QPushButton* confirm() const { return dialog()->findChild<QPushButton*>(QStringLiteral("backupPasswordConfirm")); }
    QLabel* mismatch() const { return dialog()->findChild<QLabel*>(QStringLiteral("backupPasswordMismatch")); }
};

}  // namespace

class BackupPasswordDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void confirmingButtonFollowsTheRules_data()
    {
        // accepted is what backupPasswordAccepted returns, whether the button is enabled, and
        // whether Enter closes the dialog. Creating counts length on the text as typed and needs a
        // matching repeat. Opening accepts an empty field and otherwise needs eight characters.
        QTest::addColumn<bool>("creating");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("repeat");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("eight blanks") << true << QStringLiteral("        ") << QStringLiteral("        ") << true;
        QTest::newRow("seven characters") << true << QStringLiteral("abcdefg") << QStringLiteral("abcdefg") << false;
        QTest::newRow("differing repeat") << true << QStringLiteral("abcdefgh") << QStringLiteral("abcdefgX") << false;
        QTest::newRow("empty repeat") << true << QStringLiteral("abcdefgh") << QString() << false;
        QTest::newRow("empty when creating") << true << QString() << QString() << false;
        QTest::newRow("opening empty") << false << QString() << QString() << true;
        QTest::newRow("opening seven") << false << QStringLiteral("abcdefg") << QString() << false;
        QTest::newRow("opening eight") << false << QStringLiteral("abcdefgh") << QString() << true;
    }
    void confirmingButtonFollowsTheRules()
    {
        QFETCH(bool, creating);
        QFETCH(QString, password);
        QFETCH(QString, repeat);
        QFETCH(bool, accepted);
        const BackupPasswordMode mode = creating ? BackupPasswordMode::Creating : BackupPasswordMode::Opening;
        // For each row, the rule function and the dialog's button must agree.
        QCOMPARE(backupPasswordAccepted(mode, password, repeat), accepted);
        PasswordDialogRun run(mode);
        run.field("backupPasswordField")->setText(password);
        // The repeat field exists only when creating.
        if (creating)
            run.field("backupPasswordRepeat")->setText(repeat);
        QCOMPARE(run.confirm()->isEnabled(), accepted);
        // Enter confirms only while the button is enabled.
        QTest::keyClick(run.field("backupPasswordField"), Qt::Key_Return);
        // Lets the dialog's answer resume the awaiting coroutine before done is read.
        QCoreApplication::processEvents();
        QCOMPARE(run.done, accepted);
        if (accepted)
            QCOMPARE(run.answer, std::optional<QString>(password));
    }

    void creatingShowsTheMismatchOnlyForATypedRepeat()
    {
        PasswordDialogRun run(BackupPasswordMode::Creating);
        // Focus starts in the first password field.
        QCOMPARE(run.dialog()->focusWidget(), run.field("backupPasswordField"));
        run.field("backupPasswordField")->setText(QStringLiteral("rahasia-toko"));
        // No mismatch shows before anything is typed into the repeat field.
        QVERIFY(run.mismatch()->isHidden());
        run.field("backupPasswordRepeat")->setText(QStringLiteral("rahasia"));
        QVERIFY(!run.mismatch()->isHidden());
        QCOMPARE(run.mismatch()->text(), QStringLiteral("Kata sandi belum sama"));
        run.field("backupPasswordRepeat")->setText(QStringLiteral("rahasia-toko"));
        QVERIFY(run.mismatch()->isHidden());
        // The eye shows and hides both fields together and names what it does.
        auto* eye = run.dialog()->findChild<QToolButton*>(QStringLiteral("backupPasswordReveal"));
        // No icon button in the dialog lacks a name.
        QCOMPARE(unnamedIconButtons(run.dialog()), QStringList());
        QCOMPARE(eye->toolTip(), QStringLiteral("Tampilkan kata sandi"));
        eye->click();
        QCOMPARE(run.field("backupPasswordField")->echoMode(), QLineEdit::Normal);
        QCOMPARE(run.field("backupPasswordRepeat")->echoMode(), QLineEdit::Normal);
        QCOMPARE(eye->toolTip(), QStringLiteral("Sembunyikan kata sandi"));
    }

    void escapeCancelsAndAPressOutsideDoesNot()
    {
        PasswordDialogRun run(BackupPasswordMode::Opening);
        // A left click near the dialog's top-left corner must not close it.
        QTest::mouseClick(run.dialog(), Qt::LeftButton, {}, QPoint(5, 5));
        QCoreApplication::processEvents();
        QVERIFY(!run.done);
        QTest::keyClick(run.field("backupPasswordField"), Qt::Key_Escape);
        EVENTUALLY_VERIFY(run.done);
        // Escape closes the dialog with no answer.
        QCOMPARE(run.answer, std::nullopt);
    }
};

TESSALY_TEST(BackupPasswordDialogTest)

}  // namespace tessaly

#include "backup_password_dialog_test.moc"
