#pragma once

#include <QDialog>
#include <QPointer>

class QFrame;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace tessaly {

// A modal dialog laid over the whole application window: a dimmed backdrop with a card in its middle that
// holds the title, the body and a row of buttons. A press on the backdrop outside the card cancels the dialog
// (result Rejected) unless turned off, as does Escape.
class BackdropDialog : public QDialog {
    Q_OBJECT

public:
    BackdropDialog(QWidget* window, const QString& title);
    ~BackdropDialog() override;

    // Off: a press on the backdrop is ignored; only the buttons and Escape close the dialog.
    void setClosesOnOutsidePress(bool closes);
    // Fixes the card's outer width; returns the width left inside it for the body.
    int setCardWidth(int width);

protected:
    // The body goes between the title and the buttons; buttons are added from left to right at the end.
    void setBody(QWidget* body);
    void addButton(QPushButton* button);
    // Puts widgets on the title's line: one before the title and one after it (either may be null).
    void decorateTitle(QWidget* leading, QWidget* trailing);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<QWidget> m_window;
    QFrame* m_card;
    QVBoxLayout* m_cardLayout;
    QHBoxLayout* m_buttons;
    bool m_closesOnOutsidePress = true;
    QWidget* m_heading;

    void coverWindow();
};

}  // namespace tessaly
