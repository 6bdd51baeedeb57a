#pragma once

#include "core/timestamp.h"

#include <QString>

#include <optional>

namespace tessaly {

// "Sinkron terakhir dd/MM/yyyy HH:mm" in local time, or "Belum pernah berhasil disinkronkan" when no sync has
// succeeded yet. Indonesian in both languages.
QString lastSyncLabel(std::optional<Timestamp> lastSuccessfulSync);

}  // namespace tessaly
