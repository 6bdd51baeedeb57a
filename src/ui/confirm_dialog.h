#pragma once

#include <QColor>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

// What a question over the window says. Texts are given in the interface's language.
struct ConfirmQuestion {
    // The dialog's object name, so that each question can be told apart.
    QString name;
    QString title;
    QString text;
    // The button that answers no; none when empty (a notice with one button).
    QString cancelText;
    QString confirmText;
    // The Material name of the confirm button's icon; none when empty.
    QString confirmIcon;
    // False: a press outside the card does not answer; only the buttons and Escape do.
    bool closesOnOutsidePress = true;
    // The confirm button's fill; the primary colour when invalid.
    QColor confirmColour = QColor();
};

// Asks the question in a modal dialog over the window and waits: true only for the confirm button. The cancel
// button is the default (Enter presses it) and has the focus; Escape and, unless turned off, a press outside
// the card answer no. Button object names: <name>Cancel and <name>Confirm.
QCoro::Task<bool> askConfirmation(QWidget* window, ConfirmQuestion question);

}  // namespace tessaly
