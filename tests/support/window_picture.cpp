/*
 * Grabs the window with each visible child dialog painted over it at the dialog's offset from the
 * window's top-left corner.
 */
#include "support/window_picture.h"

#include <QDialog>
#include <QPainter>
#include <QWidget>

namespace tessaly::testing {

QPixmap windowPicture(QWidget* window)
{
    QPixmap picture = window->grab();
    QPainter painter(&picture);
    for (QDialog* dialog : window->findChildren<QDialog*>()) {
        if (dialog->isVisible())
            painter.drawPixmap(dialog->mapToGlobal(QPoint(0, 0)) - window->mapToGlobal(QPoint(0, 0)), dialog->grab());
    }
    return picture;
}

}  // namespace tessaly::testing
