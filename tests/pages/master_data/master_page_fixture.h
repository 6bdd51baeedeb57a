#pragma once

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/sync/cloud_session.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

namespace tessaly::testing {

// The window's side of a page: notices recorded, reloads reading the workspace again.
class RecordingShell final : public ShellActions {
public:
    explicit RecordingShell(Workspace& workspace) : m_workspace(workspace) {}

    void notify(const QString& text) override { notices.append(text); }
    void openPage(int) override {}
    QCoro::Task<> reload() override;
    QCoro::Task<bool> formDialog(QString, QList<QWidget*>, FormCheck) override { co_return false; }
    QCoro::Task<std::optional<QString>> reasonDialog(QString) override { co_return std::nullopt; }
    QCoro::Task<> showNotificationCenter() override { co_return; }

    QStringList notices;
    int reloads = 0;

private:
    Workspace& m_workspace;
};

// A database in a fresh data folder, the fake clock and central server, and a loaded workspace of one signed-in
// user with its shell and a window for the dialogs.
struct MasterPageFixture {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::shared_ptr<CloudSession> session;
    std::unique_ptr<Workspace> workspace;
    std::unique_ptr<RecordingShell> shell;
    QWidget window;

    MasterPageFixture();

    // Opens and loads the workspace of the user (role as stored), signed in on the server or only locally.
    void open(const QString& userId, const QString& role, bool onServer = false, bool linked = false);
    void sql(const QString& statement, const QList<SqlValue>& arguments = {});
    QList<Row> rows(const QString& query, const QList<SqlValue>& arguments = {});
    qint64 count(const QString& query, const QList<SqlValue>& arguments = {});
    void select(const QString& page, const QStringList& ids);
    FakeFileSelector& files() { return folder.platform().fileSelector; }
};

}  // namespace tessaly::testing
