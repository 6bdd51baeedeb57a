#pragma once

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

namespace tessaly {

class ShellActions;
class Workspace;

// The server card's change of the central server's address, for owners and administrators. The address is
// edited, normalised and, when it differs from the current one, confirmed; then the cloud session is closed,
// the address stored and the user signed out (without a logout request), so that the next sign-in talks to the
// new server. A refused address, a declined confirmation or an unchanged address changes nothing.
QCoro::Task<> changeServerAddress(Workspace& workspace, ShellActions& actions, QPointer<QWidget> page);

}  // namespace tessaly
