#pragma once

#include "data/update/windows_update_service.h"

namespace tessaly::testing {

class FakeCentralServer;

// The release host as the program sees it, "https://127.0.0.1" with no port, served by the fake server: every
// network client the source opens sends requests for 127.0.0.1 without a port to the fake's port. The manifest is
// GET /download/windows-stable.json.
ReleaseSource loopbackReleaseSource(const FakeCentralServer& server);

inline const QString kManifestPath = QStringLiteral("/download/windows-stable.json");

}  // namespace tessaly::testing
