/*
 * Holds the workspace's state and the rules built on the signed-in role. Every change to the data
 * goes through update, which emits changed() once afterwards. The sync and analytics services are
 * created on first use. Each permission check starts from activeRole, which is worked out again
 * from the current data and session on every call, so a new role takes effect at once. Page
 * navigation drops or resets selling state as the user moves between pages. A fallback moves a
 * user off a page their role may not open.
 */
#include "workspace/workspace.h"

#include "core/async.h"
#include "core/clock.h"
#include "core/memory_return.h"
#include "data/analytics/analytics_service.h"
#include "data/database/settings_store.h"
#include "data/sync/realtime_sync_client.h"
#include "data/sync/sync_service.h"
#include "domain/menu_access.h"
#include "workspace/workspace_sale_history.h"
#include "workspace/workspace_support.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace tessaly {

namespace {

// Page numbers as ordered in the page title table.
constexpr int kSellingPage = 0;
constexpr int kInsightsPage = 11;
constexpr int kAboutPage = 10;
// The fallback tries pages 0 to 6 only, then falls back to About.
constexpr int kLastFallbackPage = 6;

// Exact, case-sensitive match, so callers must pass a normalised role.
bool roleIsOneOf(const QString& role, std::initializer_list<const char*> roles)
{
    return std::any_of(roles.begin(), roles.end(), [&role](const char* known) { return role == QLatin1String(known); });
}

}  // namespace

Workspace::Workspace(WorkspaceInputs inputs, QObject* parent) : QObject(parent), m_inputs(std::move(inputs))
{
    // Only the device, the company and the signed-in id come from the inputs; the lists are filled
    // later by loading.
    m_data.deviceRecord = m_inputs.deviceRecord;
    m_data.company = m_inputs.company;
    m_data.signedInUserId = m_inputs.user.cashier.id;
}

Workspace::~Workspace()
{
    dispose();
    // The lists of a large shop take a while to free: the window closes without waiting for that.
    releaseToSystem(std::pair(std::move(m_data), std::move(m_historySnapshot)));
}

SyncService& Workspace::sync()
{
    if (!m_sync) {
        const QString deviceId = m_data.deviceRecord.deviceId;
        // The device id is copied into the callback, so the callback does not read m_data when it
        // runs.
        m_sync = std::make_unique<SyncService>(
            database(), session(), [deviceId] { return readyText(deviceId); }, clock());
    }
    return *m_sync;
}

AnalyticsService& Workspace::analytics()
{
    if (!m_analytics)
        m_analytics = std::make_unique<AnalyticsService>(database(), session(), clock());
    return *m_analytics;
}

void Workspace::update(const std::function<void(WorkspaceData&)>& edit)
{
    // The edit must be finished before changed() fires, so listeners always see the whole change
    // at once.
    edit(m_data);
    Q_EMIT changed();
}

QSet<QString>& Workspace::selection(const QString& listKey)
{
    // An unknown key inserts an empty set and returns it.
    return m_data.selections[listKey];
}

// The role is taken from the cloud role, then the session's role, then the signed-in user's entry
// in userList, and finally the input cashier. It is trimmed and lower-cased. "manager" and
// "manajer" become "supervisor", "cashier" becomes "kasir" and "owner" becomes "pemilik"; for
// example " Admin " becomes "admin".
QString Workspace::activeRoleOf(const WorkspaceData& data, const CloudSession& session, const Cashier& inputUser)
{
    std::optional<QString> role = data.cloudRole;
    if (!role)
        role = session.role();
    if (!role) {
        for (const Cashier& user : data.userList) {
            if (user.id == data.signedInUserId) {
                role = user.role;
                break;
            }
        }
    }
    const QString normalised = role.value_or(inputUser.role).trimmed().toLower();
    if (normalised == QLatin1String("manager") || normalised == QLatin1String("manajer"))
        return QStringLiteral("supervisor");
    if (normalised == QLatin1String("cashier"))
        return QStringLiteral("kasir");
    if (normalised == QLatin1String("owner"))
        return QStringLiteral("pemilik");
    return normalised;
}

QString Workspace::activeRole() const
{
    // Dereferences the session, so the signed-in user must carry one; a local sign-in carries an
    // empty one.
    return activeRoleOf(m_data, *m_inputs.user.session, m_inputs.user.cashier);
}

bool Workspace::canAccessPage(int page) const
{
    return roleCanAccessPage(activeRole(), page);
}

bool Workspace::canManageOperations() const
{
    return roleIsOneOf(activeRole(), {"pemilik", "owner", "admin", "supervisor", "gudang"});
}

