#pragma once

#include "core/timestamp.h"

#include <QList>
#include <QString>

namespace tessaly {

class Connection;

inline constexpr int kSchemaVersion = 37;

// What the seed rows of a new (or upgraded) file need from outside.
struct SeedValues {
    // The first administrator's PIN; stored only as its hash.
    QString initialAdminPin;
    // Written as updated_at of the seeded branch stock.
    Timestamp now;
};

namespace schema {

// A table of the current layout: its name and the column list of its CREATE TABLE (the text between the
// parentheses).
struct TableLayout {
    QString name;
    QString columns;
};

// Every table of the current layout, each as the creation step makes it.
const QList<TableLayout>& currentTables();

// The creation step: every table, index and seed row of a new file, on an open transaction.
void createDatabase(Connection& connection, const SeedValues& seeds);

// The building blocks that creation and the upgrade steps share. All but createOutbox, createProducts and
// createSettings may run on a file that already holds their tables.
void createOutbox(Connection& connection);
void createProducts(Connection& connection);
void createSettings(Connection& connection);
void createTessalyTables(Connection& connection, const SeedValues& seeds);
void createPurchasingTables(Connection& connection);
void createLocalPurchaseOrderDrafts(Connection& connection);
void createPendingPurchaseReceipts(Connection& connection);
void createCompanyTables(Connection& connection);
void createAuditTables(Connection& connection);
void createAuditSyncRejections(Connection& connection);
void createInventoryControlTables(Connection& connection);
void createBranchInventory(Connection& connection, const SeedValues& seeds);
void createSaleItemTables(Connection& connection);
void createLocalSalePaymentSplitTable(Connection& connection);
void createCashShiftTables(Connection& connection);
void createReceivableTables(Connection& connection);
void createPurchaseReturnTables(Connection& connection);
void createOfflineFinanceTables(Connection& connection);
void createMerchantCardFeeTable(Connection& connection);
void createPromotionTable(Connection& connection);

}  // namespace schema

}  // namespace tessaly
