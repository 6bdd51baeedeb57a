#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QPointer>

class QFrame;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace tessaly {

// Which button Enter presses when no button has the focus: the main one, or, where the main button is destructive,
// the cancel one.
enum class EnterPresses { Main, Cancel };

// A dialog's cancel button (null when it has none) and main button.
struct DialogButtons {
    QPushButton* cancel = nullptr;
    QPushButton* main = nullptr;
};

// A modal dialog laid over the whole application window: a dimmed backdrop with a card in its middle that
// holds the title, the body and a row of buttons. A press on the backdrop outside the card cancels the dialog
// (result Rejected) unless turned off, as does Escape. A press that comes within the double-click interval of the
// dialog's opening is the second click of what opened it, not an answer, and is ignored.
class BackdropDialog : public QDialog {
    Q_OBJECT

public:
    BackdropDialog(QWidget* window, const QString& title);
    ~BackdropDialog() override;

    // Off: a press on the backdrop is ignored; only the buttons and Escape close the dialog.
    void setClosesOnOutsidePress(bool closes);
    // Fixes the card's outer width; returns the width left inside it for the body.
    int setCardWidth(int width);
    // Fixes the card's width to hold a body `bodyWidth` pixels wide, or narrower when the dialog (as wide as the
    // window it covers) leaves less room; returns the body width that fits.
    int fitCardToBody(int bodyWidth);

    // Gives a button of the dialog its part in the keyboard rule: a focused button takes Enter, and a button
    // pressed by Enter is the default that Enter presses (while it is enabled) when no button has the focus. A
    // held Enter presses once.
    void setEnterRule(QPushButton* button, bool pressedByEnter);

protected:
    // The body goes between the title and the buttons; buttons are added from left to right at the end.
    void setBody(QWidget* body);
    void addButton(QPushButton* button);
    // The cancel button ("text" style; it rejects the dialog, as Escape does) and the main button ("primary"
    // style; the caller connects it and sets both texts) at the end of the button row, with the keyboard rule of
    // setEnterRule. An empty cancelName adds no cancel button.
    DialogButtons addMainButtons(const QString& cancelName, const QString& mainName,
                                 EnterPresses enter = EnterPresses::Main);
    // Puts widgets on the title's line: one before the title and one after it (either may be null).
    void decorateTitle(QWidget* leading, QWidget* trailing);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QFrame* m_card;
    QVBoxLayout* m_cardLayout;
    QHBoxLayout* m_buttons;
    bool m_closesOnOutsidePress = true;
    QWidget* m_heading;
    QElapsedTimer m_shown;

    void coverWindow();
};

}  // namespace tessaly
