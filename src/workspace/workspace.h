#pragma once

#include "data/update/windows_update_service.h"
#include "domain/cart.h"
#include "domain/party_balances.h"
#include "platform/platform_plugins.h"
#include "workspace/authenticated_user.h"
#include "workspace/workspace_data.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace tessaly {

class AnalyticsService;
class Clock;
class ClockTimer;
class LocalDatabase;
class PlatformServices;
class RealtimeSyncClient;
class ShellActions;
class SyncService;
struct SaleHistorySnapshot;

// What the main window is handed by the start-up router; it stays the same for the window's life.
struct WorkspaceInputs {
    LocalDatabase& database;
    CompanyProfile company;
    DeviceRecord deviceRecord;
    AuthenticatedUser user;
    Clock& clock;
    const PlatformServices& platform;
    // The host's plug-ins (printing, files, links, secure storage), for the pages.
    PlatformPlugins plugins;
    // The router's sign-out: closes the session, clears the stored session, shows the sign-in page.
    std::function<void()> onSignOut;
    // The router's restart after a full data reset.
    std::function<void()> onResetCompleted;
    // Where program updates come from; none unless the start-up gives the built-in source.
    ReleaseSource releaseSource{};
};

// The signed-in period without its widgets: the services it owns, the shared state every page reads, the
// permission rules, the loading of the workspace and the silent sync. Pages take a Workspace and refresh on
// changed(); they change it through update(), one state change at a time.
class Workspace final : public QObject {
    Q_OBJECT

public:
    explicit Workspace(WorkspaceInputs inputs, QObject* parent = nullptr);
    ~Workspace() override;

    // ---- services ----
    LocalDatabase& database() { return m_inputs.database; }
    SyncService& sync();
    // Made on first use and kept for the signed-in period.
    AnalyticsService& analytics();
    CloudSession& session() { return *m_inputs.user.session; }
    const Cashier& signedInUser() const { return m_inputs.user.cashier; }
    Cart& cart() { return m_cart; }
    Clock& clock() { return m_inputs.clock; }
    const PlatformServices& platform() const { return m_inputs.platform; }
    const PlatformPlugins& plugins() const { return m_inputs.plugins; }

    // ---- state ----
    const WorkspaceData& data() const { return m_data; }
    // One state change: applies the edit, then tells every page once.
    void update(const std::function<void(WorkspaceData&)>& edit);
    // The set of selected row ids of a list, made empty on first use.
    QSet<QString>& selection(const QString& listKey);
    // Adds the id to the list's selection or removes it, in one state change.
    void toggleSelection(const QString& listKey, const QString& itemId, bool selected);

    // ---- cart ----
    // "cart_draft_" + the active branch + "_" + the signed-in user: the settings key of the cart's draft.
    QString cartDraftKey() const;
    // Runs a change of the cart in one state change, dropping the promotion rules unless the cart had lines before
    // and still has; then saves the draft in the background (a failure is only logged).
    void updateCart(const std::function<void(Cart&)>& change);
    // Empties the cart in one state change and waits until its empty draft is written.
    QCoro::Task<> emptyCart();

    // ---- list preferences of the signed-in user ----
    bool showsListView(const QString& page) const;
    // The page's sort code, "name_asc" when it has none.
    QString listSort(const QString& page) const;
    // Each takes effect at once and is saved in the background; a failed save is only logged.
    void setListView(const QString& page, bool listMode);
    void setListSort(const QString& page, const QString& sortCode);

