#pragma once

#include <qcoro/qcorotask.h>

namespace tessaly {

class ShellActions;
class Workspace;

// The audit page's refresh: nothing while the workspace is busy; otherwise busy while it runs. With a server
// session it first runs the audit sync (a failure becomes "Audit pusat belum dapat dimuat: " and the advice), then
// counts the local trail again (a failure becomes "Audit lokal belum dapat dimuat: " and the advice, in place of
// the first); the notice is the failure, else "<n> aktivitas audit dimuat.". The page reads the trail anew as the
// workspace changes. Never fails; ends quietly once the workspace is gone.
QCoro::Task<> refreshAudit(Workspace& workspace, ShellActions& actions);

}  // namespace tessaly
