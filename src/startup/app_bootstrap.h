#pragma once

#include "data/database/device_record.h"
#include "data/sync/cloud_session_store.h"
#include "domain/master_data.h"
#include "platform/platform_plugins.h"
#include "workspace/authenticated_user.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class QStackedLayout;

namespace tessaly {

class Clock;
class LoadingPage;
class LocalDatabase;

// Decides what the window shows: loading, the set-up of a new store (no company profile yet), the sign-in page
// (nobody signed in) or the main window. It holds the database that every page works with and the signed-in
// user, in memory only: every start of the program asks for a sign-in.
class AppBootstrap final : public QWidget {
    Q_OBJECT

public:
    enum class Route { Loading, Setup, SignIn, Main };

    AppBootstrap(const PlatformPlugins& plugins, Clock& clock, QWidget* parent = nullptr);
    ~AppBootstrap() override;

    Route route() const;
    QWidget* currentPage() const { return m_page; }
    LocalDatabase& database() { return *m_database; }
    const std::optional<AuthenticatedUser>& user() const { return m_user; }

    // Signs the user out (the session is closed) and shows the sign-in page.
    QCoro::Task<> clearSession();
    // After a data reset: everything is read again, which leads to the set-up or the sign-in page.
    QCoro::Task<> resetCompleted();

private:
    PlatformPlugins m_plugins;
    Clock& m_clock;
    std::unique_ptr<LocalDatabase> m_database;
    CloudSessionStore m_sessionStore;
    bool m_loading = true;
    std::optional<QString> m_loadFailure;
    std::optional<CompanyProfile> m_company;
    std::optional<DeviceRecord> m_device;
    std::optional<AuthenticatedUser> m_user;

    QStackedLayout* m_stack;
    QWidget* m_page = nullptr;
    std::optional<Route> m_shownRoute;

    // Reads the company profile and device record and clears a stored session; fails when they cannot be read.
    QCoro::Task<> load();
    // The load at start and after a reset: a failure is shown with a retry button instead of waiting forever.
    QCoro::Task<> loadShowingFailure();
    QCoro::Task<> acceptSession(AuthenticatedUser user);
    void showRoute();
    QWidget* buildPage(Route route);
};

}  // namespace tessaly
