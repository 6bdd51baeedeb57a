/*
 * Brings an older shop database up to the current layout. upgradeSchema walks the ordered step
 * list and runs every step whose version is above the file's old version. Most steps either create
 * tables through the schema functions or add columns through addColumnIfMissing. It then makes a
 * final pass that compares each table of the current layout with the file and adds whatever
 * columns are still absent. Because addColumnIfMissing checks the table before altering it, a
 * column that a step or the final pass meets already present is left alone. upgradePinStorage and
 * upgradePartyArchive also run as steps 16 and 32.
 */
#include "data/database/migrations.h"

#include "data/database/pin_storage.h"
#include "data/database/schema.h"
#include "data/database/sqlite/connection.h"
#include "data/database/sqlite/sql_identifier.h"

#include <QStringList>

#include <functional>
#include <optional>
#include <utility>

namespace tessaly::migrations {

namespace {

// SQLite's ALTER TABLE ADD COLUMN fails when the column already exists, so the existing names are
// read first. That lets the same addition appear in a step and again in the layout pass. Table and
// column names go through quoteIdentifier, while definition is pasted in as SQL text.
void addColumnIfMissing(Connection& connection, const QString& table, const QString& column, const QString& definition)
{
    if (connection.tableColumns(table).contains(column))
        return;
    connection.executeScript(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                                 .arg(quoteIdentifier(table), quoteIdentifier(column), definition));
}

// Adds the pairs in list order, each checked on its own, so a table that already has some of the
// columns gains only the rest.
void addColumns(Connection& connection, const QString& table, const QList<std::pair<QString, QString>>& columns)
{
    for (const auto& [column, definition] : columns)
        addColumnIfMissing(connection, table, column, definition);
}

// The definition that adds a column as the current layout declares it (one row of PRAGMA table_info). A NOT NULL
// column declared without a default gets the empty value of its type, as ALTER TABLE cannot add it otherwise.
QString definitionOf(const Row& column)
{
    const QString type = column.text(QStringLiteral("type"));
    const bool notNull = column.integer(QStringLiteral("notnull")) != 0;
    // dflt_value holds the default as SQL text, with quotes included for strings, so it can be
    // appended to the definition unchanged.
    std::optional<QString> defaultValue = column.optionalText(QStringLiteral("dflt_value"));
    // Example: a declared "INTEGER NOT NULL" with no default gives "INTEGER NOT NULL DEFAULT 0". A
    // declared "text NOT NULL" gives "text NOT NULL DEFAULT ''", since TEXT is matched ignoring
    // case. Any other type name, REAL included, falls back to 0.
    if (notNull && !defaultValue)
        defaultValue =
            type.compare(QStringLiteral("TEXT"), Qt::CaseInsensitive) == 0 ? QStringLiteral("''") : QStringLiteral("0");
    QString definition = type;
    if (notNull)
        definition += QStringLiteral(" NOT NULL");
    if (defaultValue)
        definition += QStringLiteral(" DEFAULT ") + *defaultValue;
    return definition;
}

// After the last step: every column of the current layout that an old file still lacks (no step ever gave an old
// products table its archive flag, for one) is added, so that no read of an old shop's file fails on it.
void addColumnsMissingFromLayout(Connection& connection)
{
    // Runs after every step, so it only fills gaps that no step covered.
    for (const schema::TableLayout& table : schema::currentTables()) {
        const QStringList present = connection.tableColumns(table.name);
        // A table for which no columns are listed is skipped. This pass only widens tables the
        // file already has and never creates one.
        if (present.isEmpty())
            continue;
        // The declared columns, read back from a scratch copy of the table in the connection's temporary schema.
        connection.executeScript(QStringLiteral("CREATE TEMP TABLE layout_probe (%1)").arg(table.columns));
        const QList<Row> declared = connection.query(QStringLiteral("PRAGMA temp.table_info(layout_probe)"));
        // The probe is dropped before the next table, because the next CREATE TEMP TABLE reuses
        // the name and would fail on a leftover.
        connection.executeScript(QStringLiteral("DROP TABLE temp.layout_probe"));
        for (const Row& column : declared) {
            const QString name = column.text(QStringLiteral("name"));
            // Columns are matched by name only. A present column whose type or default differs
            // from the layout stays as it is.
            if (!present.contains(name))
                addColumnIfMissing(connection, table.name, name, definitionOf(column));
        }
    }
}

// Shared definitions for the text and counter columns that the steps add. Rows already present
// take the default, '' or 0.
const QString kText = QStringLiteral("TEXT NOT NULL DEFAULT ''");
const QString kZero = QStringLiteral("INTEGER NOT NULL DEFAULT 0");

void upgradeTessaly(Connection& connection, const SeedValues& seeds)
{
    addColumns(connection, QStringLiteral("products"),
               {{QStringLiteral("barcode"), kText},
                {QStringLiteral("stock"), kZero},
                {QStringLiteral("category"), QStringLiteral("TEXT NOT NULL DEFAULT 'Umum'")}});
    // Runs on every row, not only on the rows the addition touched. Each existing product gets its
    // id as its barcode and a stock of 100, overwriting whatever either column held.
    connection.execute(QStringLiteral("UPDATE products SET barcode = id, stock = 100"));
    schema::createTessalyTables(connection, seeds);
}

void upgradeBusiness(Connection& connection)
{
    addColumns(connection, QStringLiteral("products"),
               {{QStringLiteral("image_path"), kText},
                {QStringLiteral("cost"), kZero},
                {QStringLiteral("unit"), QStringLiteral("TEXT NOT NULL DEFAULT 'pcs'")},
                {QStringLiteral("min_stock"), QStringLiteral("INTEGER NOT NULL DEFAULT 5")}});
    addColumns(connection, QStringLiteral("sales_history"),
               {{QStringLiteral("subtotal"), kZero},
                {QStringLiteral("discount"), kZero},
                {QStringLiteral("tax"), kZero},
                {QStringLiteral("paid"), kZero},
                {QStringLiteral("change_amount"), kZero},
                {QStringLiteral("note"), kText}});
    schema::createPurchasingTables(connection);
}

void upgradePaymentsAndPrinting(Connection& connection)
{
    addColumnIfMissing(connection, QStringLiteral("sales_history"), QStringLiteral("payment_detail"), kText);
    addColumns(connection, QStringLiteral("company_profile"),
               {{QStringLiteral("qris_image_path"), kText},
                {QStringLiteral("qris_merchant_name"), kText},
                {QStringLiteral("qris_nmid"), kText}});
}

void upgradeSaleVoids(Connection& connection)
{
    // The default 'COMPLETED' gives every sale recorded before this step that status. The void
    // fields stay empty, with voided_at as NULL.
    addColumns(connection, QStringLiteral("sales_history"),
               {{QStringLiteral("status"), QStringLiteral("TEXT NOT NULL DEFAULT 'COMPLETED'")},
                {QStringLiteral("voided_at"), QStringLiteral("TEXT")},
                {QStringLiteral("voided_by"), kText},
                {QStringLiteral("void_reason"), kText}});
}

using Step = std::function<void(Connection&, const SeedValues&)>;

// Step N takes a file from version N - 1 to N. Versions 14 and 19 have none.
const QList<std::pair<int, Step>>& steps()
{
    // A function-local static, so the list is built on first use and shared by every later
    // upgrade. It must stay in ascending version order, because upgradeSchema runs entries in list
    // order. A new step goes at the end with the next number, since a file already at a version
    // skips every step up to and including it.
    static const QList<std::pair<int, Step>> all = {
        {2, [](Connection& c, const SeedValues&) { schema::createProducts(c); }},
        {3, [](Connection& c, const SeedValues&) { schema::createSettings(c); }},
        {4, [](Connection& c, const SeedValues& seeds) { upgradeTessaly(c, seeds); }},
        {5, [](Connection& c, const SeedValues&) { upgradeBusiness(c); }},
        {6, [](Connection& c, const SeedValues&) { schema::createCompanyTables(c); }},
        {7, [](Connection& c, const SeedValues&) { schema::createAuditTables(c); }},
        {8, [](Connection& c, const SeedValues&) { upgradePaymentsAndPrinting(c); }},
        {9, [](Connection& c, const SeedValues&) { schema::createInventoryControlTables(c); }},
        {10, [](Connection& c, const SeedValues&) { schema::createSaleItemTables(c); }},
        {11, [](Connection& c, const SeedValues&) { schema::createCashShiftTables(c); }},
        {12, [](Connection& c, const SeedValues&) { schema::createReceivableTables(c); }},
        {13,
         [](Connection& c, const SeedValues&) {
             // Queue rows that predate the column take the sales endpoint as theirs.
             addColumnIfMissing(c, QStringLiteral("sync_queue"), QStringLiteral("endpoint"),
                                QStringLiteral("TEXT NOT NULL DEFAULT '/api/v1/sync/sales'"));
         }},
        {15, [](Connection& c, const SeedValues&) { upgradeSaleVoids(c); }},
        {16, [](Connection& c, const SeedValues&) { upgradePinStorage(c); }},
        {17,
         [](Connection& c, const SeedValues&) {
             // Existing queue rows are given POST as their method.
             addColumnIfMissing(c, QStringLiteral("sync_queue"), QStringLiteral("method"),
                                QStringLiteral("TEXT NOT NULL DEFAULT 'POST'"));
         }},
        {18, [](Connection& c, const SeedValues&) { schema::createPurchaseReturnTables(c); }},
        {20,
         [](Connection& c, const SeedValues&) {
             addColumnIfMissing(c, QStringLiteral("suppliers"), QStringLiteral("tax_id"), kText);
         }},
        {21,
         [](Connection& c, const SeedValues&) {
             addColumns(c, QStringLiteral("stock_opnames"),
                        {{QStringLiteral("status"), QStringLiteral("TEXT NOT NULL DEFAULT 'PENDING'")},
                         {QStringLiteral("approved_by"), QStringLiteral("TEXT")},
                         {QStringLiteral("approved_at"), QStringLiteral("TEXT")},
                         {QStringLiteral("decision_note"), kText}});
         }},
        {22, [](Connection& c, const SeedValues&) { schema::createOfflineFinanceTables(c); }},
        {23, [](Connection& c, const SeedValues&) { schema::createAuditTables(c); }},
        {24, [](Connection& c, const SeedValues&) { schema::createLocalPurchaseOrderDrafts(c); }},
        {25, [](Connection& c, const SeedValues& seeds) { schema::createBranchInventory(c, seeds); }},
        {26,
         [](Connection& c, const SeedValues&) {
             addColumns(c, QStringLiteral("closings"),
                        {{QStringLiteral("server_id"), kText},
                         {QStringLiteral("document_number"), kText},
                         {QStringLiteral("snapshot"), QStringLiteral("TEXT NOT NULL DEFAULT '{}'")},
                         {QStringLiteral("sync_error"), kText}});
         }},
        {27, [](Connection& c, const SeedValues&) { schema::createMerchantCardFeeTable(c); }},
        {28, [](Connection& c, const SeedValues&) { schema::createPromotionTable(c); }},
        {29,
         [](Connection& c, const SeedValues&) {
             addColumnIfMissing(c, QStringLiteral("branches"), QStringLiteral("image_url"), kText);
         }},
        {30,
         [](Connection& c, const SeedValues&) {
             addColumnIfMissing(c, QStringLiteral("sales_returns"), QStringLiteral("refund_method"),
                                QStringLiteral("TEXT NOT NULL DEFAULT 'UNKNOWN'"));
             schema::createLocalSalePaymentSplitTable(c);
         }},
        {31,
         [](Connection& c, const SeedValues&) {
             addColumns(c, QStringLiteral("audit_log"),
                        {{QStringLiteral("remote_id"), QStringLiteral("TEXT")},
                         {QStringLiteral("synced_at"), QStringLiteral("TEXT")}});
             // The index is created after the column it needs. SQLite treats NULLs as distinct in
             // a unique index, so the existing rows, all with remote_id NULL after the addition,
             // do not clash.
             c.executeScript(
                 QStringLiteral("CREATE UNIQUE INDEX IF NOT EXISTS idx_audit_remote_id ON audit_log(remote_id)"));
         }},
        {32, [](Connection& c, const SeedValues&) { upgradePartyArchive(c); }},
        {33,
         [](Connection& c, const SeedValues&) {
             addColumnIfMissing(c, QStringLiteral("customers"), QStringLiteral("address"), kText);
         }},
        {34, [](Connection& c, const SeedValues&) { schema::createPendingPurchaseReceipts(c); }},
        {35,
         [](Connection& c, const SeedValues&) {
             addColumnIfMissing(c, QStringLiteral("expenses"), QStringLiteral("status"),
                                QStringLiteral("TEXT NOT NULL DEFAULT 'PENDING'"));
         }},
        {36,
         [](Connection& c, const SeedValues&) {
             addColumnIfMissing(c, QStringLiteral("sale_items"), QStringLiteral("unit_cost_at_sale"),
                                QStringLiteral("INTEGER"));
         }},
        {37,
         [](Connection& c, const SeedValues&) {
             // The time-zone column is only added where the branches table exists. Without the
             // check, a file lacking that table would reach ALTER TABLE on a table that is not
             // there.
             if (c.tableExists(QStringLiteral("branches")))
                 addColumnIfMissing(c, QStringLiteral("branches"), QStringLiteral("time_zone"),
                                    QStringLiteral("TEXT NOT NULL DEFAULT 'Asia/Jakarta'"));
         }},
    };
    return all;
}

}  // namespace

void upgradeSchema(Connection& connection, int oldVersion, const SeedValues& seeds)
{
    // Example: oldVersion 12 runs step 13, then 15, 16 and every later entry in list order. There
    // is no entry for 14 or 19, so nothing runs for those numbers. A file at 37 or beyond runs no
    // step, only the layout pass.
    for (const auto& [version, step] : steps()) {
        if (oldVersion < version)
            step(connection, seeds);
    }
    // Runs whatever the old version was, so even a file that needed no step gains the layout
    // columns it lacks.
    addColumnsMissingFromLayout(connection);
}

void upgradePartyArchive(Connection& connection)
{
    // The default of 1 makes every row present at the time of the addition active.
    const QString active = QStringLiteral("INTEGER NOT NULL DEFAULT 1");
    addColumnIfMissing(connection, QStringLiteral("customers"), QStringLiteral("active"), active);
    addColumnIfMissing(connection, QStringLiteral("suppliers"), QStringLiteral("active"), active);
}

void upgradePinStorage(Connection& connection)
{
    // The rows are fetched as a list before any update, so rewriting a PIN does not disturb the
    // read.
    for (const Row& row : connection.query(QStringLiteral("SELECT id, pin FROM cashiers"))) {
        const QString stored = row.text(QStringLiteral("pin"));
        // PINs already in hashed form are skipped, so a second run, or a file holding both forms,
        // hashes each typed PIN exactly once.
        if (isHashedPinForm(stored))
            continue;
        connection.execute(QStringLiteral("UPDATE cashiers SET pin = ?1 WHERE id = ?2"),
                           {hashPin(stored), row.value(QStringLiteral("id"))});
    }
}

}  // namespace tessaly::migrations