    // ---- permissions ----
    // The signed-in user's role, trimmed, lower-case, with "manager"/"manajer" → "supervisor", "cashier" →
    // "kasir" and "owner" → "pemilik".
    QString activeRole() const;
    bool canAccessPage(int page) const;
    bool canManageOperations() const;
    // Who may add products: operation managers and cashiers (who may not change or archive them).
    bool canCreateProducts() const;
    bool canManageUsers() const;
    bool canViewCentralReports() const;
    // Who may void and return sales and sees the history's correction buttons.
    bool canApproveReturns() const;
    // Who may open and close a cash shift, and who decides on a closed shift's difference (and reviews stock counts).
    bool canManageShifts() const;
    bool canApproveShifts() const;
    // The central sales rows the history may show: none for roles that may not view central reports.
    QList<Json> serverHistory() const { return serverHistoryForReports(); }
    // Open central receivables, only for roles that may view central reports.
    QList<Json> serverOpenReceivables() const;
    // The name of the first account of the user list with this id, else the id itself.
    QString cashierName(const QString& userId) const;
    // The file of the user's photo (setting "user_photo_" + id) when it is set and exists.
    QCoro::Task<std::optional<QString>> userPhoto(QString userId);
    // The share of the subtotal, in percent, up to which the signed-in user may give a manual discount.
    int maximumDiscountPercent() const;
    // The other users whose role as stored, lower-cased, is pemilik, owner, admin or supervisor.
    QList<Cashier> discountApprovers() const;

    // ---- parties (kind "customer" or "supplier") ----
    // The party balance map, fetched on first use and shared by every reader until the next load drops it.
    QCoro::Task<PartyBalances> partyBalances();
    // A new map from the active branch's central invoices and bills; every server failure falls back to the local
    // books (without "#server"). Only a failure of the local database fails it.
    QCoro::Task<PartyBalances> fetchPartyBalances();
    // The file named by the setting kind + "_photo_" + id when it is set and exists.
    QCoro::Task<std::optional<QString>> partyPhoto(QString kind, QString id);
    // Writes a reduced JPEG copy of the picture to party-photos/<kind>-<epoch µs>.jpg below the
    // application-support folder, then points kind + "_photo_" + id at it and clears kind + "_photo_conflict_" +
    // id. A refused picture changes no setting.
    QCoro::Task<> savePartyPhoto(QString kind, QString id, QString picture);
    // The same for a user account: user-photos/user-<epoch µs>.jpg, settings "user_photo_" and
    // "user_photo_conflict_" + id.
    QCoro::Task<> saveUserPhoto(QString id, QString picture);

    // ---- pages ----
    // Makes the page current (the caller has checked access): drops the selling page's promotion offer when
    // the selling page is opened anew and its narrow cart flag when another page is. Opening the insights page
    // (11) starts its load every time.
    void showPage(int page);
    // When the current page is no longer allowed: the first allowed page of 0..6, else 10.
    static void applyPageFallback(WorkspaceData& data, const std::function<bool(int)>& canAccess);

    // ---- start, loading and the silent sync ----
    // The start of the signed-in period: session role callback, automatic session renewal, the first loads,
    // the 300 s sync timer and the realtime client.
    void start();
    // The end of the signed-in period: timer cancelled, realtime client stopped, session closed.
    void dispose();
    QCoro::Task<> initializeWorkspace();
    // The core reads one after the other; true when products and customers were read.
    QCoro::Task<bool> loadCoreData();
    // The full reads together, applied in one state change; fails as a whole.
    QCoro::Task<> loadComplete();
    // The full load, falling back to the core reads. Never fails.
    QCoro::Task<> load();
    // Reads only the sales written since the last load of the history into it, so that a correction of one sale
    // shows before the full reload ends. Nothing when the history was not loaded for the active branch. Never
    // fails (the reload that follows tells of a failing read).
    QCoro::Task<> refreshSaleHistory();
    // The silent two-way sync of the timer and the change feed; returns at once while another sync runs or
    // without a cloud link (a linked installation and a session with an access token). Never fails.
    QCoro::Task<> realtimeSync();

