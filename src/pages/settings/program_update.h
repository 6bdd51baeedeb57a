#pragma once

#include "pages/selling/selling_context.h"
#include "workspace/workspace.h"

#include <qcoro/qcorotask.h>

namespace tessaly {

struct WindowsRelease;

// The window's part of installing a release: the offer (a request to back up first starts the backup instead),
// the notice and the progress dialog while the package is downloaded, verified and handed to the updater, and the
// end of the program once the updater has taken over (true). A failure closes the progress dialog and fails with
// the installation's error; false when the user did not go ahead or the window has gone.
QCoro::Task<bool> installRelease(SellingContext context, WindowsRelease release);

// installRelease over the anchor's window, for Workspace::setReleaseInstaller.
Workspace::ReleaseInstaller releaseInstallerFor(Workspace& workspace, ShellActions& actions, QWidget* anchor);

}  // namespace tessaly
