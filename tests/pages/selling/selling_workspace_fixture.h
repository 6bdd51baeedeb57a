#pragma once

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/sync/cloud_session.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "workspace/workspace.h"

#include <QWidget>

#include <memory>

namespace tessaly::testing {

// A signed-in workspace (a session with tokens) on a fresh database that talks to the fake central server, and a
// shown, themed window of 1280 × 800 for dialogs to cover.
struct SellingWorkspaceFixture {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::unique_ptr<Workspace> workspace;
    QWidget window;

    explicit SellingWorkspaceFixture(const QString& role);
    // Saves the window with whatever covers it as <build>/screenshots/<name>.png.
    void saveScreenshot(const QString& name);
};

}  // namespace tessaly::testing
