/*
 * Builds the terminal's SQLite schema from one list of table layouts. currentTables holds each
 * table's column text, and createTable looks a table up there by name and issues CREATE TABLE,
 * with or without IF NOT EXISTS. createDatabase calls the create steps in a fixed order that the
 * steps depend on. Several steps also add indexes and seed rows: sample products, the main branch,
 * an administrator with a hashed PIN, and the branch stock drawn from products and stock
 * movements. Only sync_queue, products and settings are created so that an existing table fails;
 * every other step keeps an existing table as it is.
 */
#include "data/database/schema.h"

#include "data/database/pin_storage.h"
#include "data/database/sqlite/connection.h"

#include <algorithm>

namespace tessaly::schema {

namespace {

// Used as the branch of the seeded branch_inventory rows. createTessalyTables inserts the branch
// row with the same id written literally, so the two must stay equal.
constexpr auto kMainBranchId = "BRANCH-001";
// The seed administrator's cashier id, checked before hashing and then inserted.
constexpr auto kAdministratorId = "USR-001";

// The text may hold several statements, as the audit index script does, so it goes through
// executeScript rather than a single statement.
void run(Connection& connection, const char* sql)
{
    connection.executeScript(QString::fromUtf8(sql));
}

// Fail leaves out IF NOT EXISTS, so the CREATE errors when the table is already in the file.
enum class Existing { Keep, Fail };

// existing: Keep for the tables that upgrade steps may find already there (CREATE TABLE IF NOT EXISTS).
void createTable(Connection& connection, const QString& name, Existing existing = Existing::Keep)
{
    // name must be one of the layouts in currentTables; the lookup is an exact, case-sensitive
    // match, checked by Q_ASSERT.
    const QList<TableLayout>& tables = currentTables();
    const auto table =
        std::find_if(tables.begin(), tables.end(), [&name](const TableLayout& t) { return t.name == name; });
    Q_ASSERT(table != tables.end());
    // With Keep the text reads, for example, `CREATE TABLE IF NOT EXISTS sales_history (...)`. An
    // existing table with fewer columns stays as it is, since nothing here adds columns.
    connection.executeScript(
        QStringLiteral("CREATE TABLE %1%2 (%3)")
            .arg(existing == Existing::Keep ? QStringLiteral("IF NOT EXISTS ") : QString(), name, table->columns));
}

}  // namespace

// A function-local static, built on the first call; the returned reference stays valid for the
// program's life. The order of the list does not decide the creation order; createDatabase does.
const QList<TableLayout>& currentTables()
{
    // Several defaults are relied on by queries. sync_queue status 'pending' is what pendingSale
    // looks for, sales_history status 'COMPLETED' is counted by the summary (only 'VOIDED' is left
    // out), and receivables status 'open' is what the receivable queries match. The CHECK on
    // company_profile allows a single row, with id 1. The composite key of branch_inventory gives
    // one row per branch and product. The UNIQUE sale_id of merchant_card_fees allows at most one
    // fee per sale.
    static const QList<TableLayout> all = {
        {QStringLiteral("sync_queue"), QStringLiteral(R"sql(
  transaction_id TEXT PRIMARY KEY,
  payload TEXT NOT NULL,
  endpoint TEXT NOT NULL DEFAULT '/api/v1/sync/sales',
  method TEXT NOT NULL DEFAULT 'POST',
  status TEXT NOT NULL DEFAULT 'pending',
  attempts INTEGER NOT NULL DEFAULT 0,
  created_at TEXT NOT NULL,
  last_error TEXT
)sql")},
        {QStringLiteral("products"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  price INTEGER NOT NULL,
  barcode TEXT NOT NULL DEFAULT '',
  stock REAL NOT NULL DEFAULT 0,
  category TEXT NOT NULL DEFAULT 'Umum',
  image_path TEXT NOT NULL DEFAULT '',
  cost INTEGER NOT NULL DEFAULT 0,
  unit TEXT NOT NULL DEFAULT 'pcs',
  min_stock REAL NOT NULL DEFAULT 5,
  active INTEGER NOT NULL DEFAULT 1
)sql")},
        {QStringLiteral("settings"), QStringLiteral(R"sql(
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
)sql")},
        {QStringLiteral("customers"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  phone TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  points INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 1
)sql")},
        {QStringLiteral("cashiers"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  pin TEXT NOT NULL,
  role TEXT NOT NULL DEFAULT 'Kasir',
  active INTEGER NOT NULL DEFAULT 1
)sql")},
        {QStringLiteral("branches"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  address TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  image_url TEXT NOT NULL DEFAULT '',
  time_zone TEXT NOT NULL DEFAULT 'Asia/Jakarta',
  active INTEGER NOT NULL DEFAULT 1
)sql")},
        {QStringLiteral("sales_history"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  occurred_at TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  cashier_id TEXT NOT NULL,
  customer_id TEXT,
  subtotal INTEGER NOT NULL DEFAULT 0,
  discount INTEGER NOT NULL DEFAULT 0,
  tax INTEGER NOT NULL DEFAULT 0,
  total INTEGER NOT NULL,
  paid INTEGER NOT NULL DEFAULT 0,
  change_amount INTEGER NOT NULL DEFAULT 0,
  item_count INTEGER NOT NULL,
  payment_method TEXT NOT NULL,
  payment_detail TEXT NOT NULL DEFAULT '',
  note TEXT NOT NULL DEFAULT '',
  sync_status TEXT NOT NULL DEFAULT 'pending',
  status TEXT NOT NULL DEFAULT 'COMPLETED',
  voided_at TEXT,
  voided_by TEXT NOT NULL DEFAULT '',
  void_reason TEXT NOT NULL DEFAULT ''
)sql")},
        {QStringLiteral("suppliers"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  phone TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  tax_id TEXT NOT NULL DEFAULT '',
  active INTEGER NOT NULL DEFAULT 1
)sql")},
        {QStringLiteral("purchases"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  supplier_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  date TEXT NOT NULL,
  total INTEGER NOT NULL,
  paid INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL,
  note TEXT NOT NULL DEFAULT ''
)sql")},
        {QStringLiteral("purchase_items"), QStringLiteral(R"sql(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  purchase_id TEXT NOT NULL,
  product_id TEXT NOT NULL,
  quantity REAL NOT NULL,
  unit_cost INTEGER NOT NULL
)sql")},
        {QStringLiteral("local_purchase_order_drafts"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  payload TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'PENDING',
  created_at TEXT NOT NULL,
  actor_id TEXT NOT NULL
)sql")},
        {QStringLiteral("pending_purchase_receipts"), QStringLiteral(R"sql(
  order_id TEXT PRIMARY KEY,
  request_id TEXT NOT NULL UNIQUE,
  payload TEXT NOT NULL,
  created_at TEXT NOT NULL
)sql")},
        {QStringLiteral("company_profile"), QStringLiteral(R"sql(
  id INTEGER PRIMARY KEY CHECK (id = 1),
  name TEXT NOT NULL,
  legal_name TEXT NOT NULL DEFAULT '',
  address TEXT NOT NULL DEFAULT '',
  phone TEXT NOT NULL DEFAULT '',
  email TEXT NOT NULL DEFAULT '',
  tax_id TEXT NOT NULL DEFAULT '',
  logo_path TEXT NOT NULL DEFAULT '',
  receipt_footer TEXT NOT NULL DEFAULT '',
  qris_image_path TEXT NOT NULL DEFAULT '',
  qris_merchant_name TEXT NOT NULL DEFAULT '',
  qris_nmid TEXT NOT NULL DEFAULT ''
)sql")},
        {QStringLiteral("audit_log"), QStringLiteral(R"sql(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  occurred_at TEXT NOT NULL,
  actor_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  action TEXT NOT NULL,
  entity_type TEXT NOT NULL,
  entity_id TEXT NOT NULL,
  description TEXT NOT NULL,
  before_value TEXT NOT NULL DEFAULT '',
  after_value TEXT NOT NULL DEFAULT '',
  reason TEXT NOT NULL DEFAULT '',
  remote_id TEXT,
  synced_at TEXT
)sql")},
        {QStringLiteral("local_service_requests"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  kind TEXT NOT NULL,
  title TEXT NOT NULL,
  payload TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'PENDING',
  created_at TEXT NOT NULL,
  actor_id TEXT NOT NULL
)sql")},
        {QStringLiteral("audit_sync_rejections"), QStringLiteral(R"sql(
  audit_id INTEGER PRIMARY KEY,
  reason TEXT NOT NULL,
  rejected_at TEXT NOT NULL
)sql")},
        {QStringLiteral("stock_movements"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  occurred_at TEXT NOT NULL,
  product_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  movement_type TEXT NOT NULL,
  quantity REAL NOT NULL,
  balance_after REAL NOT NULL,
  reference_id TEXT NOT NULL DEFAULT '',
  note TEXT NOT NULL DEFAULT '',
  actor_id TEXT NOT NULL
)sql")},
        {QStringLiteral("stock_opnames"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  occurred_at TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  product_id TEXT NOT NULL,
  system_stock REAL NOT NULL,
  physical_stock REAL NOT NULL,
  difference REAL NOT NULL,
  reason TEXT NOT NULL,
  actor_id TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'PENDING',
  approved_by TEXT,
  approved_at TEXT,
  decision_note TEXT NOT NULL DEFAULT ''
)sql")},
        {QStringLiteral("stock_transfers"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  occurred_at TEXT NOT NULL,
  from_branch_id TEXT NOT NULL,
  to_branch_id TEXT NOT NULL,
  product_id TEXT NOT NULL,
  quantity REAL NOT NULL,
  status TEXT NOT NULL,
  note TEXT NOT NULL DEFAULT '',
  actor_id TEXT NOT NULL
)sql")},
        {QStringLiteral("sales_returns"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  occurred_at TEXT NOT NULL,
  sale_id TEXT NOT NULL,
  product_id TEXT NOT NULL,
  quantity REAL NOT NULL,
  refund_amount INTEGER NOT NULL,
  reason TEXT NOT NULL,
  actor_id TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  refund_method TEXT NOT NULL DEFAULT 'UNKNOWN'
)sql")},
        {QStringLiteral("branch_inventory"), QStringLiteral(R"sql(
  branch_id TEXT NOT NULL,
  product_id TEXT NOT NULL,
  quantity REAL NOT NULL DEFAULT 0,
  updated_at TEXT NOT NULL,
  PRIMARY KEY (branch_id, product_id)
)sql")},
        {QStringLiteral("sale_items"), QStringLiteral(R"sql(
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  sale_id TEXT NOT NULL,
  product_id TEXT NOT NULL,
  quantity REAL NOT NULL,
  unit_price INTEGER NOT NULL,
  returned_quantity REAL NOT NULL DEFAULT 0,
  unit_cost_at_sale INTEGER
)sql")},
        {QStringLiteral("local_sale_payment_splits"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  sale_id TEXT NOT NULL,
  method TEXT NOT NULL,
  amount INTEGER NOT NULL
)sql")},
        {QStringLiteral("cash_shifts"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  branch_id TEXT NOT NULL,
  cashier_id TEXT NOT NULL,
  opened_at TEXT NOT NULL,
  opening_cash INTEGER NOT NULL,
  closed_at TEXT,
  expected_cash INTEGER,
  counted_cash INTEGER,
  difference INTEGER,
  note TEXT NOT NULL DEFAULT '',
  status TEXT NOT NULL
)sql")},
        {QStringLiteral("receivables"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  party_type TEXT NOT NULL,
  party_id TEXT NOT NULL,
  source_type TEXT NOT NULL,
  source_id TEXT NOT NULL,
  amount INTEGER NOT NULL,
  paid INTEGER NOT NULL DEFAULT 0,
  due_date TEXT,
  status TEXT NOT NULL DEFAULT 'open',
  note TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL
)sql")},
        {QStringLiteral("receivable_payments"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  receivable_id TEXT NOT NULL,
  amount INTEGER NOT NULL,
  method TEXT NOT NULL,
  occurred_at TEXT NOT NULL,
  actor_id TEXT NOT NULL,
  note TEXT NOT NULL DEFAULT ''
)sql")},
        {QStringLiteral("purchase_returns"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  purchase_id TEXT NOT NULL,
  product_id TEXT NOT NULL,
  quantity REAL NOT NULL,
  refund_amount INTEGER NOT NULL,
  reason TEXT NOT NULL,
  occurred_at TEXT NOT NULL,
  actor_id TEXT NOT NULL,
  branch_id TEXT NOT NULL
)sql")},
        {QStringLiteral("cash_transactions"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  occurred_at TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  shift_id TEXT,
  type TEXT NOT NULL,
  amount INTEGER NOT NULL,
  method TEXT NOT NULL DEFAULT 'Tunai',
  note TEXT NOT NULL DEFAULT '',
  actor_id TEXT NOT NULL,
  sync_status TEXT NOT NULL DEFAULT 'pending'
)sql")},
        {QStringLiteral("expenses"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  occurred_at TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  category TEXT NOT NULL,
  amount INTEGER NOT NULL,
  note TEXT NOT NULL DEFAULT '',
  actor_id TEXT NOT NULL,
  sync_status TEXT NOT NULL DEFAULT 'pending',
  status TEXT NOT NULL DEFAULT 'PENDING'
)sql")},
        {QStringLiteral("ledger_accounts"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  code TEXT NOT NULL,
  name TEXT NOT NULL,
  type TEXT NOT NULL,
  active INTEGER NOT NULL DEFAULT 1
)sql")},
        {QStringLiteral("ledger_journals"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  occurred_at TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  reference_type TEXT NOT NULL,
  reference_id TEXT NOT NULL,
  debit_account TEXT NOT NULL,
  credit_account TEXT NOT NULL,
  amount INTEGER NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  actor_id TEXT NOT NULL,
  sync_status TEXT NOT NULL DEFAULT 'pending'
)sql")},
        {QStringLiteral("tax_rules"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  rate REAL NOT NULL,
  inclusive INTEGER NOT NULL DEFAULT 0,
  active INTEGER NOT NULL DEFAULT 1,
  sync_status TEXT NOT NULL DEFAULT 'pending'
)sql")},
        {QStringLiteral("reconciliations"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  occurred_at TEXT NOT NULL,
  branch_id TEXT NOT NULL,
  payment_method TEXT NOT NULL,
  expected_amount INTEGER NOT NULL,
  settled_amount INTEGER NOT NULL DEFAULT 0,
  fee_amount INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'PENDING',
  note TEXT NOT NULL DEFAULT '',
  actor_id TEXT NOT NULL,
  sync_status TEXT NOT NULL DEFAULT 'pending'
)sql")},
        {QStringLiteral("budgets"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  branch_id TEXT NOT NULL,
  category TEXT NOT NULL,
  period_start TEXT NOT NULL,
  period_end TEXT NOT NULL,
  amount INTEGER NOT NULL,
  spent INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'DRAFT',
  actor_id TEXT NOT NULL,
  sync_status TEXT NOT NULL DEFAULT 'pending'
)sql")},
        {QStringLiteral("closings"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  branch_id TEXT NOT NULL,
  period_type TEXT NOT NULL,
  period_start TEXT NOT NULL,
  period_end TEXT NOT NULL,
  revenue INTEGER NOT NULL DEFAULT 0,
  hpp INTEGER NOT NULL DEFAULT 0,
  expenses INTEGER NOT NULL DEFAULT 0,
  tax INTEGER NOT NULL DEFAULT 0,
  expected_cash INTEGER NOT NULL DEFAULT 0,
  counted_cash INTEGER NOT NULL DEFAULT 0,
  difference INTEGER NOT NULL DEFAULT 0,
  status TEXT NOT NULL DEFAULT 'LOCAL',
  actor_id TEXT NOT NULL,
  created_at TEXT NOT NULL,
  sync_status TEXT NOT NULL DEFAULT 'pending',
  server_id TEXT NOT NULL DEFAULT '',
  document_number TEXT NOT NULL DEFAULT '',
  snapshot TEXT NOT NULL DEFAULT '{}',
  sync_error TEXT NOT NULL DEFAULT ''
)sql")},
        {QStringLiteral("merchant_card_fees"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  sale_id TEXT NOT NULL UNIQUE,
  branch_id TEXT NOT NULL,
  occurred_at TEXT NOT NULL,
  acquirer TEXT NOT NULL DEFAULT '',
  gross_amount INTEGER NOT NULL,
  fee_amount INTEGER NOT NULL,
  actor_id TEXT NOT NULL,
  sync_status TEXT NOT NULL DEFAULT 'pending'
)sql")},
        {QStringLiteral("promotions"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  name TEXT NOT NULL,
  description TEXT NOT NULL DEFAULT '',
  active INTEGER NOT NULL DEFAULT 1,
  start_at TEXT,
  end_at TEXT,
  usage_limit INTEGER,
  usage_count INTEGER NOT NULL DEFAULT 0,
  rule_json TEXT NOT NULL DEFAULT '{}',
  sync_status TEXT NOT NULL DEFAULT 'pending'
)sql")},
        {QStringLiteral("pricing_rules"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  data_json TEXT NOT NULL,
  sync_status TEXT NOT NULL DEFAULT 'pending'
)sql")},
        {QStringLiteral("inventory_batches_local"), QStringLiteral(R"sql(
  id TEXT PRIMARY KEY,
  data_json TEXT NOT NULL,
  sync_status TEXT NOT NULL DEFAULT 'pending'
)sql")},
        {QStringLiteral("loyalty_local_state"), QStringLiteral(R"sql(
  customer_id TEXT PRIMARY KEY,
  points INTEGER NOT NULL DEFAULT 0,
  consent INTEGER NOT NULL DEFAULT 0
)sql")},
    };
    // The same list on every call, so createTable and its callers always agree on the columns.
    return all;
}

// The order matters. products must exist before the barcode index in createTessalyTables and
// before the branch stock fill. stock_movements, made in createInventoryControlTables, must exist
// before createBranchInventory reads it. cashiers is created in the same step that seeds the
// administrator.
void createDatabase(Connection& connection, const SeedValues& seeds)
{
    // The outbox comes first and uses Fail, so a file that already has it stops the build at this
    // point, before any seed row is written.
    createOutbox(connection);
    createProducts(connection);
    createSettings(connection);
    // Needs products, for the barcode index, and seeds for the administrator's PIN.
    createTessalyTables(connection, seeds);
    createPurchasingTables(connection);
    createLocalPurchaseOrderDrafts(connection);
    createPendingPurchaseReceipts(connection);
    createCompanyTables(connection);
    createAuditTables(connection);
    // Has to run before createBranchInventory, whose second fill reads stock_movements.
    createInventoryControlTables(connection);
    // Runs after createProducts, since the main branch's rows are copied from products.
    createBranchInventory(connection, seeds);
    createSaleItemTables(connection);
    createLocalSalePaymentSplitTable(connection);
    createCashShiftTables(connection);
    createReceivableTables(connection);
    createPurchaseReturnTables(connection);
    createOfflineFinanceTables(connection);
    createMerchantCardFeeTable(connection);
    createPromotionTable(connection);
}

// Fail: a fresh file is assumed here.
void createOutbox(Connection& connection)
{
    createTable(connection, QStringLiteral("sync_queue"), Existing::Fail);
}

// Plain INSERT, not OR IGNORE, is enough because the CREATE before it fails on a file that already
// has products. The three samples get a stock of 100, and every other column takes its default:
// cost 0, unit 'pcs', min_stock 5, category 'Umum' and active 1.
void createProducts(Connection& connection)
{
    createTable(connection, QStringLiteral("products"), Existing::Fail);
    run(connection, R"sql(
INSERT INTO products (id, name, price, barcode, stock) VALUES
  ('SKU-001', 'Produk Contoh A', 12500, '899000000001', 100),
  ('SKU-002', 'Produk Contoh B', 20000, '899000000002', 100),
  ('SKU-003', 'Produk Contoh C', 8500, '899000000003', 100);
)sql");
}

// Fail, like the outbox and products.
void createSettings(Connection& connection)
{
    createTable(connection, QStringLiteral("settings"), Existing::Fail);
}

// The partial unique index leaves out empty barcodes, so any number of products may keep the
// default '' while non-empty barcodes stay unique. The three seeded barcodes are distinct, so the
// index builds over them.
void createTessalyTables(Connection& connection, const SeedValues& seeds)
{
    run(connection, "CREATE UNIQUE INDEX IF NOT EXISTS idx_products_barcode ON products(barcode) WHERE barcode <> '';");
    // Keep: these tables may already be in a file that an upgrade step brings up to date.
    for (const char* table : {"customers", "cashiers", "branches", "sales_history"})
        createTable(connection, QString::fromLatin1(table));
    // OR IGNORE keeps an existing main branch row, with its own name and address, untouched.
    run(connection,
        "INSERT OR IGNORE INTO branches (id, name, address) VALUES ('BRANCH-001', 'Cabang Utama', "
        "'Kantor Pusat');");
    // Hashing is slow: only when the seed administrator is actually missing (the insert would ignore it anyway).
    const QString administrator = QString::fromLatin1(kAdministratorId);
    // `?1` is used twice in effect: once here to look the id up, and again in the insert, with the
    // same binding.
    if (connection.query(QStringLiteral("SELECT 1 FROM cashiers WHERE id = ?1"), {administrator}).isEmpty()) {
        // The PIN is stored only as the result of hashPin; the plain seeds.initialAdminPin is not
        // written. An existing USR-001 row, whatever its PIN or role, is never reached here.
        connection.execute(QStringLiteral("INSERT OR IGNORE INTO cashiers (id, name, pin, role, active) "
                                          "VALUES (?1, 'Administrator', ?2, 'Admin', 1)"),
                           {administrator, hashPin(seeds.initialAdminPin)});
    }
}

// Keep; no seed rows or indexes for purchasing.
void createPurchasingTables(Connection& connection)
{
    for (const char* table : {"suppliers", "purchases", "purchase_items"})
        createTable(connection, QString::fromLatin1(table));
}

// Keep; one step of its own, like the other single tables.
void createLocalPurchaseOrderDrafts(Connection& connection)
{
    createTable(connection, QStringLiteral("local_purchase_order_drafts"));
}

// Keep; request_id is UNIQUE in its layout, so two receipts cannot share one.
void createPendingPurchaseReceipts(Connection& connection)
{
    createTable(connection, QStringLiteral("pending_purchase_receipts"));
}

// Keep; the CHECK in the layout allows a single profile row.
void createCompanyTables(Connection& connection)
{
    createTable(connection, QStringLiteral("company_profile"));
}

// Both indexes lead with a column of audit_log, occurred_at or actor_id, so IF NOT EXISTS lets the
// script run again without error.
void createAuditTables(Connection& connection)
{
    createTable(connection, QStringLiteral("audit_log"));
    run(connection, R"sql(
CREATE INDEX IF NOT EXISTS idx_audit_time ON audit_log(occurred_at);
CREATE INDEX IF NOT EXISTS idx_audit_actor ON audit_log(actor_id, occurred_at);
)sql");
    // An audit table of an older file gets remote_id only in a later upgrade step, which adds the index then.
    if (connection.tableColumns(QStringLiteral("audit_log")).contains(QStringLiteral("remote_id")))
        run(connection, "CREATE UNIQUE INDEX IF NOT EXISTS idx_audit_remote_id ON audit_log(remote_id);");
    // Its own step, so it can also be called apart from createAuditTables.
    createAuditSyncRejections(connection);
    createTable(connection, QStringLiteral("local_service_requests"));
}

void createAuditSyncRejections(Connection& connection)
{
    createTable(connection, QStringLiteral("audit_sync_rejections"));
}

// sales_returns is made here, in the same step as the stock tables, so it exists before any later
// step.
void createInventoryControlTables(Connection& connection)
{
    for (const char* table : {"stock_movements", "stock_opnames", "stock_transfers", "sales_returns"})
        createTable(connection, QString::fromLatin1(table));
    // Indexed by (product_id, occurred_at), the columns a product's movements are looked up and
    // ordered by.
    run(connection,
        "CREATE INDEX IF NOT EXISTS idx_stock_movements_product ON stock_movements(product_id, occurred_at);");
}

// The first fill inserts one main-branch row per product, with seeds.now as updated_at. Because it
// runs first, and the second fill uses OR IGNORE, the main branch keeps the product's stock even
// when it has movements. For example, SKU-001 with a stock of 100 and a newest main-branch balance
// of 80 gets 100.
void createBranchInventory(Connection& connection, const SeedValues& seeds)
{
    createTable(connection, QStringLiteral("branch_inventory"));
    // The main branch takes the product rows' stock; every other pair with movements takes the balance after its
    // newest movement (latest time, then greatest id, both as text). Existing pairs are kept.
    connection.execute(QStringLiteral("INSERT OR IGNORE INTO branch_inventory (branch_id, product_id, quantity, "
                                      "updated_at) SELECT ?1, id, stock, ?2 FROM products"),
                       {QString::fromLatin1(kMainBranchId), toIsoLocal(seeds.now)});
    // A movement is taken only when no other movement of the same branch and product is later, so
    // each pair yields one row; id is the primary key, so two movements never tie on both time and
    // id. The comparisons are made as text, so an id of 'M-10' sorts before 'M-9'. A pair with no
    // movements and no product row gets no row.
    run(connection, R"sql(
INSERT OR IGNORE INTO branch_inventory (branch_id, product_id, quantity, updated_at)
SELECT m.branch_id, m.product_id, m.balance_after, m.occurred_at
FROM stock_movements m
WHERE NOT EXISTS (
  SELECT 1 FROM stock_movements n
  WHERE n.branch_id = m.branch_id AND n.product_id = m.product_id
    AND (CAST(n.occurred_at AS TEXT) > CAST(m.occurred_at AS TEXT)
         OR (CAST(n.occurred_at AS TEXT) = CAST(m.occurred_at AS TEXT) AND CAST(n.id AS TEXT) > CAST(m.id AS TEXT)))
);
)sql");
}

// The index serves saleItems' lookup by sale_id.
void createSaleItemTables(Connection& connection)
{
    createTable(connection, QStringLiteral("sale_items"));
    run(connection, "CREATE INDEX IF NOT EXISTS idx_sale_items_sale ON sale_items(sale_id);");
}

// Indexed by sale_id, so a sale's payment splits are found without reading the whole table.
void createLocalSalePaymentSplitTable(Connection& connection)
{
    createTable(connection, QStringLiteral("local_sale_payment_splits"));
    run(connection, "CREATE INDEX IF NOT EXISTS idx_local_sale_splits_sale ON local_sale_payment_splits(sale_id);");
}

// The index on (cashier_id, status) serves finding a cashier's shift in a given status.
void createCashShiftTables(Connection& connection)
{
    createTable(connection, QStringLiteral("cash_shifts"));
    run(connection, "CREATE INDEX IF NOT EXISTS idx_cash_shifts_active ON cash_shifts(cashier_id, status);");
}

// Keep for both; receivables' default status 'open' is what openReceivables and
// openReceivableAmounts match.
void createReceivableTables(Connection& connection)
{
    for (const char* table : {"receivables", "receivable_payments"})
        createTable(connection, QString::fromLatin1(table));
}

// The index on (purchase_id, product_id) matches looking up the returns of one line of a purchase.
void createPurchaseReturnTables(Connection& connection)
{
    createTable(connection, QStringLiteral("purchase_returns"));
    run(connection,
        "CREATE INDEX IF NOT EXISTS idx_purchase_returns_item ON purchase_returns(purchase_id, product_id);");
}

// Eight tables, all with Keep and none with seed rows.
void createOfflineFinanceTables(Connection& connection)
{
    for (const char* table : {"cash_transactions", "expenses", "ledger_accounts", "ledger_journals", "tax_rules",
                              "reconciliations", "budgets", "closings"})
        createTable(connection, QString::fromLatin1(table));
}

// Keep; one fee row per sale, from its UNIQUE sale_id.
void createMerchantCardFeeTable(Connection& connection)
{
    createTable(connection, QStringLiteral("merchant_card_fees"));
}

// Keep for all four, which are the last tables createDatabase makes.
void createPromotionTable(Connection& connection)
{
    for (const char* table : {"promotions", "pricing_rules", "inventory_batches_local", "loyalty_local_state"})
        createTable(connection, QString::fromLatin1(table));
}

}  // namespace tessaly::schema
