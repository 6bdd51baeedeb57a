/*
 * Shared setup for startup tests: it points settings at the fixture's fake server, optionally
 * links the device, stores accounts and a company profile, and builds login answers from the
 * fixture clock. Each store call is awaited through awaitTask, so every helper returns only after
 * its database work completes. Widget helpers find children by object name, type and click through
 * QTest, save screenshots, and test whether a widget is fully unclipped.
 */
#include "startup_fixture.h"

#include "core/app_locale.h"
#include "core/json.h"
#include "data/database/account_store.h"
#include "data/database/branch_store.h"
#include "data/database/settings_store.h"
#include "support/await_task.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

#include <nlohmann/json.hpp>

namespace tessaly::testing {

using namespace std::chrono_literals;

StartupFixture::StartupFixture()
{
    // Runs before any request so that the fake server is accepted by clients in this process.
    server.trustInThisProcess();
    AppLocale::instance().setLanguageCode(QStringLiteral("id"));
}

StartupFixture::~StartupFixture()
{
    // AppLocale is a single shared instance, so the language is reset here to keep a test that
    // switches it from affecting the next one.
    AppLocale::instance().setLanguageCode(QStringLiteral("id"));
}

void StartupFixture::linkDevice(bool linked)
{
    SettingsStore settings(database);
    // The server address is always saved, and only saveDeviceLink makes the device count as
    // linked.
    awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
    if (linked)
        awaitTask(saveDeviceLink(database));
}

DeviceRecord StartupFixture::device()
{
    return awaitTask(readDeviceRecord(database));
}

void StartupFixture::addAccount(const QString& id, const QString& name, const QString& role, const QString& pin)
{
    AccountStore accounts(database);
    awaitTask(accounts.saveCashier(Cashier{id, name, pin, role, true}));
}

void StartupFixture::addCompany(const QString& name)
{
    CompanyProfile profile;
    profile.name = name;
    BranchStore branches(database);
    awaitTask(branches.saveCompanyProfile(profile, std::nullopt, false));
}

QByteArray StartupFixture::loginAnswer(const QString& userId, const QString& name, const QString& role) const
{
    // Tokens embed the user id, so KSR-01 gives access-KSR-01 and refresh-KSR-01; the access token
    // expires one hour and the refresh token 48 hours after clock.now().
    const Json answer{{"token", "access-" + toStdString(userId)},
                      {"refreshToken", "refresh-" + toStdString(userId)},
                      {"expiresAt", toStdString(toIsoUtc(clock.now() + 1h))},
                      {"refreshExpiresAt", toStdString(toIsoUtc(clock.now() + 48h))},
                      {"userId", toStdString(userId)},
                      {"name", toStdString(name)},
                      {"role", toStdString(role)}};
    return toJsonBytes(answer);
}

qint64 StartupFixture::count(const QString& sql)
{
    // The query must return a column named n, and only its first row is read.
    return awaitTask(database.run(
        [sql](Connection& connection) { return connection.query(sql).first().integer(QStringLiteral("n")); }));
}

void saveScreenshot(QWidget* widget, const QString& name)
{
    QDir folder(QCoreApplication::applicationDirPath());
    folder.mkpath(QStringLiteral("screenshots"));
    // Saved as screenshots/<name>.png beside the test executable.
    widget->grab().save(folder.filePath(QStringLiteral("screenshots/") + name + QStringLiteral(".png")));
}

RunningApp::RunningApp(StartupFixture& f, QSize size) : app(f.folder.platform().plugins(), f.clock)
{
    app.resize(size);
    app.show();
    app.activateWindow();
}

void typeInto(QWidget* root, const char* name, const QString& text)
{
    auto* field = child<QLineEdit>(root, name);
    // Clearing first makes the typed text replace the field's content rather than append to it.
    field->clear();
    QTest::keyClicks(field, text);
}

void click(QWidget* root, const char* name)
{
    QTest::mouseClick(child<QAbstractButton>(root, name), Qt::LeftButton);
}

bool isWhollyVisible(QWidget* widget)
{
    if (!widget->isVisible())
        return false;
    // Every ancestor clips: the widget's rectangle must lie inside each of theirs, up to the window.
    QRect shown(widget->mapTo(widget->window(), QPoint(0, 0)), widget->size());
    for (QWidget* ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        const QRect area(ancestor->mapTo(widget->window(), QPoint(0, 0)), ancestor->size());
        if (!area.contains(shown))
            return false;
    }
    return true;
}

}  // namespace tessaly::testing
