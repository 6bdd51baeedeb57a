/*
 * Drives the reason dialog through runReasonDialog and checks its focus, the rule that enables
 * Continue, its retranslation while open, and what each way of closing returns. OpenReason opens
 * the dialog in a fresh DialogWindow and keeps the coroutine task it returned. Each test finds
 * widgets by object name and ends the dialog by a click, and only then awaits the outcome. The
 * outcome is empty when the dialog is cancelled or dismissed, and holds the trimmed text when it
 * is continued.
 */
#include "ui/reason_dialog.h"

#include "dialog_test_support.h"

#include "core/app_locale.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <optional>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

struct OpenReason {
    DialogWindow window;
    // Kept in an optional because outcome moves the task out, so outcome is called at most once
    // per OpenReason.
    std::optional<QCoro::Task<std::optional<QString>>> result;

    // The task is started during construction, so the dialog is open by the time the tests query
    // its widgets.
    OpenReason() { result.emplace(runReasonDialog(&window.widget(), QStringLiteral("Alasan pembatalan transaksi"))); }

    QDialog* dialog() { return window.dialog(QStringLiteral("reasonDialog")); }
    QPlainTextEdit* input() { return dialog()->findChild<QPlainTextEdit*>(QStringLiteral("fieldInput")); }
    QPushButton* proceed() { return window.button(QStringLiteral("reasonContinue")); }
    QPushButton* cancel() { return window.button(QStringLiteral("reasonCancel")); }
    // awaitTask waits for the dialog to finish, so it is called only after the click that closes
    // it.
    std::optional<QString> outcome() { return awaitTask(std::move(*result)); }
};

}  // namespace

class ReasonDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensWithTheFocusOnTheReason()
    {
        OpenReason reason;
        QCOMPARE(reason.dialog()->focusWidget(), reason.input());
        QVERIFY(!reason.proceed()->isEnabled());
        reason.window.saveScreenshot(reason.dialog(), QStringLiteral("reason_dialog"));
        reason.cancel()->click();
        QCOMPARE(reason.outcome(), std::nullopt);
    }

    // Only the trimmed length counts. Three letters padded with spaces, four letters, and spaces
    // alone stay disabled, while five letters padded with spaces enable Continue.
    void continueNeedsFiveCharactersAfterTrimming_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("three letters in spaces") << "  abc  " << false;
        QTest::newRow("four letters") << "abcd" << false;
        QTest::newRow("only spaces") << "        " << false;
        QTest::newRow("five letters in spaces") << "  abcde  " << true;
    }

    void continueNeedsFiveCharactersAfterTrimming()
    {
        QFETCH(QString, typed);
        QFETCH(bool, enabled);
        OpenReason reason;

        QTest::keyClicks(reason.input(), typed);
        QCOMPARE(reason.proceed()->isEnabled(), enabled);
        if (!enabled) {
            reason.cancel()->click();
            QCOMPARE(reason.outcome(), std::nullopt);
            return;
        }

        reason.proceed()->click();
        // The returned reason is trimmed, so "  abcde  " comes back as "abcde".
        QCOMPARE(reason.outcome(), std::optional<QString>(typed.trimmed()));
    }

    void rechecksAfterEveryEdit()
    {
        OpenReason reason;
        QTest::keyClicks(reason.input(), QStringLiteral("harga"));
        QVERIFY(reason.proceed()->isEnabled());
        // "harga" has five letters; one backspace leaves four and disables Continue again.
        QTest::keyClick(reason.input(), Qt::Key_Backspace);
        QVERIFY(!reason.proceed()->isEnabled());
        reason.cancel()->click();
        QCOMPARE(reason.outcome(), std::nullopt);
    }

    void buttonsFollowTheLanguageWhileOpen()
    {
        OpenReason reason;
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        // EVENTUALLY_COMPARE is needed because the labels change only once the language change has
        // been delivered to the dialog.
        EVENTUALLY_COMPARE(reason.proceed()->text(), QStringLiteral("Continue"));
        QCOMPARE(reason.cancel()->text(), QStringLiteral("Cancel"));
        AppLocale::instance().setLanguageCode(QStringLiteral("id"));
        EVENTUALLY_COMPARE(reason.proceed()->text(), QStringLiteral("Lanjutkan"));
        reason.cancel()->click();
        QCOMPARE(reason.outcome(), std::nullopt);
    }

    void clickOutsideGivesNothing()
    {
        OpenReason reason;
        QTest::keyClicks(reason.input(), QStringLiteral("salah input harga"));

        // Dismissing by a click outside returns nothing, even with a valid reason typed.
        reason.window.clickOutside(reason.dialog());

        QCOMPARE(reason.outcome(), std::nullopt);
    }
};

TESSALY_TEST(ReasonDialogTest)

#include "reason_dialog_test.moc"
