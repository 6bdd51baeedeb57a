#pragma once

// A shop's database file after a year or more of selling, shared by the benchmarks that need one:
// - 100,000 products, each stocked in BRANCH-001 and BRANCH-002;
// - 1,000,000 sales with random (UUID) ids, one a minute back from the fake clock's start; 1 to 12 lines each
//   (3 on average) over the 100,000 products; one in ten of BRANCH-002, one in a hundred voided, one in a thousand
//   with a return of its first line;
// - a SALE stock movement per line and a SALE audit entry per sale;
// - 1,000,000 outbox rows: the upload of every sale (synced, its payload the sale's JSON), except that one in a
//   thousand is a discount approval already cleared ('{}'); the newest hundred sales are still pending.
// Building it takes a few minutes, so it is built once per schema version (and version of this file's making) into
// the temporary folder and copied into each benchmark's data folder.

#include "core/clock.h"
#include "core/fake_clock.h"
#include "core/timestamp.h"
#include "data/database/local_database.h"
#include "data/database/schema.h"
#include "data/database/sqlite/statement.h"
#include "data/database/sqlite/transaction.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

namespace tessaly::bench {

constexpr int kShopProducts = 100'000;
constexpr int kShopSales = 1'000'000;
inline const QString kShopBranch = QStringLiteral("BRANCH-001");
inline const QString kShopOtherBranch = QStringLiteral("BRANCH-002");

inline QString shopProductId(int i)
{
    return QStringLiteral("P-%1").arg(i, 6, 10, QLatin1Char('0'));
}

// Lines per sale, cycled: 1 to 12, 3 on average.
inline int shopLinesOfSale(int sale)
{
    static constexpr std::array<int, 12> kLines = {1, 2, 1, 3, 1, 12, 2, 4, 1, 2, 6, 1};
    return kLines[size_t(sale) % kLines.size()];
}

namespace detail {

inline void step(Statement& statement, const QList<SqlValue>& values)
{
    statement.reset();
    statement.bindAll(values);
    statement.step();
}

inline void fillShop(Connection& connection, Timestamp start)
{
    // A large cache while filling: the keys are random, so every insert lands on another page.
    connection.execute(QStringLiteral("PRAGMA cache_size = -524288"));
    Transaction transaction(connection);
    const QString at = toIsoLocal(start);
    Statement product(connection, QStringLiteral("INSERT INTO products (id, name, price, barcode, stock, category, "
                                                 "cost) VALUES (?, ?, 12500, ?, 0, 'Umum', 9000)"));
    Statement stock(connection, QStringLiteral("INSERT INTO branch_inventory (branch_id, product_id, quantity, "
                                               "updated_at) VALUES (?, ?, 1000000, ?)"));
    for (int i = 0; i < kShopProducts; ++i) {
        step(product, {shopProductId(i), QStringLiteral("Produk %1").arg(i), QStringLiteral("8990%1").arg(i)});
        step(stock, {kShopBranch, shopProductId(i), at});
        step(stock, {kShopOtherBranch, shopProductId(i), at});
    }
    Statement sale(connection,
                   QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, "
                                  "subtotal, total, paid, item_count, payment_method, sync_status, "
                                  "status) VALUES (?1, ?2, ?3, 'USR-001', ?4, ?4, ?4, ?5, 'Tunai', ?6, ?7)"));
    Statement line(connection,
                   QStringLiteral("INSERT INTO sale_items (sale_id, product_id, quantity, unit_price, "
                                  "returned_quantity, unit_cost_at_sale) VALUES (?, ?, ?, 12500, ?, 9000)"));
    Statement movement(connection, QStringLiteral("INSERT INTO stock_movements (id, occurred_at, product_id, "
                                                  "branch_id, movement_type, quantity, balance_after, reference_id, "
                                                  "note, actor_id) VALUES (?, ?, ?, ?, 'SALE', ?, 999000, ?, "
                                                  "'Penjualan', 'USR-001')"));
    Statement refund(connection, QStringLiteral("INSERT INTO sales_returns (id, occurred_at, sale_id, product_id, "
                                                "quantity, refund_amount, reason, actor_id, branch_id) "
                                                "VALUES (?, ?, ?, ?, 1, 12500, 'rusak', 'USR-001', ?)"));
    Statement audit(connection, QStringLiteral("INSERT INTO audit_log (occurred_at, actor_id, branch_id, action, "
                                               "entity_type, entity_id, description, before_value, after_value, "
                                               "reason) VALUES (?, 'USR-001', ?, 'SALE', 'SALE', ?, "
                                               "'Penjualan Tunai', '', ?, '')"));
    Statement outbox(connection, QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, endpoint, method, "
                                                "status, attempts, created_at) VALUES (?, ?, ?, 'POST', ?, ?, ?)"));
    for (int i = 0; i < kShopSales; ++i) {
        const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        const Timestamp when = start - std::chrono::minutes(i);
        const QString occurredAt = toIsoLocal(when);
        const QString branch = i % 10 == 0 ? kShopOtherBranch : kShopBranch;
        const bool returned = i % 1000 == 1;
        const int lines = shopLinesOfSale(i);
        QString payloadLines;
        double quantities = 0;
        for (int l = 0; l < lines; ++l) {
            const QString product = shopProductId(int((qint64(i) * 7919 + qint64(l) * 104'729) % kShopProducts));
            const double quantity = 1 + (i + l) % 3;
            quantities += quantity;
            step(line, {id, product, quantity, returned && l == 0 ? 1.0 : 0.0});
            step(movement,
                 {QUuid::createUuid().toString(QUuid::WithoutBraces), occurredAt, product, branch, -quantity, id});
            if (returned && l == 0)
                step(refund, {QStringLiteral("R-") + id, occurredAt, id, product, branch});
            payloadLines += QStringLiteral("%1{\"productId\":\"%2\",\"quantity\":%3,\"unitPrice\":12500}")
                                .arg(l == 0 ? QString() : QStringLiteral(","), product)
                                .arg(quantity, 0, 'f', 1);
        }
        const qint64 total = qint64(quantities) * 12500;
        const bool pending = i < 100;
        step(sale, {id, occurredAt, branch, total, qint64(quantities),
                    pending ? QStringLiteral("pending") : QStringLiteral("synced"),
                    i % 100 == 3 ? QStringLiteral("VOIDED") : QStringLiteral("COMPLETED")});
        step(audit, {occurredAt, branch, id, QStringLiteral("total=%1; bayar=%1").arg(total)});
        const bool approval = i % 1000 == 500;
        const QString payload = approval
                                    ? QStringLiteral("{}")
                                    : QStringLiteral(
                                          "{\"transactionId\":\"%1\",\"branchId\":\"%2\",\"terminalId\":\"POS-001\","
                                          "\"occurredAt\":\"%3\",\"items\":[%4],\"paymentMethod\":\"Tunai\","
                                          "\"cashierId\":\"USR-001\"}")
                                          .arg(id, branch, toIsoUtc(when), payloadLines);
        step(outbox,
             {approval ? QStringLiteral("APPROVAL-") + id : id, payload,
              approval ? QStringLiteral("/api/v1/sync/sales/discount-approvals") : QStringLiteral("/api/v1/sync/sales"),
              pending ? QStringLiteral("pending") : QStringLiteral("synced"), qint64(pending ? 0 : 1), occurredAt});
    }
    transaction.commit();
    connection.execute(QStringLiteral("PRAGMA cache_size = -2000"));
    connection.execute(QStringLiteral("ANALYZE"));
    connection.query(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
}

inline QString cachedShopPath()
{
    return QDir::temp().filePath(QStringLiteral("tessaly-bench-shop-v2-schema%1.sqlite").arg(kSchemaVersion));
}

}  // namespace detail

// Evicts the file (and its write-ahead log) from the system's file cache, so that the next read comes from disk.
inline void dropFromFileCache(const QString& databasePath)
{
    for (const QString& path : QStringList{databasePath, databasePath + QStringLiteral("-wal")}) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
        if (fd < 0)
            continue;
        ::fdatasync(fd);
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

// Puts a copy of the cached file into the folder, building it with `fill` (on a fresh database at `start`) first
// when there is none.
inline void placeCachedFile(testing::TempDataFolder& folder, const QString& cached, Timestamp start,
                            const std::function<void(Connection&)>& fill)
{
    if (!QFileInfo::exists(cached)) {
        std::fprintf(stderr, "Building the file %s (once) ...\n", qPrintable(cached));
        testing::TempDataFolder building;
        FakeClock clock(start);
        {
            LocalDatabase database(building.platform().services, clock);
            testing::awaitTask(database.run([&fill](Connection& connection) { fill(connection); }));
            database.close();
        }
        const QString partial = cached + QStringLiteral(".part");
        QFile::remove(partial);
        if (!QFile::copy(building.databasePath(), partial) || !QFile::rename(partial, cached))
            qFatal("Cannot store the file %s", qPrintable(cached));
    }
    QDir().mkpath(QFileInfo(folder.databasePath()).absolutePath());
    QFile::remove(folder.databasePath());
    if (!QFile::copy(cached, folder.databasePath()))
        qFatal("Cannot copy the file %s", qPrintable(cached));
}

// Puts a copy of the shop's file into the folder, building the shared copy first when there is none.
inline void placeShopFile(testing::TempDataFolder& folder, Timestamp start)
{
    placeCachedFile(folder, detail::cachedShopPath(), start,
                    [start](Connection& connection) { detail::fillShop(connection, start); });
}

}  // namespace tessaly::bench
