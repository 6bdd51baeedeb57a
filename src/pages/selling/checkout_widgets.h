#pragma once

#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QWidget;

namespace tessaly {

// Small pieces shared by the payment dialog's parts.

// The input under its caption, with an optional note under it; the labels stay the caller's to retitle.
QWidget* labelledInput(QLabel* caption, QWidget* input, QLabel* note = nullptr);
// A line edit named for tests, at the height of the theme's buttons.
QLineEdit* lineInput(const QString& objectName);
// "Rp " before the input.
QWidget* rupiahInput(QLineEdit* input);
// A card in the error-container colour with a warning icon, a title and a text line.
QFrame* warningCard(const QString& objectName, QLabel* title, QLabel* text);
// Sets the text unless the field already holds it, so the cursor stays where the user left it.
void keepText(QLineEdit* field, const QString& text);
// A label in the note style that wraps.
QLabel* noteLabel(const QString& objectName = {});
// The line under an amount field, shown while the field holds no amount (typedAmount).
QLabel* amountMessage(const QString& objectName);
void showAmountMessage(QLabel* message, const QString& typed);

}  // namespace tessaly
