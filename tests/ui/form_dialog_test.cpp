/*
 * Drives the form dialog that runFormDialog opens over a themed window, and checks how saving,
 * cancelling, clicking the backdrop, a refusing or throwing check, a language switch and the
 * window size play out. OpenForm starts the dialog coroutine with two fields the test owns, and
 * each test either reads its boolean result through outcome() or leaves the destructor to reject
 * the dialog and await it. CheckGate and gatedCheck hold a check suspended, so a test can inspect
 * the busy state and then settle it with a refusal or with nullopt; refusingCheck and failingCheck
 * finish at once. Widgets are found by object name, so these names must match the dialog's own.
 */
#include "ui/form_dialog.h"

#include "dialog_test_support.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/form_field.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <qcoro/qcorosignal.h>

#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Holds a form's check open until the test settles it.
class CheckGate final : public QObject {
    Q_OBJECT

public:
    // Counts the checks that have begun, so a test can show that clicks during a running check
    // start no second one.
    int started = 0;
    // Outcome returned by the check that the next settle() releases: a message refuses the save
    // and nullopt accepts it.
    std::optional<QString> refusal;

    void settle(std::optional<QString> outcome)
    {
        // The outcome is stored before the signal fires, because gatedCheck reads refusal as soon
        // as it resumes.
        refusal = std::move(outcome);
        Q_EMIT settled();
    }

Q_SIGNALS:
    void settled();
};

// Counts itself as started, then suspends until the next settled() signal and returns whatever
// settle() stored, so a single gate can serve several checks one after another.
QCoro::Task<std::optional<QString>> gatedCheck(CheckGate* gate)
{
    ++gate->started;
    auto settled = qCoro(gate, &CheckGate::settled);
    co_await std::move(settled);
    co_return gate->refusal;
}

// Returns without suspending, so the form gets the refusal on the same click; an empty QString is
// still a refusal, because the optional holds a value.
QCoro::Task<std::optional<QString>> refusingCheck(QString message)
{
    co_return message;
}

// Throws inside the coroutine, so the form sees the exception when it awaits the check; the
// co_return is never reached and only makes this a coroutine.
QCoro::Task<std::optional<QString>> failingCheck(std::exception_ptr failure)
{
    std::rethrow_exception(failure);
    co_return std::nullopt;
}

FieldOptions numberOptions()
{
    FieldOptions options;
    options.number = true;
    return options;
}

// A window with an open form of two fields.
struct OpenForm {
    DialogWindow window;
    // The fields are owned here and not by the dialog; the tests expect them to be unparented once
    // the form ends, so they outlive it.
    std::unique_ptr<FormField> name = std::make_unique<FormField>(QStringLiteral("Nama produk"));
    std::unique_ptr<FormField> price = std::make_unique<FormField>(QStringLiteral("Harga jual"), numberOptions());
    // Holds the running dialog coroutine until outcome() or the destructor consumes it, and is
    // empty after that.
    std::optional<QCoro::Task<bool>> result;
    // A QPointer, so closed() still answers correctly after the dialog has been deleted.
    QPointer<QDialog> shown;

    explicit OpenForm(FormCheck check = {}, QSize size = {1280, 800}) : window(size)
    {
        // Starting the task opens the dialog at once, which is why the next line can already find
        // it by name.
        result.emplace(runFormDialog(&window.widget(), QStringLiteral("Produk baru"), {name.get(), price.get()},
                                     std::move(check)));
        shown = dialog();
    }

    QDialog* dialog() { return window.dialog(QStringLiteral("formDialog")); }
    QPushButton* save() { return window.button(QStringLiteral("formSave")); }
    QPushButton* cancel() { return window.button(QStringLiteral("formCancel")); }
    QLabel* message() { return window.widget().findChild<QLabel*>(QStringLiteral("formMessage")); }
    // Closing hides the dialog at once; the caller's coroutine resumes on the next pass of the event loop.
    bool closed() const { return !shown || shown->isHidden(); }
    // Awaits the coroutine, which gives true for a save and false for a cancel, and empties result
    // so the destructor does not await it a second time; call it at most once.
    bool outcome()
    {
        const bool saved = awaitTask(std::move(*result));
        result.reset();
        return saved;
    }

    // A form the test left open is cancelled, so that its coroutine ends before the window goes.
    ~OpenForm()
    {
        if (!result)
            return;
        // A dialog that is already hidden needs nothing; one still shown is rejected so that the
        // coroutine can finish.
        if (!closed())
            shown->reject();
        awaitTask(std::move(*result));
    }
    // True only while both buttons are disabled and Save shows the checking label, which is the
    // state the dialog keeps while a check runs.
    bool checking()
    {
        return !save()->isEnabled() && !cancel()->isEnabled() && save()->text() == QStringLiteral("Memeriksa…");
    }
};

}  // namespace

class FormDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With no check, the dialog hides on the same click, Save keeps its label, and both fields
    // come back unparented with their typed text.
    void saveWithoutCheckClosesAtOnceAndLeavesTheFieldsToTheCaller()
    {
        OpenForm form;
        QTest::keyClicks(form.price->findChild<QWidget*>(QStringLiteral("fieldInput")), QStringLiteral("15000"));

        form.save()->click();

        QVERIFY(form.closed());
        QCOMPARE(form.save()->text(), QStringLiteral("Simpan"));
        QVERIFY(form.outcome());
        QCOMPARE(form.price->parent(), nullptr);
        QCOMPARE(form.name->parent(), nullptr);
        QCOMPARE(form.price->text(), QStringLiteral("15000"));
    }

    void enterInAFieldSaves()
    {
        OpenForm form;
        QWidget* price = form.price->findChild<QWidget*>(QStringLiteral("fieldInput"));
        QTest::keyClicks(price, QStringLiteral("15000"));
        // Return in an input acts like the Save button.
        QTest::keyClick(price, Qt::Key_Return);
        QVERIFY(form.closed());
        QVERIFY(form.outcome());
    }

    void cancelAndOutsideClickGiveFalse_data()
    {
        QTest::addColumn<bool>("outside");
        QTest::newRow("cancel") << false;
        QTest::newRow("click outside") << true;
    }

    void cancelAndOutsideClickGiveFalse()
    {
        QFETCH(bool, outside);
        OpenForm form;

        if (outside)
            form.window.clickOutside(form.dialog());
        else
            form.cancel()->click();

        QVERIFY(form.closed());
        QVERIFY(!form.outcome());
        QCOMPARE(form.name->parent(), nullptr);
    }

    // The click lands 2 px below the top edge of the card at its horizontal centre, mapped into
    // the dialog's coordinates, so it hits the card and not the backdrop.
    void clickOnTheCardKeepsTheFormOpen()
    {
        OpenForm form;
        auto* content = form.window.widget().findChild<QWidget*>(QStringLiteral("formContent"));
        QTest::mouseClick(form.dialog(), Qt::LeftButton, {},
                          content->mapTo(form.dialog(), QPoint(content->width() / 2, 2)));
        QVERIFY(!form.closed());
    }

    // One gate is settled twice: first with a refusal, which enables the form again and shows the
    // message, then with nullopt after a second Save, which closes the form with true.
    void refusedCheckKeepsTheFormOpenUntilACheckAccepts()
    {
        CheckGate gate;
        OpenForm form([&gate] { return gatedCheck(&gate); });
        QTest::keyClicks(form.name->findChild<QWidget*>(QStringLiteral("fieldInput")), QStringLiteral("Kopi"));

        form.save()->click();
        QCOMPARE(gate.started, 1);
        QVERIFY(form.checking());
        form.window.saveScreenshot(form.dialog(), QStringLiteral("form_dialog_checking"));
        // Both buttons are inert while the check runs.
        form.save()->click();
        form.cancel()->click();
        QCOMPARE(gate.started, 1);
        QVERIFY(!form.closed());

        gate.settle(QStringLiteral("Nama produk sudah dipakai"));
        // The refusal reaches the form on a later pass of the event loop, so the state is polled.
        EVENTUALLY_VERIFY(!form.checking());
        QVERIFY(!form.closed());
        QCOMPARE(form.save()->text(), QStringLiteral("Simpan"));
        QVERIFY(form.message()->isVisibleTo(form.dialog()));
        QCOMPARE(form.message()->text(), QStringLiteral("Nama produk sudah dipakai"));
        QCOMPARE(form.name->text(), QStringLiteral("Kopi"));
        form.window.saveScreenshot(form.dialog(), QStringLiteral("form_dialog_refused"));

        form.save()->click();
        QVERIFY(form.checking());
        // A new Save hides the earlier refusal while the next check runs.
        QVERIFY(!form.message()->isVisibleTo(form.dialog()));

        gate.settle(std::nullopt);
        EVENTUALLY_VERIFY(form.closed());
        QVERIFY(form.outcome());
        QCOMPARE(form.name->text(), QStringLiteral("Kopi"));
    }

    // An empty message still holds a value, so the form stays open and shows its message label.
    void emptyRefusalStillRefuses()
    {
        OpenForm form([] { return refusingCheck(QString()); });

        form.save()->click();

        QVERIFY(!form.closed());
        QVERIFY(form.message()->isVisibleTo(form.dialog()));
    }

    // Covers the app's own error types and a plain std::runtime_error; each row expects the exact
    // message the exception was built with, including one that itself begins with "Bad state: ".
    void failedCheckShowsTheErrorText_data()
    {
        QTest::addColumn<std::exception_ptr>("failure");
        QTest::addColumn<QString>("shown");
        QTest::newRow("refused operation") << std::make_exception_ptr(StateError(QStringLiteral("Stok tidak cukup")))
                                           << QStringLiteral("Stok tidak cukup");
        QTest::newRow("prefix removed once") << std::make_exception_ptr(StateError(QStringLiteral("Bad state: ulang")))
                                             << QStringLiteral("Bad state: ulang");
        QTest::newRow("network failure") << std::make_exception_ptr(NetworkError(QStringLiteral("connection refused")))
                                         << QStringLiteral("connection refused");
        QTest::newRow("other exception") << std::make_exception_ptr(std::runtime_error("disk full"))
                                         << QStringLiteral("disk full");
    }

    // Because failingCheck throws without suspending, the form has left the checking state by the
    // time click() returns.
    void failedCheckShowsTheErrorText()
    {
        QFETCH(std::exception_ptr, failure);
        QFETCH(QString, shown);
        OpenForm form([failure] { return failingCheck(failure); });

        form.save()->click();

        QVERIFY(!form.closed());
        QVERIFY(!form.checking());
        QCOMPARE(form.message()->text(), shown);
        // Cancel works again after a failure, and the form then ends with false.
        form.cancel()->click();
        QVERIFY(!form.outcome());
    }

    // The first row settles with a refusal while the closed dialog still exists; the second
    // accepts only after the dialog has been deleted.
    void outsideClickDuringTheCheckClosesAndIgnoresTheOutcome_data()
    {
        QTest::addColumn<bool>("afterDeletion");
        QTest::addColumn<std::optional<QString>>("outcome");
        QTest::newRow("refusal while the closed dialog exists")
            << false << std::optional<QString>(QStringLiteral("Terlambat"));
        QTest::newRow("acceptance after the dialog is gone") << true << std::optional<QString>();
    }

    // A backdrop click during a check closes the form at once; the late outcome must change
    // nothing visible, and the result stays false.
    void outsideClickDuringTheCheckClosesAndIgnoresTheOutcome()
    {
        QFETCH(bool, afterDeletion);
        QFETCH(std::optional<QString>, outcome);
        CheckGate gate;
        OpenForm form([&gate] { return gatedCheck(&gate); });
        form.save()->click();
        QPointer<QDialog> dialog = form.dialog();

        form.window.clickOutside(dialog);
        QVERIFY(form.closed());
        // The coroutine is awaited and the dialog's deletion is waited for before the gate
        // settles, so the late check resumes with no dialog left.
        if (afterDeletion) {
            QVERIFY(!form.outcome());
            EVENTUALLY_VERIFY(!dialog);
        }
        gate.settle(outcome);
        // Runs the late outcome; the closed dialog is deleted only on a later pass.
        QCoreApplication::processEvents();

        if (!afterDeletion) {
            QVERIFY(dialog);
            // The closed dialog keeps its checking state: the late refusal neither enabled the
            // buttons again nor showed the message.
            QVERIFY(form.checking());
            QVERIFY(!form.message()->isVisibleTo(dialog));
            QVERIFY(!form.outcome());
        }
        // The fields are unparented in both rows, before the dialog is deleted.
        QCOMPARE(form.name->parent(), nullptr);
        EVENTUALLY_VERIFY(!dialog);
    }

    // Only Cancel follows the switch to English, while Save keeps "Simpan"; the language is
    // switched back at the end because AppLocale::instance() is shared by later tests.
    void buttonsFollowTheLanguageWhileOpen()
    {
        OpenForm form;
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        EVENTUALLY_COMPARE(form.cancel()->text(), QStringLiteral("Cancel"));
        QCOMPARE(form.save()->text(), QStringLiteral("Simpan"));
        AppLocale::instance().setLanguageCode(QStringLiteral("id"));
        EVENTUALLY_COMPARE(form.cancel()->text(), QStringLiteral("Batal"));
    }

    // The card stays 440 wide, and its height is a share of the window height, rounded: 72 % in
    // landscape, so 1080 gives 777.6 and then 778, and 60 % otherwise, so 1920 gives 1152 and a
    // 1000 square, which takes the portrait share, gives 600.
    void contentTakesAShareOfTheWindowHeight_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("content");
        QTest::newRow("landscape 1920x1080: 72 % of 1080 = 777.6") << QSize(1920, 1080) << QSize(440, 778);
        QTest::newRow("portrait 1080x1920: 60 %") << QSize(1080, 1920) << QSize(440, 1152);
        QTest::newRow("square: portrait share") << QSize(1000, 1000) << QSize(440, 600);
    }

    void contentTakesAShareOfTheWindowHeight()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, content);
        OpenForm form({}, window);

        QCOMPARE(form.window.widget().findChild<QWidget*>(QStringLiteral("formContent"))->size(), content);
        // The dialog itself covers the whole window as the backdrop.
        QCOMPARE(form.dialog()->size(), window);
        if (window == QSize(1920, 1080))
            form.window.saveScreenshot(form.dialog(), QStringLiteral("form_dialog"));
    }
};

TESSALY_TEST(FormDialogTest)

#include "form_dialog_test.moc"
