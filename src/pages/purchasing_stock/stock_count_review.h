#pragma once

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

class ShellActions;
class Workspace;

// The review of the active branch's counts awaiting a decision, for those who approve shifts (others: nothing).
// The device's own counts go to the server first; while changes stay queued the list is refused with the advice.
// One decision per opening: the chosen count's note (5 characters) and an authenticator check, then the decision
// is posted, the device synced, the server's counts applied again and the workspace reloaded. Every failure is a
// notice. Returns when all is done.
QCoro::Task<> runStockCountReview(Workspace& workspace, ShellActions& actions, QWidget* window);

}  // namespace tessaly
