#pragma once

#include <QString>

namespace tessaly {

// The main window's 14 pages, in the order of its menu. Roles are passed already normalised by the caller
// (trimmed, lower-case, "manager"/"manajer" → "supervisor", "cashier" → "kasir", "owner" → "pemilik") and are
// compared exactly.
bool roleCanAccessPage(const QString& role, int page);

// Whether the role may set up its authenticator for one-time codes.
bool roleCanConfigureMfa(const QString& role);

}  // namespace tessaly
