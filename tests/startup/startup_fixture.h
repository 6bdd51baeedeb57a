#pragma once

#include "core/fake_clock.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "startup/app_bootstrap.h"
#include "startup/pos_app.h"
#include "support/fake_central_server.h"
#include "support/temp_data_folder.h"

#include <QLabel>
#include <QString>
#include <QWidget>

#include <optional>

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

// The application in an active window of the given size, started on the fixture's folder.
struct RunningApp {
    PosApp app;

    explicit RunningApp(StartupFixture& f, QSize size = {1366, 768});

    AppBootstrap& router() { return app.bootstrap(); }
    QWidget* page() { return router().currentPage(); }
};

template <typename T = QWidget>
T* child(QWidget* root, const char* name)
{
    T* found = root->findChild<T*>(QString::fromLatin1(name));
    Q_ASSERT_X(found, "child", name);
    return found;
}

inline QString labelText(QWidget* root, const char* name)
{
    return child<QLabel>(root, name)->text();
}

void typeInto(QWidget* root, const char* name, const QString& text);
void click(QWidget* root, const char* name);
// Whether the widget is shown whole inside the window, not cut off or scrolled away.
bool isWhollyVisible(QWidget* widget);

}  // namespace tessaly::testing
