#pragma once

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "shell/pos_shell.h"
#include "support/temp_data_folder.h"

#include <QSize>
#include <QString>

#include <functional>
#include <memory>

namespace tessaly {
class CloudSession;
class Workspace;
struct WorkspaceData;
}  // namespace tessaly

namespace tessaly::testing {

// A database on a fresh data folder and the main window of one signed-in user on it, shown offscreen.
struct ShellFixture {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    int signOuts = 0;
    // The session the window is opened with; a local sign-in's (no tokens) when not set.
    std::shared_ptr<CloudSession> session;
    std::unique_ptr<PosShell> shell;

    ShellFixture();
    ~ShellFixture();

    // Saves the account "KSR-7" (Rina) with the role, opens the window for it and waits for its first loads.
    PosShell& open(const QString& role, QSize size = {1366, 768});
    // The same window shown, before any of its events ran.
    PosShell& start(const QString& role, QSize size = {1366, 768});
    Workspace& workspace();
    // One state change of the workspace, as the loads and pages make them.
    void set(const std::function<void(WorkspaceData&)>& edit);
    // Waits until the workspace has not changed for a while.
    void settle();
    void resize(int width, int height = 768);
};

// The shell's child of that name, which must exist.
template <typename T = QWidget>
T* child(QWidget* root, const QString& name)
{
    T* found = root->findChild<T*>(name);
    Q_ASSERT_X(found, "child", qPrintable(name));
    return found;
}

// Saves the widget's picture as <build>/screenshots/<name>.png.
void saveShellScreenshot(QWidget* widget, const QString& name);

}  // namespace tessaly::testing
