#pragma once

#include "core/json.h"
#include "core/row.h"
#include "core/timestamp.h"
#include "data/database/device_record.h"
#include "data/database/printer_settings.h"
#include "data/database/sale_line_summary.h"
#include "data/database/sync_queue_health.h"
#include "domain/master_data.h"
#include "domain/purchase.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// The struct holds JSON values in Qt containers, which need the complete type.
#include <nlohmann/json.hpp>

namespace tessaly {

// The key of the local sales history among WorkspaceData::listsLoading.
inline const QString kSalesHistoryList = QStringLiteral("history");

// One local sale as the window lists it: its sales history row, its lines summed and the item columns the history
// shows of it. The window holds no lines (a year's lines take as much memory as the sales); what needs them reads
// them when it needs them.
struct SaleHistoryRow {
    Row sale;
    SaleLineTotals lineTotals;
    SaleItemColumns itemColumns;

    friend bool operator==(const SaleHistoryRow&, const SaleHistoryRow&) = default;
};
// The window holds one for every sale of a year.
static_assert(sizeof(SaleHistoryRow) == 144);

// Page-local state of the selling page that other parts of the window change.
struct SellingPageState {
    // Set while the narrow layout shows the cart instead of the products.
    bool narrowCartShown = false;
    // The promotion rows behind the cart lines' buy-X-get-Y hints: absent until a line first needs them, loading
    // while they are fetched, then loaded (possibly none). Dropped when the cart becomes empty or non-empty, when
    // the page is opened anew and when the branch changes.
    enum class RulesState { Absent, Loading, Loaded };
    RulesState promotionRulesState = RulesState::Absent;
    QList<Json> promotionRules;
    // Counts the drops, so that a fetch that ends after its rules were dropped is not taken.
    int promotionRulesGeneration = 0;

    void dropPromotionRules()
    {
        promotionRulesState = RulesState::Absent;
        promotionRules.clear();
        ++promotionRulesGeneration;
    }
};

// Page-local state of the audit page, kept while the window lives.
struct AuditPageState {
    // Empty for every user, "SYSTEM" for the system's entries, else one user id.
    QString userFilter;
    // Empty for every activity, else one action code.
    QString activityFilter;
    // Zero-based page of the filtered trail.
    int pageIndex = 0;
    // Entries ticked for export, kept across pages and refreshes.
    QSet<qint64> selectedIds;
};

// Everything the signed-in period shows: the shared lists (replaced whole on reload, never edited in place), the
// status counters, flags and the page-local state that must survive switching pages. Changed only through
// Workspace::update, one state change at a time.
struct WorkspaceData {
    CompanyProfile company;
    DeviceRecord deviceRecord;
    QString signedInUserId = QStringLiteral("USR-001");
    // Empty when no branch is active.
    QString activeBranchId = QStringLiteral("BRANCH-001");
    int pageIndex = 0;
    // The role last pushed by the cloud session.
    std::optional<QString> cloudRole;

    QList<Product> productList;    // active products with the active branch's stock
    QList<Customer> customerList;  // active customers
    QList<Cashier> userList;       // every account, active or not, by name
    QList<Branch> branchList;      // active branches, by name
    QList<Supplier> supplierList;  // active suppliers
    QList<Purchase> purchaseList;  // purchases of the active branch, newest first
    // Local sales of the active branch, newest first, each with the totals of its lines.
    QList<SaleHistoryRow> historyRows;
    // The central sales report, newest first, as the server sent it.
    QList<Json> serverHistoryRows;
    // The open central invoices and bills as balance rows (domain/central_balances.h), of the branch in
    // serverBalancesBranchId.
    QList<Json> serverReceivables;
    std::optional<QString> serverBalancesBranchId;
    // Set while a central report load runs; loaded once one has ended, whatever its outcome.
    bool loadingCentralReports = false;
    bool centralReportsLoaded = false;
    // The line of the last failed central report load; empty after a success.
    QString centralReportError;
    QList<Json> serverPayables;
    // The shared lists a newly opened window has not read yet, by their keys (ui/lists/list_pages.h and
    // kSalesHistoryList): while its list is among them a page shows that it is loading, not its empty state.
    QSet<QString> listsLoading;

    // The full loads applied so far in this signed-in period.
    qint64 fullLoads = 0;
    qint64 pendingOutboxCount = 0;
    qint64 unsyncedAuditCount = 0;
    qint64 pendingVoidCount = 0;
    qint64 pendingPhotoCount = 0;
    qint64 pendingDraftCount = 0;
    SyncQueueHealth queueHealth;
    QString lastAuditSyncError;
    QString lastPhotoSyncError;
    std::optional<Timestamp> lastSuccessfulSync;
    QString serverAddress;
    PrinterSettings printerSetup;

    bool serverReachable = false;
    // Set while a sync, an audit refresh or a recovery or reset runs.
    bool busy = false;
    QString backupStatusText = QStringLiteral("Belum diaktifkan");
    QString versionLabel;
    bool checkingForUpdate = false;
    bool cartDraftRestored = false;
    // Set while a checkout runs; a second one is not started meanwhile.
    bool checkoutInProgress = false;
    // Selected row ids by list key ("products", "customers", "suppliers", "users", "branches").
    QHash<QString, QSet<QString>> selections;
    // The list pages shown in list mode; every other page is in card mode.
    QSet<QString> listViewPages;
    // The sort code of each list page that has one; the others sort by "name_asc".
    QHash<QString, QString> listSorts;
    // The tab the finance page opens with.
    int financeTab = 0;

    // The insights page: the insight map on show (replaced only by a successful load), a load running, whether
    // the map on show is the device's own analysis, and the error of the last load that found no data at all.
    std::optional<Json> decisionInsights;
    bool decisionLoading = false;
    bool decisionOffline = false;
    QString decisionError;

    SellingPageState selling;
    AuditPageState audit;
};

}  // namespace tessaly
