/*
 * Hides, unparents and schedules deletion of a widget, in that order.
 */
#include "ui/retire_widget.h"

#include <QWidget>

namespace tessaly {

void retireWidget(QWidget* widget)
{
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

}  // namespace tessaly