bool Workspace::canCreateProducts() const
{
    // Anyone who manages operations, plus the cashier role.
    return canManageOperations() || activeRole() == QLatin1String("kasir");
}

bool Workspace::canManageUsers() const
{
    return roleIsOneOf(activeRole(), {"pemilik", "owner", "admin"});
}

bool Workspace::canManageShifts() const
{
    return roleIsOneOf(activeRole(),
                       {"pemilik", "owner", "admin", "supervisor", "manajer", "manager", "kasir", "cashier"});
}

bool Workspace::canApproveShifts() const
{
    return roleIsOneOf(activeRole(), {"pemilik", "owner", "admin", "supervisor", "manajer", "manager"});
}

bool Workspace::canViewCentralReports() const
{
    return roleIsOneOf(activeRole(), {"pemilik", "owner", "admin", "supervisor", "akuntansi"});
}

bool Workspace::canApproveReturns() const
{
    return roleIsOneOf(activeRole(), {"pemilik", "owner", "admin", "supervisor"});
}

QList<Json> Workspace::serverOpenReceivables() const
{
    // Roles without central reports get an empty list instead of the server's rows.
    return canViewCentralReports() ? m_data.serverReceivables : QList<Json>();
}

QList<Json> Workspace::serverHistoryForReports() const
{
    return canViewCentralReports() ? m_data.serverHistoryRows : QList<Json>();
}

QString Workspace::cashierName(const QString& userId) const
{
    for (const Cashier& user : m_data.userList) {
        if (user.id == userId)
            return user.name;
    }
    // An id not found in userList is shown as the id itself.
    return userId;
}

QCoro::Task<std::optional<QString>> Workspace::userPhoto(QString userId)
{
    return partyPhoto(QStringLiteral("user"), std::move(userId));
}

// "pemilik" gets 100, "supervisor" 20, "gudang" 10, and "kasir" or any unknown role 5.
int Workspace::maximumDiscountPercent() const
{
    const QString role = activeRole();
    if (roleIsOneOf(role, {"pemilik", "owner"}))
        return 100;
    if (roleIsOneOf(role, {"admin", "supervisor"}))
        return 20;
    if (roleIsOneOf(role, {"gudang", "akuntansi"}))
        return 10;
    return 5;
}

QList<Cashier> Workspace::discountApprovers() const
{
    QList<Cashier> approvers;
    for (const Cashier& user : m_data.userList) {
        // The role as stored: a "manajer" may give 20 % but approves nothing.
        if (user.id != m_data.signedInUserId &&
            roleIsOneOf(user.role.toLower(), {"pemilik", "owner", "admin", "supervisor"}))
            approvers.append(user);
    }
    return approvers;
}

void Workspace::showPage(int page)
{
    // Promotion rules are dropped only when entering the selling page from another page. The
    // narrow cart is closed whenever the target is not the selling page.
    update([page](WorkspaceData& data) {
        if (page != data.pageIndex && page == kSellingPage)
            data.selling.dropPromotionRules();
        data.pageIndex = page;
        if (page != kSellingPage)
            data.selling.narrowCartShown = false;
    });
    // Decision insights are loaded again on every visit to their page.
    if (page == kInsightsPage)
        runAction(QStringLiteral("load decision insights"), loadDecisionInsights());
}

// An allowed page is kept. Otherwise the first allowed page among 0 to 6 is used, and About is
// used unchecked when none of them is allowed. For example, a role that may open only Reports (7)
// lands on About. The narrow cart is closed only when the page changes here.
void Workspace::applyPageFallback(WorkspaceData& data, const std::function<bool(int)>& canAccess)
{
    if (canAccess(data.pageIndex))
        return;
    data.pageIndex = kAboutPage;
    for (int page = 0; page <= kLastFallbackPage; ++page) {
        if (canAccess(page)) {
            data.pageIndex = page;
            break;
        }
    }
    data.selling.narrowCartShown = false;
}

bool Workspace::cloudLinkConfigured() const
{
    // A local-only sign-in has no access token, so it never counts as linked, even on a linked
    // device.
    return m_data.deviceRecord.linked && !m_inputs.user.session->accessToken().isEmpty();
}

// Keeps the order of the list, duplicates included.
QStringList Workspace::branchIds(const QList<Branch>& branches)
{
    QStringList ids;
    for (const Branch& branch : branches)
        ids.append(branch.id);
    return ids;
}

}  // namespace tessaly

#include "moc_workspace.cpp"
