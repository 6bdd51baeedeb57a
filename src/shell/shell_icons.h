#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

namespace tessaly {

// The line icons of the main window, drawn in one colour so that they look the same on every platform.
enum class ShellIcon {
    Sync,
    SyncProblem,
    CloudDone,
    CloudOff,
    Menu,
    SignOut,
    Person,
    Info,
    Storage,
    Tick,
    Shop,
    Progress
};

QIcon shellIcon(ShellIcon icon, const QColor& colour, int size = 20);

// The tile in front of a menu entry: the label's first letter in the colour on a tint of it, or white on the
// full colour when selected.
QIcon letterTile(const QString& label, const QColor& colour, bool selected, int size);

}  // namespace tessaly
