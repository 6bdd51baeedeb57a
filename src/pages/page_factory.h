#pragma once

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// Makes the component of one of the main window's 14 pages; any other index is a programming error.
QWidget* buildPage(int page, Workspace& workspace, ShellActions& actions, QWidget* parent);

}  // namespace tessaly
