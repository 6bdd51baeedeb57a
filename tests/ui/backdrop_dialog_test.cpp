/*
 * Tests BackdropDialog's key and backdrop rules on a one-field form shown over a DialogWindow.
 * Enter presses the main button or Cancel, as the dialog chooses, and leaves a disabled main
 * button alone. A held key presses nothing, Escape cancels, and a press outside the card cancels
 * unless it comes within the double-click interval of opening. Each test builds its own window and
 * dialog, opens it, sends key or mouse events and reads result() and visibility.
 * DoubleClickInterval overrides the interval of zero set by the shared main, and puts the old
 * value back when the test ends.
 */
#include "ui/backdrop_dialog.h"

#include "dialog_test_support.h"

#include "support/test_registry.h"

#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleHints>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// A form with one field and the two buttons of the shared rule.
class FieldDialog final : public BackdropDialog {
public:
    FieldDialog(QWidget* window, EnterPresses enter) : BackdropDialog(window, QStringLiteral("Ubah"))
    {
        setObjectName(QStringLiteral("fieldDialog"));
        field = new QLineEdit;
        field->setObjectName(QStringLiteral("field"));
        setBody(field);
        // The tests below show EnterPresses::Main sending Enter to save, which accepts through the
        // connection below, and EnterPresses::Cancel sending it to cancel, which leaves the result
        // Rejected.
        buttons = addMainButtons(QStringLiteral("cancel"), QStringLiteral("save"), enter);
        buttons.cancel->setText(QStringLiteral("Batal"));
        buttons.main->setText(QStringLiteral("Simpan"));
        connect(buttons.main, &QPushButton::clicked, this, &QDialog::accept);
        field->setFocus();
    }

    QLineEdit* field;
    DialogButtons buttons;
};

// Sets the platform's double-click interval for one test.
struct DoubleClickInterval {
    // A default member initializer runs before the constructor body, so this reads the interval
    // before it is changed.
    int before = QGuiApplication::styleHints()->mouseDoubleClickInterval();
    explicit DoubleClickInterval(int milliseconds)
    {
        QGuiApplication::styleHints()->setMouseDoubleClickInterval(milliseconds);
    }
    ~DoubleClickInterval() { QGuiApplication::styleHints()->setMouseDoubleClickInterval(before); }
};

}  // namespace

class BackdropDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void enterInAFieldPressesTheMainButton()
    {
        DialogWindow window;
        FieldDialog dialog(&window.widget(), EnterPresses::Main);
        dialog.open();
        QTest::keyClick(dialog.field, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

    void enterLeavesADisabledMainButtonAlone()
    {
        DialogWindow window;
        FieldDialog dialog(&window.widget(), EnterPresses::Main);
        dialog.buttons.main->setEnabled(false);
        dialog.open();
        // Key_Enter is the keypad key; the other tests use Key_Return, so both keys are held to
        // the same rule.
        QTest::keyClick(dialog.field, Qt::Key_Enter);
        QVERIFY(dialog.isVisible());
    }

    void enterPressesTheFocusedButtonOnce()
    {
        DialogWindow window;
        FieldDialog dialog(&window.widget(), EnterPresses::Main);
        dialog.open();
        // A held key (the one that opened the dialog, say) presses nothing, not even the focused default.
        QKeyEvent held(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        // The event is an autorepeat press (its last argument is true). Each button gets it while
        // it has focus, and the dialog must stay open through both.
        dialog.buttons.main->setFocus();
        QCoreApplication::sendEvent(dialog.buttons.main, &held);
        dialog.buttons.cancel->setFocus();
        QCoreApplication::sendEvent(dialog.buttons.cancel, &held);
        QVERIFY(dialog.isVisible());
        // A fresh press on the focused cancel button wins over the main button: the result is
        // Rejected, not Accepted.
        QTest::keyClick(dialog.buttons.cancel, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void aDestructiveMainButtonLeavesEnterToCancel()
    {
        DialogWindow window;
        FieldDialog dialog(&window.widget(), EnterPresses::Cancel);
        dialog.open();
        QTest::keyClick(dialog.field, Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void escapeCancels()
    {
        DialogWindow window;
        FieldDialog dialog(&window.widget(), EnterPresses::Main);
        dialog.open();
        QTest::keyClick(dialog.field, Qt::Key_Escape);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    // The second click of the double click that opened the dialog lands outside its card.
    void anOutsidePressWithinTheDoubleClickIntervalIsIgnored()
    {
        // 3,600,000 ms is an hour, so both the outside click and the double click after it fall
        // within the interval of opening.
        const DoubleClickInterval interval(3'600'000);
        DialogWindow window;
        FieldDialog dialog(&window.widget(), EnterPresses::Main);
        dialog.open();
        window.clickOutside(&dialog);
        // A double click near the same corner as clickOutside's press must not close the dialog
        // either.
        QTest::mouseDClick(&dialog, Qt::LeftButton, {}, QPoint(2, 2));
        QVERIFY(dialog.isVisible());
    }

    void anOutsidePressAfterTheIntervalCancels()
    {
        // At zero, as the shared main sets it, no press falls within the interval, so the first
        // outside press cancels.
        const DoubleClickInterval interval(0);
        DialogWindow window;
        FieldDialog dialog(&window.widget(), EnterPresses::Main);
        dialog.open();
        window.clickOutside(&dialog);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }
};

TESSALY_TEST(BackdropDialogTest)

#include "backdrop_dialog_test.moc"
