#pragma once

#include <QPointer>
#include <QWidget>

namespace tessaly {

class ShellActions;
class Workspace;

// What the sale corrections and the shift dialogs work with: the workspace, the window's actions and the widget
// whose window their dialogs cover. Once that widget is gone the window has closed, and they stop.
struct SellingContext {
    Workspace* workspace = nullptr;
    ShellActions* actions = nullptr;
    QPointer<QWidget> anchor;

    bool windowOpen() const { return !anchor.isNull(); }
    QWidget* window() const { return anchor ? anchor->window() : nullptr; }
};

}  // namespace tessaly
