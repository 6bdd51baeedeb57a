#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// The operations inbox over the window: the server's open notifications, to take over or mark handled, or, when
// they cannot be fetched, the notices the device derives from its own data (without buttons). Returns when the
// user has closed it.
QCoro::Task<> showNotificationCenter(Workspace& workspace, ShellActions& actions, QWidget* window);

}  // namespace tessaly
