#pragma once

#include <QScopedPointer>
#include <QString>

class QPushButton;

namespace tessaly {

class SellingDialog;

// The buttons of the purchasing dialogs, made here alone so that they change together.
namespace purchase_buttons {

// A dialog goes after its run has ended, never inside its own closing.
using DialogHolder = QScopedPointer<SellingDialog, QScopedPointerDeleteLater>;

// The codes the purchasing dialogs end with.
inline constexpr int kCancelled = 0;
inline constexpr int kConfirmed = 1;

// "Batal"/"Cancel", ending the dialog as cancelled.
QPushButton* addCancel(SellingDialog& dialog);
// "Tutup"/"Close", ending the dialog as cancelled.
QPushButton* addClose(SellingDialog& dialog);
// The filled main button. It never ends the dialog itself: its owner does, after its work succeeded. When
// `pressedByEnter`, Enter in a one-line field presses it while it is enabled.
QPushButton* addMain(SellingDialog& dialog, const QString& objectName, const QString& text, const QString& icon,
                     bool pressedByEnter);
// The filled button that ends the dialog as confirmed; Enter in a one-line field presses it.
QPushButton* addConfirm(SellingDialog& dialog, const QString& objectName, const QString& text);
// A tonal button with an icon that ends the dialog with the code.
QPushButton* addTonal(SellingDialog& dialog, const QString& objectName, const QString& text, const QString& icon,
                      int code);

}  // namespace purchase_buttons

}  // namespace tessaly
