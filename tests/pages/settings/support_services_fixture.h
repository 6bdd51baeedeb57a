#pragma once

#include "settings_fixture.h"

#include "pages/selling/selling_context.h"
#include "support/fake_central_server.h"
#include "support/fake_platform.h"

#include <QAbstractButton>
#include <QLabel>
#include <QString>
#include <QStringList>

#include <memory>

namespace tessaly::testing {

// A user on the settings page whose server is the fake central server (or, offline, a port where nothing listens),
// with the dialogs of the support flows to answer.
struct SupportRun {
    std::unique_ptr<FakeCentralServer> server;
    SettingsFixture f;

    // files: as SettingsFixture's.
    explicit SupportRun(const QString& role = QStringLiteral("pemilik"), bool onServer = true,
                        FileSelector* files = nullptr);

    SellingContext context() { return SellingContext{f.workspace.get(), &f.actions, f.page.get()}; }
    FakePlatform& platform() { return f.folder.platform(); }
    QString lastNotice() const { return f.actions.notices.value(f.actions.notices.size() - 1); }
    // Clicks the button of that object name in the dialog once it is shown.
    void click(const QString& dialog, const QString& button);
    // The texts of the labels of that object name in the dialog, in order.
    QStringList labels(const QString& dialog, const QString& name) const;
    // Writes a file of that many bytes in the data folder and returns its path.
    QString imageFile(const QString& name, qint64 bytes);
    // The rows of local_service_requests, newest first.
    QList<Row> storedRequests();
};

}  // namespace tessaly::testing
