#include "data/database/database_opening.h"

#include "data/database/audit_counts.h"
#include "data/database/audit_order.h"
#include "data/database/migrations.h"
#include "data/database/sale_line_times.h"
#include "data/database/sale_net_quantities.h"
#include "data/database/schema.h"
#include "data/database/sqlite/connection.h"
#include "data/database/sqlite/transaction.h"

#include <QStringList>

namespace tessaly {

namespace {

const QString kMapFile = QStringLiteral("PRAGMA mmap_size = 1073741824");

struct SpeedIndex {
    QString table;
    QString statement;
};

// Indexes added for speed beyond the schema's own, created IF NOT EXISTS at every open (on files that have the
// table).
const QList<SpeedIndex> kSpeedIndexes = {
    // The outbox push reads the oldest pending rows, and the window counts them, among many synced ones.
    {QStringLiteral("sync_queue"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_queue_status_created ON sync_queue(status, created_at)")},
    // The open step's clearing of approval PINs finds the (rare) rows that still carry one without reading the
    // whole outbox; the index holds only those rows.
    {QStringLiteral("sync_queue"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sync_queue_discount_approval_pin ON sync_queue(endpoint) "
                    "WHERE endpoint = '/api/v1/sync/sales/discount-approvals' AND payload <> '{}'")},
    // The sync-queue view and the workspace loads list the voids the server has not confirmed among a million sales;
    // the index holds only those. Its condition is the read's own (SalesStore::pendingVoidedSales), word for word, as
    // SQLite needs to use it.
    {QStringLiteral("sales_history"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sales_history_pending_voids ON sales_history(occurred_at) "
                    "WHERE status = 'VOIDED' AND COALESCE(sync_status, 'pending') <> 'synced'")},
    // The sales summary adds up every sale of a branch from this alone.
    {QStringLiteral("sales_history"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sales_history_branch_totals "
                    "ON sales_history(branch_id, status, total, occurred_at, net_item_quantity)")},
    // The window lists a branch's sales newest first without sorting them, with their refunds.
    {QStringLiteral("sales_history"), QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sales_history_branch_time "
                                                     "ON sales_history(branch_id, occurred_at)")},
    // The finance page's offline figures read the status and amounts of a branch's sales of a period, and the
    // period's cost of goods and closing figures their ids, from this alone.
    {QStringLiteral("sales_history"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sales_history_branch_period "
                    "ON sales_history(branch_id, occurred_at, status, total, tax, id)")},
    // The insights page's local analysis of every branch reads the figures of the sales of the last 30 days from
    // this alone.
    {QStringLiteral("sales_history"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sales_history_period_figures ON sales_history(occurred_at, status, "
                    "branch_id, total, paid, discount, tax, payment_method, id)")},
    {QStringLiteral("sales_returns"), QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sales_returns_sale "
                                                     "ON sales_returns(sale_id, refund_amount)")},
    // The stock card lists a branch's newest movements, of all products or of one, in the order of their time's text
    // (StockStore::stockMovements). The indexes hold that very expression, as SQLite needs to read them in order
    // and stop at the list's limit instead of sorting every movement of the branch.
    {QStringLiteral("stock_movements"), QStringLiteral("CREATE INDEX IF NOT EXISTS idx_stock_movements_branch_time "
                                                       "ON stock_movements(branch_id, CAST(occurred_at AS TEXT))")},
    {QStringLiteral("stock_movements"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS idx_stock_movements_branch_product_time "
                    "ON stock_movements(branch_id, product_id, CAST(occurred_at AS TEXT))")},
    // The finance and closing figures of a period read every line of its sales (cost, price, product) from this
    // alone. It holds every column, so it serves each look-up of a sale's lines: the id right after the sale keeps
    // them in the order they were written.
    // The audit page reads its page, count and filter choices among a million entries from these, in the trail's
    // order (audit_order.h): all entries, by user, by activity, or by both.
    {QStringLiteral("audit_log"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_instant ON audit_log(occurred_instant)")},
    {QStringLiteral("audit_log"), QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_actor_instant "
                                                 "ON audit_log(actor_id, occurred_instant)")},
    {QStringLiteral("audit_log"), QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_action_instant "
                                                 "ON audit_log(action, occurred_instant)")},
    {QStringLiteral("audit_log"), QStringLiteral("CREATE INDEX IF NOT EXISTS idx_audit_actor_action_instant "
                                                 "ON audit_log(actor_id, action, occurred_instant)")},
    // The local trial balance sums a branch's journals of a period by their two accounts from this alone.
    {QStringLiteral("ledger_journals"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS idx_ledger_journals_branch_time ON ledger_journals(branch_id, "
                    "occurred_at, debit_account, credit_account, amount)")},
    {QStringLiteral("sale_items"), QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sale_items_sale_costs ON "
                                                  "sale_items(sale_id, id, quantity, returned_quantity, "
                                                  "unit_cost_at_sale, unit_price, product_id)")},
    // The insights page's local analysis reads the lines of the last 30 days' sales (what it sums of each, and the
    // sale to check against the period's kept sales) as one range of this, in the order of their sales' times.
    {QStringLiteral("sale_items"),
     QStringLiteral("CREATE INDEX IF NOT EXISTS idx_sale_items_period_lines ON sale_items(sold_at, sale_id, "
                    "product_id, quantity, returned_quantity, unit_price) WHERE sold_at IS NOT NULL")},
};

// Indexes of earlier releases that no read uses any more; each costs every sale a write.
const QStringList kRetiredIndexes = {QStringLiteral("idx_sales_history_branch_summary"),
                                     QStringLiteral("idx_sale_items_sale_quantities"),
                                     QStringLiteral("idx_sales_history_time")};

const QString kDiscountApprovalRepairError =
    QStringLiteral("Persetujuan diskon lama memerlukan pemeriksaan server; PIN dihapus dari antrean.");

void repairOutbox(Connection& connection)
{
    // A voucher release that an interrupted checkout held back goes out with the next upload. The index is named:
    // on an outbox of synced rows the statistics make one status look as common as any, and the planner would read
    // the whole outbox instead.
    connection.execute(QStringLiteral("UPDATE sync_queue INDEXED BY idx_sync_queue_status_created SET status = "
                                      "'pending' WHERE status = 'checkout_in_progress' AND method = 'DELETE' AND "
                                      "substr(endpoint, 1, length(?1)) = ?1"),
                       {QStringLiteral("/api/v1/sync/sales/voucher-reservations/")});
    // Queued discount approvals may carry an approval PIN: drop the payload; pending ones wait for a manual check.
    // SQLite matches the bound endpoint against idx_sync_queue_discount_approval_pin's condition, so the two stay
    // alike.
    connection.execute(QStringLiteral("UPDATE sync_queue SET payload = '{}', last_error = CASE WHEN status = "
                                      "'pending' THEN ?1 ELSE last_error END WHERE endpoint = ?2 AND payload <> '{}'"),
                       {kDiscountApprovalRepairError, QStringLiteral("/api/v1/sync/sales/discount-approvals")});
}

}  // namespace

void prepareOpenedDatabase(Connection& connection, const SeedValues& seeds, const std::function<void(double)>& updating)
{
    // Write-ahead logging: one disk sync per commit instead of several. Full sync keeps every committed change
    // through a power cut.
    connection.query(QStringLiteral("PRAGMA journal_mode = WAL"));
    connection.execute(QStringLiteral("PRAGMA synchronous = FULL"));
    // Reads map the file instead of copying each page through a 2 MB cache: the sales summary walks indexes of
    // some 200 MB at a million sales. 1 GiB covers the whole file of such a terminal (about 600 MB), wherever
    // indexes added to an old file lie (at its end); it costs address space only, the pages are the system's file
    // cache.
    connection.query(kMapFile);
    const int version = connection.userVersion();
    if (version != kSchemaVersion) {
        Transaction transaction(connection, Transaction::Mode::Exclusive);
        if (version == 0)
            schema::createDatabase(connection, seeds);
        else if (version < kSchemaVersion)
            migrations::upgradeSchema(connection, version, seeds);
        connection.setUserVersion(kSchemaVersion);
        transaction.commit();
    }
    runOpenStep(connection, updating);
    // What the opening read through the map (an update of an older file reads all of it) would stay resident in
    // the idle program: the file is mapped anew, its pages coming in again as they are read.
    connection.query(QStringLiteral("PRAGMA mmap_size = 0"));
    connection.query(kMapFile);
}

void runOpenStep(Connection& connection, const std::function<void(double)>& updating)
{
    schema::createAuditSyncRejections(connection);
    // Each one-off filling of an older file tells its own progress, from 0 to 1.
    if (connection.tableExists(QStringLiteral("sales_history")) &&
        connection.tableExists(QStringLiteral("sale_items"))) {
        keepSaleNetQuantities(connection, updating);
        keepSaleLineTimes(connection, updating);
    }
    if (connection.tableExists(QStringLiteral("audit_log"))) {
        keepAuditOrder(connection, updating);
        keepAuditCounts(connection);
    }
    for (const QString& index : kRetiredIndexes)
        connection.executeScript(QStringLiteral("DROP INDEX IF EXISTS %1;").arg(index));
    // The indexes first: the repairs below find their rows through them.
    for (const SpeedIndex& index : kSpeedIndexes) {
        if (connection.tableExists(index.table))
            connection.executeScript(index.statement);
    }
    if (connection.tableExists(QStringLiteral("sync_queue")))
        repairOutbox(connection);
}

}  // namespace tessaly
