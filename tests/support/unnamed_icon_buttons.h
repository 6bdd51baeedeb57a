#pragma once

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>

namespace tessaly {

// The object names of the buttons under the root that show only an icon and have no tooltip to name them.
inline QStringList unnamedIconButtons(const QWidget* root)
{
    QStringList unnamed;
    for (const QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        if (!button->icon().isNull() && button->text().isEmpty() && button->toolTip().isEmpty())
            unnamed.append(button->objectName());
    }
    return unnamed;
}

}  // namespace tessaly