    // ---- the user's sync and context changes ----
    enum class ManualSync { Ran, Skipped, NeedsCloudSignIn };
    // The sync the user asks for: nothing while another runs; without a server session the caller offers the
    // cloud sign-in. Otherwise the two-way sync, a reload and one notice of its outcome; busy while it runs.
    QCoro::Task<ManualSync> manualSync();
    // The manual sync as the window's controls run it: without a server session, the offer to sign in again.
    QCoro::Task<> syncOrOfferSignIn(ShellActions& actions);
    // Resending everything: nothing while a sync runs; without a server session the window's sign-in prompt;
    // otherwise the errors of the pending outbox rows are cleared and the manual sync runs.
    QCoro::Task<> retryAllSync(ShellActions& actions);
    // Makes the branch active: the cart kept as the old branch's draft, the setting stored, the workspace
    // reloaded and the new branch's draft restored. Refusals and failures are notices.
    QCoro::Task<> switchBranch(QString branchId);
    // The audit entry of signing out so that the chosen user can sign in; false when it could not be written.
    QCoro::Task<bool> recordUserSwitch(Cashier chosen);
    // Signs out: tells the server (5 s, every failure ignored) when the session holds a token, then the router's
    // sign-out, which ends this workspace.
    QCoro::Task<> logout();

    // Hands the application back to its start-up after a reset that removed the local data (the router's restart,
    // which ends this workspace).
    void completeReset()
    {
        if (m_inputs.onResetCompleted)
            m_inputs.onResetCompleted();
    }

    // ---- central sales report (workspace_central_reports.cpp) ----
    // Fetches the central sales, then the open invoices and bills of the branch active at that moment, stores the
    // sales in the cache and shows both; a failure keeps what was shown and the cache and sets the error line.
    // Without central rights only the notice. A load or refresh started earlier never replaces what one started
    // later has shown. Never fails.
    QCoro::Task<> loadServerReports();
    // The central sales fetched again before an export: they replace the shown rows (as a load does), mark the
    // report loaded and clear its error; the balances and the cache stay. Fails with the fetch's error.
    QCoro::Task<> refreshCentralSales();

    // ---- insights page (workspace_decision_insights.cpp) ----
    // Loads the insight map of the active branch: the central analysis joined with the central dashboard's
    // products, trend and payment methods, else the local analysis (marked offline). Only when both fail is the
    // error set; the map on show is kept. Returns at once while a load runs. Never fails.
    QCoro::Task<> loadDecisionInsights();

    // ---- stock tasks (workspace_stock_hooks.cpp) ----
    // The stock card of the active branch, of one product or of all: the newest local movements (at most 200)
    // merged with the server's stock card, newest first; the local rows alone when the server cannot be read.
    // Only a failed local read fails it.
    QCoro::Task<QList<Json>> loadStockCard(std::optional<QString> productId);

    // ---- program updates (workspace_program_update.cpp) ----
    WindowsUpdateService& updates();
    // The window's part of an update: the confirmation, the download's progress and the hand-over to the updater,
    // ending the program once the updater has taken over (true). It fails with the download's or the hand-over's
    // error; false when the user did not confirm.
    using ReleaseInstaller = std::function<QCoro::Task<bool>(WindowsRelease)>;
    void setReleaseInstaller(ReleaseInstaller installer) { m_releaseInstaller = std::move(installer); }
    // Checks the release manifest and offers a newer release (one check at a time, by checkingForUpdate). A quiet
    // check reports nothing until the user has confirmed. Never fails.
    QCoro::Task<> checkWindowsUpdate(bool quiet);

    // ---- operational alerts ----
    // Refreshes serverReachable and backupStatusText and shows at most one notice of what needs attention: failed
    // sync rows, products at their minimum stock, the external backup, a waiting program update. Never fails.
    QCoro::Task<> checkOperationalAlerts();
    // The notices this device derives from its own data for the notification centre; never empty.
    QCoro::Task<QList<Json>> localOperationalNotifications();

Q_SIGNALS:
    void changed();
    // The first full load of the signed-in period is applied.
    void loaded();
    // A short notice for the window to show.
    void noticeRequested(const QString& text);

private:
    WorkspaceInputs m_inputs;
    WorkspaceData m_data;
    Cart m_cart;
    // A branch switch restores the new branch's draft itself, once, after its load.
    bool m_switchingBranch = false;
    std::unique_ptr<SyncService> m_sync;
    std::unique_ptr<AnalyticsService> m_analytics;
    std::unique_ptr<ClockTimer> m_syncTimer;
    std::unique_ptr<RealtimeSyncClient> m_realtimeClient;
    // At most one fetch of the party balance map, pending or finished; every load drops it.
    struct PartyBalanceFetch;
    std::shared_ptr<PartyBalanceFetch> m_partyBalances;
    static QCoro::Task<> fillPartyBalances(QPointer<Workspace> self, std::shared_ptr<PartyBalanceFetch> fetch);
    // A reduced copy of the picture in the folder below the application-support folder, pointed at by kind +
    // "_photo_" + id.
    QCoro::Task<> savePhoto(QString folderName, QString kind, QString id, QString picture);
    // What the last full load read of the sales history, so that the next one re-reads only what changed.
    std::shared_ptr<const SaleHistorySnapshot> m_historySnapshot;

