/*
 * Sets up a signed-in workspace for dialog tests and captures its window together with any dialogs
 * open over it. The constructor stores the fake server's address and saves one cashier. It then
 * builds the workspace with a session whose access token lasts an hour, puts that cashier in the
 * user list, and shows a themed window.
 */
#include "selling_workspace_fixture.h"

#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/settings_store.h"
#include "support/await_task.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QPainter>
#include <QPixmap>

#include <chrono>

namespace tessaly::testing {

using namespace std::chrono_literals;

SellingWorkspaceFixture::SellingWorkspaceFixture(const QString& role)
{
    server.trustInThisProcess();
    SettingsStore settings(database);
    awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
    const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Ayu"), QStringLiteral("123456"), role, true};
    awaitTask(AccountStore(database).saveCashier(user));
    auto session = std::make_shared<CloudSession>(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                                  clock.now() + 1h, clock.now() + 48h);
    workspace = std::make_unique<Workspace>(WorkspaceInputs{
        database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
        folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
    // The workspace is not loaded here, so the user list is filled directly.
    workspace->update([&user](WorkspaceData& data) { data.userList = {user}; });

    theme::applyTheme();
    window.setObjectName(QStringLiteral("posApp"));
    window.resize(1280, 800);
    window.show();
}

void SellingWorkspaceFixture::saveScreenshot(const QString& name)
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    // Each visible child dialog is painted at the window's top-left corner onto the window's grab,
    // in findChildren order, so later dialogs cover earlier ones.
    for (QDialog* dialog : window.findChildren<QDialog*>()) {
        if (dialog->isVisible())
            painter.drawPixmap(0, 0, dialog->grab());
    }
    painter.end();
    QDir folder(QCoreApplication::applicationDirPath());
    folder.mkpath(QStringLiteral("screenshots"));
    picture.save(folder.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png")));
}

}  // namespace tessaly::testing
