#pragma once

#include "pages/selling/selling_context.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

// The scoped reset of the installation, for owners and administrators: the preferences; the terminal's
// operational data (reloaded from the server); the device's release or the whole installation (back to the first
// run); or a plan for emptying the central data, copied for review. Every level that deletes business data asks
// in turn for a clean state, a fresh verified encrypted backup, the typed phrase, the authenticator and the server's
// confirmation of that level before anything is deleted. The workspace's busy flag is held for the whole flow.
QCoro::Task<> showRecoveryAndReset(SellingContext context);

// The verified encrypted backup that a device level needs first, in a folder the user picks; its path, or nothing
// (after a notice for a failure) when the reset is to stop.
QCoro::Task<std::optional<QString>> createRequiredResetBackup(SellingContext context);

}  // namespace tessaly
