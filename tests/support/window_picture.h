#pragma once

#include <QPixmap>

class QWidget;

namespace tessaly::testing {

// The window as the user sees it: its own picture with the dialogs open over it drawn on top (a dialog is a
// window of its own, which the window's grab() leaves out).
QPixmap windowPicture(QWidget* window);

}  // namespace tessaly::testing
