/*
 * Decides which page fills the window (loading, company set-up, sign-in or the main shell) from
 * three pieces of state: the loading flag, the company profile and the signed-in user. The
 * constructor shows a page and starts loading. load, acceptSession, clearSession and
 * resetCompleted each change that state and call showRoute, which builds the new page and deletes
 * the old one later. Each coroutine re-checks a QPointer after every await, because the widget can
 * be destroyed while it waits.
 */
#include "startup/app_bootstrap.h"

#include "core/app_error.h"
#include "core/async.h"
#include "data/database/branch_store.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "shell/pos_shell.h"
#include "startup/api_base_url.h"
#include "startup/company_setup_wizard.h"
#include "startup/loading_page.h"
#include "startup/login_page.h"
#include "workspace/workspace.h"

#include <QPointer>
#include <QStackedLayout>

namespace tessaly {

namespace {

QString failureText(const std::exception& error)
{
    // An AppError supplies its own message; any other exception's what() text is read as UTF-8.
    if (const auto* appError = dynamic_cast<const AppError*>(&error))
        return appError->message();
    return QString::fromUtf8(error.what());
}

}  // namespace

AppBootstrap::AppBootstrap(const PlatformPlugins& plugins, Clock& clock, QWidget* parent)
    : QWidget(parent),
      m_plugins(plugins),
      m_clock(clock),
      m_database(std::make_unique<LocalDatabase>(*plugins.services, clock)),
      m_sessionStore(plugins.secureStorage),
      m_stack(new QStackedLayout(this))
{
    setObjectName(QStringLiteral("appBootstrap"));
    m_database->setUpdateProgress([this](double share) {
        // The cast holds because showRoute sets m_shownRoute to Loading only together with
        // installing a LoadingPage as m_page.
        if (m_shownRoute == Route::Loading)
            static_cast<LoadingPage*>(m_page)->showUpdating(share);
    });
    // A page must exist before loading starts, so the route is shown first.
    showRoute();
    runAction(QStringLiteral("load the start-up data"), loadShowingFailure());
}

AppBootstrap::~AppBootstrap()
{
    // The pages hold the database by reference: they go first.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

AppBootstrap::Route AppBootstrap::route() const
{
    // The checks run in order. While loading, neither the company nor the user matters; without a
    // company, the set-up wizard shows before any sign-in.
    if (m_loading)
        return Route::Loading;
    if (!m_company)
        return Route::Setup;
    if (!m_user)
        return Route::SignIn;
    return Route::Main;
}

QCoro::Task<> AppBootstrap::load()
{
    const QPointer<AppBootstrap> self(this);
    BranchStore branches(*m_database);
    auto readingProfile = branches.companyProfile();
    const std::optional<CompanyProfile> company = co_await std::move(readingProfile);
    if (!self)
        co_return;
    auto readingDevice = readDeviceRecord(*m_database);
    const DeviceRecord device = co_await std::move(readingDevice);
    if (!self)
        co_return;
    // The stored session is cleared on every load, so a start or a reset always ends at sign-in
    // and never in the main shell.
    auto clearing = m_sessionStore.clear();
    co_await std::move(clearing);
    if (!self)
        co_return;
    // State changes only after all three reads succeed. An exception leaves m_loading set and
    // reaches loadShowingFailure.
    m_company = company;
    m_device = device;
    m_loading = false;
    m_loadFailure.reset();
    showRoute();
}

QCoro::Task<> AppBootstrap::loadShowingFailure()
{
    const QPointer<AppBootstrap> self(this);
    QString failure;
    try {
        auto loading = load();
        co_await std::move(loading);
    } catch (const std::exception& error) {
        failure = failureText(error);
    }
    // On success, load has already shown its route; after destruction, nothing may be touched.
    if (!self || failure.isEmpty())
        co_return;
    m_loadFailure = failure;
    showRoute();
}

QCoro::Task<> AppBootstrap::acceptSession(AuthenticatedUser user)
{
    const QPointer<AppBootstrap> self(this);
    try {
        SettingsStore settings(*m_database);
        auto saving = settings.saveSetting(QStringLiteral("last_cashier_id"), user.cashier.id);
        co_await std::move(saving);
    } catch (const std::exception&) {
        // The preselection of the next sign-in is a convenience; the user is signed in all the same.
    }
    if (!self)
        co_return;
    // The device record is read again on each sign-in instead of being kept from load.
    auto readingDevice = readDeviceRecord(*m_database);
    const DeviceRecord device = co_await std::move(readingDevice);
    if (!self)
        co_return;
    if (!m_company) {
        // A device linked from the set-up wizard has just stored the company.
        BranchStore branches(*m_database);
        auto readingProfile = branches.companyProfile();
        const std::optional<CompanyProfile> company = co_await std::move(readingProfile);
        if (!self)
            co_return;
        m_company = company;
    }
    m_device = device;
    m_user = std::move(user);
    showRoute();
}

QCoro::Task<> AppBootstrap::clearSession()
{
    const QPointer<AppBootstrap> self(this);
    // The live session is closed before the stored one is cleared; dropping m_user then routes to
    // sign-in.
    if (m_user && m_user->session)
        m_user->session->close();
    auto clearing = m_sessionStore.clear();
    co_await std::move(clearing);
    if (!self)
        co_return;
    m_user.reset();
    showRoute();
}

QCoro::Task<> AppBootstrap::resetCompleted()
{
    const QPointer<AppBootstrap> self(this);
    auto clearing = m_sessionStore.clear();
    co_await std::move(clearing);
    if (!self)
        co_return;
    if (m_user && m_user->session)
        m_user->session->close();
    m_company.reset();
    m_device.reset();
    m_user.reset();
    // With m_loading set and m_shownRoute still on the previous page, showRoute builds a fresh
    // loading page before the reload starts.
    m_loading = true;
    showRoute();
    auto loading = loadShowingFailure();
    co_await std::move(loading);
}

void AppBootstrap::showRoute()
{
    const Route next = route();
    // The loading page is built only on entering the route. Later calls reuse it to switch between
    // showLoading and showFailure, as a retry does.
    if (next == Route::Loading) {
        if (m_shownRoute != Route::Loading) {
            m_shownRoute = Route::Loading;
            QWidget* previous = m_page;
            m_page = buildPage(next);
            m_stack->addWidget(m_page);
            m_stack->setCurrentWidget(m_page);
            if (previous)
                previous->deleteLater();
        }
        auto* loading = static_cast<LoadingPage*>(m_page);
        if (m_loadFailure)
            loading->showFailure(*m_loadFailure);
        else
            loading->showLoading();
        return;
    }
    // Outside loading, an unchanged route keeps its page, so a second call with the same state
    // does not rebuild it.
    if (m_shownRoute == next)
        return;
    m_shownRoute = next;
    QWidget* previous = m_page;
    m_page = buildPage(next);
    m_stack->addWidget(m_page);
    m_stack->setCurrentWidget(m_page);
    // Keys must not go to the page left behind; a field that the new page chose as it showed (the till's scan
    // field) keeps the focus.
    if (!m_page->focusWidget())
        m_page->setFocus();
    if (previous) {
        // The page may be the one whose action led here; it goes once that action has returned.
        m_stack->removeWidget(previous);
        previous->hide();
        previous->deleteLater();
    }
}

QWidget* AppBootstrap::buildPage(Route route)
{
    switch (route) {
        case Route::Loading: {
            auto* page = new LoadingPage;
            connect(page, &LoadingPage::retryRequested, this, [this] {
                // The failure is cleared first, so that showRoute switches the same page back to
                // loading before the new attempt starts.
                m_loadFailure.reset();
                showRoute();
                runAction(QStringLiteral("load the start-up data"), loadShowingFailure());
            });
            return page;
        }
        case Route::Setup:
            // The wizard gets load, so a company it stores is read back through the usual path,
            // and it gets acceptSession for a sign-in made from within it.
            return new CompanySetupWizard(
                *m_database, [this] { return load(); },
                [this](AuthenticatedUser user) { return acceptSession(std::move(user)); }, m_clock, m_plugins,
                kApiBaseUrl);
        case Route::SignIn:
            // m_company is engaged here by route(); m_device is assigned alongside it in load and
            // acceptSession.
            return new LoginPage(
                *m_company, *m_database, *m_device,
                [this](AuthenticatedUser user) { return acceptSession(std::move(user)); }, m_clock,
                *m_plugins.services);
        case Route::Main:
            return new PosShell(WorkspaceInputs{
                *m_database, *m_company, *m_device, *m_user, m_clock, *m_plugins.services, m_plugins,
                [this] { runAction(QStringLiteral("sign out"), clearSession()); },
                [this] { runAction(QStringLiteral("restart after the data reset"), resetCompleted()); },
                ReleaseSource::builtIn()});
    }
    // Every Route value returns above.
    Q_UNREACHABLE();
}

}  // namespace tessaly

#include "moc_app_bootstrap.cpp"
