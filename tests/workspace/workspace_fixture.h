#pragma once

#include "core/fake_clock.h"
#include "data/database/local_database.h"
#include "data/sync/cloud_session.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"
#include "workspace/workspace.h"

#include <QList>
#include <QSignalSpy>
#include <QString>

#include <memory>
#include <optional>

namespace tessaly::testing {

// One sale line: product, quantity sold and quantity returned.
struct TestLine {
    QString productId;
    double quantity = 1;
    double returned = 0;
};

// A database in a fresh data folder, the fake clock, the fake central server (trusted, its address stored) and
// a Workspace made on them for one signed-in user.
struct WorkspaceFixture {
    FakeCentralServer server;
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    std::shared_ptr<CloudSession> session;
    int signOuts = 0;
    // Where the opened workspace looks for program updates (none by default).
    ReleaseSource releaseSource;

    WorkspaceFixture();

    // A session as a local sign-in leaves it (no tokens), or one holding an access and a refresh token.
    void signInLocally();
    void signInOnServer();
    // The workspace of the user (role as stored in the account) on a linked or unlinked installation.
    std::unique_ptr<Workspace> open(const QString& userId, const QString& role, bool linked = false);

    void sql(const QString& statement, const QList<SqlValue>& arguments = {});
    QList<Row> rows(const QString& statement, const QList<SqlValue>& arguments = {});
    std::optional<QString> setting(const QString& key);
    void addBranch(const QString& id, const QString& name, bool active = true);
    void addProduct(const QString& id, const QString& name);
    void addSale(const QString& id, const QString& branchId, const QList<TestLine>& lines,
                 const QString& status = QStringLiteral("COMPLETED"), int minutesAgo = 0);
};

// The texts a spy on Workspace::noticeRequested caught, in order.
QStringList noticesOf(const QSignalSpy& spy);
// The same without the operational alerts that follow every full load (their own tests look at those).
QStringList noticesBesidesAlerts(const QSignalSpy& spy);

}  // namespace tessaly::testing
