#include "ui/dialog_scroll.h"

#include <QScrollArea>
#include <QString>
#include <QWidget>

namespace tessaly {

QWidget* dialogScrollArea(QWidget* content, const QString& objectName, int minimumHeight, int maximumHeight)
{
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    // The scroll view paints its content with the window's colour; the dialog's card shows through instead.
    content->setAutoFillBackground(false);
    scroll->setMinimumHeight(minimumHeight);
    scroll->setMaximumHeight(maximumHeight);
    return scroll;
}

}  // namespace tessaly
