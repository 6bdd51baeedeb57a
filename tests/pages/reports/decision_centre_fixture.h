/*
 * Builds the decision centre page over a local database in a temporary folder, using a fake clock,
 * with one saved user of the given role signed in and one active branch. The members depend on
 * each other in declaration order, from folder to clock to database to session. The workspace and
 * the page are built in the constructor and, as later members, are destroyed first. show() writes
 * insights into the workspace data and handles pending layout requests at once, so widget sizes
 * are settled before a test reads them.
 */
#pragma once

#include "pages/reports/decision_centre_page.h"
#include "reports_page_fixture.h"

#include <QCoreApplication>
#include <QEvent>

#include <memory>

namespace tessaly::testing {

// The insights page on a workspace of one signed-in user (no cloud link), shown at the given width.
struct DecisionFixture {
    TempDataFolder folder;
    FakeClock clock{parseIso(QStringLiteral("2024-03-05T10:00:00"))};
    LocalDatabase database{folder.platform().services, clock};
    std::shared_ptr<CloudSession> session =
        std::make_shared<CloudSession>(clock, QString(), QString(), clock.now(), clock.now());
    std::unique_ptr<Workspace> workspace;
    RecordingActions actions;
    std::unique_ptr<DecisionCentrePage> page;

    explicit DecisionFixture(const QString& role = QStringLiteral("Pemilik"), int width = 1366)
    {
        const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), QStringLiteral("123456"), role, true};
        AccountStore accounts(database);
        // Waits for the save, so the user is stored before the workspace reads the database.
        awaitTask(accounts.saveCashier(user));
        workspace = std::make_unique<Workspace>(WorkspaceInputs{
            database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        workspace->update([&](WorkspaceData& data) {
            data.signedInUserId = user.id;
            data.userList = {user};
            data.activeBranchId = QStringLiteral("BR-1");
            Branch branch;
            branch.id = QStringLiteral("BR-1");
            branch.name = QStringLiteral("Cabang Utama");
            data.branchList = {branch};
        });
        // The page is sized and shown here, so later layout passes work at the requested width.
        page = std::make_unique<DecisionCentrePage>(*workspace, actions);
        page->resize(width, 768);
        page->show();
    }

    void show(const Json& insights, bool offline = false)
    {
        workspace->update([&](WorkspaceData& data) {
            data.decisionInsights = insights;
            data.decisionOffline = offline;
        });
        // Handles the layout requests the update posted before returning, so sizes and positions
        // can be read right away.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }

    // Finds child widgets of the given type and object name anywhere under the page.
    template <typename T = QWidget>
    QList<T*> all(const QString& name) const
    {
        return page->findChildren<T*>(name);
    }
    template <typename T = QWidget>
    T* one(const QString& name) const
    {
        return page->findChild<T*>(name);
    }
};

}  // namespace tessaly::testing
