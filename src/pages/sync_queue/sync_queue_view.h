#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// The sync-queue view over the window: what still waits for the central server, why it failed, and the repairs
// that are safe for each kind (resend one or all, complete a void, verify a closing, archive). Opening it also
// corrects the window's pending count. Returns when the view has closed.
QCoro::Task<> showSyncQueue(Workspace& workspace, ShellActions& actions, QWidget* window);

}  // namespace tessaly