    // What the core load of a sign-in read, so that the full load right after it does not read it again.
    struct CoreReads;
    // The core reads; what they read is kept in `kept` when one is given.
    QCoro::Task<bool> readCore(std::shared_ptr<CoreReads> kept);
    // The full reads; those the core load has just made (when given) are taken from it instead.
    QCoro::Task<> readComplete(std::shared_ptr<const CoreReads> coreReads);
    // load() after the core load of a sign-in.
    QCoro::Task<> loadAfterCore(std::shared_ptr<const CoreReads> coreReads);

    // The steps of manualSync after it set busy.
    QCoro::Task<> runManualSync();

    // The central sales rows, for the roles that may view central reports.
    QList<Json> serverHistoryForReports() const;
    // The installation is linked and the session holds an access token.
    bool cloudLinkConfigured() const;
    static QString activeRoleOf(const WorkspaceData& data, const CloudSession& session, const Cashier& inputUser);
    // The role the session accepted with new credentials.
    static QCoro::Task<> applyCloudRole(QPointer<Workspace> self, std::optional<QString> role);
    // The cart saved as the branch's draft (when one was restored), the new branch stored; the notice and false
    // when a write fails.
    QCoro::Task<bool> storeNewActiveBranch(QString previousBranchId, QString newBranchId);
    // The branch ids the loads choose among.
    static QStringList branchIds(const QList<Branch>& branches);

    // Merges the active branch's draft into the cart.
    QCoro::Task<> restoreCartDraft();
    // Writes the cart as the draft of the branch (the active one when empty).
    QCoro::Task<> persistCartDraft(QString branchId);
    QCoro::Task<> loadListPreferences();
    QCoro::Task<> automaticSafetyBackup();
    // The order of the central report loads and refreshes: each takes the next ticket when it starts; what it
    // shows and caches is kept only while no later ticket has shown or cached its own.
    struct CentralReportOrder {
        quint64 started = 0;
        quint64 salesShown = 0;
        quint64 balancesShown = 0;
        quint64 cacheWritten = 0;
        int running = 0;
    };
    CentralReportOrder m_centralReports;
    // Takes a ticket and sets the loading flag (and clears the error line of a load).
    quint64 beginCentralReport(bool clearsError);
    // The fetched sales shown, unless a later ticket has shown its outcome.
    void showCentralSales(quint64 ticket, QList<Json> rows);
    // The end of a load or refresh: its failure shown (unless a later ticket has shown its outcome), the loading
    // flag cleared when none runs any more, the loaded flag set when `ended` says the report counts as loaded.
    void endCentralReport(quint64 ticket, const QString& failure, bool ended);

    // The start of a work session: the shown version, the last installation's outcome, the quiet update check,
    // then the heartbeat and the server's release directive.
    QCoro::Task<> loadAppVersion();
    // The heartbeat with the shown version; the server's answer, empty when nothing was learnt. Never fails.
    QCoro::Task<Json> reportDevice();
    // Stores the release directive of the start's heartbeat (or clears it) and announces it.
    QCoro::Task<> applyReleaseDirective(Json answer);
    std::shared_ptr<WindowsUpdateService> m_updates;
    ReleaseInstaller m_releaseInstaller;
};

}  // namespace tessaly
