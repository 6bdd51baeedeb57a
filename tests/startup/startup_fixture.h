#pragma once

#include "core/fake_clock.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"

#include <QString>

#include <optional>

class QWidget;

namespace tessaly::testing {

// A fresh data folder, a fake clock, a database on them and the fake central server, trusted in this process.
struct StartupFixture {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    FakeCentralServer server;

    StartupFixture();
    ~StartupFixture();

    // The server address in the settings, and the device linked (or not).
    void linkDevice(bool linked = true);
    DeviceRecord device();
    // Saves a local account with the PIN.
    void addAccount(const QString& id, const QString& name, const QString& role, const QString& pin);
    // The company profile, so that the router shows the sign-in page.
    void addCompany(const QString& name = QStringLiteral("Toko Sinar"));
    // The answer of the sign-in endpoint for that account.
    QByteArray loginAnswer(const QString& userId, const QString& name, const QString& role) const;
    // The value of the column n of the first row of the query ("SELECT COUNT(*) AS n ...").
    qint64 count(const QString& sql);
};

// Saves the widget's picture as <build>/screenshots/<name>.png.
void saveScreenshot(QWidget* widget, const QString& name);

}  // namespace tessaly::testing
