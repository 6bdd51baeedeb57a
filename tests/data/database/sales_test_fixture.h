#pragma once

#include "core/fake_clock.h"
#include "data/database/database_opening.h"
#include "data/database/local_database.h"
#include "data/database/sales_store.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"

#include <QUuid>

#include <algorithm>

namespace tessaly::testing {

// A fresh database (seed products SKU-001 at 12,500 cost 0, SKU-002 at 20,000, SKU-003 at 8,500, each with 100
// in BRANCH-001) with its sales store. The clock stands at 2023-11-15 05:13:20 in Jakarta.
inline const QString kSaleId = QStringLiteral("SALE-1");

struct SalesFixture {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock};
    SalesStore sales{database};

    template <typename Body>
    auto sql(Body body)
    {
        return awaitTask(database.run(std::move(body)));
    }

    void exec(const QString& statement, const QList<SqlValue>& arguments = {})
    {
        sql([statement, arguments](Connection& connection) { connection.execute(statement, arguments); });
    }

    QList<Row> rows(const QString& statement, const QList<SqlValue>& arguments = {})
    {
        return sql([statement, arguments](Connection& connection) { return connection.query(statement, arguments); });
    }

    qint64 count(const QString& table)
    {
        return rows(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(table)).first().integer(QStringLiteral("n"));
    }

    double stock(const QString& productId, const QString& branchId = QStringLiteral("BRANCH-001"))
    {
        const QList<Row> found =
            rows(QStringLiteral("SELECT quantity FROM branch_inventory WHERE branch_id = ? AND product_id = ?"),
                 {branchId, productId});
        return found.isEmpty() ? -1 : found.first().real(QStringLiteral("quantity"));
    }

    void setStock(const QString& productId, double quantity, const QString& branchId = QStringLiteral("BRANCH-001"))
    {
        exec(QStringLiteral("INSERT OR REPLACE INTO branch_inventory (branch_id, product_id, quantity, updated_at) "
                            "VALUES (?, ?, ?, '2023-11-01T00:00:00.000')"),
             {branchId, productId, quantity});
    }

    void addCustomer(const QString& id, const QString& name)
    {
        exec(QStringLiteral("INSERT INTO customers (id, name) VALUES (?, ?)"), {id, name});
    }

    // A sale of BRANCH-001 at the clock's time.
    OfflineSale sale(const QString& id, QList<SaleLine> lines)
    {
        OfflineSale made;
        made.transactionId = id;
        made.branchId = QStringLiteral("BRANCH-001");
        made.occurredAt = clock.now();
        made.items = std::move(lines);
        made.paymentMethod = QStringLiteral("Tunai");
        return made;
    }

    static SaleCheckoutDetails cash(qint64 paid)
    {
        SaleCheckoutDetails details;
        details.cashierId = QStringLiteral("USR-001");
        details.paid = paid;
        details.paymentMethod = QStringLiteral("Tunai");
        return details;
    }

    // Books a cash sale paid exactly.
    void book(const QString& id, QList<SaleLine> lines)
    {
        const OfflineSale made = sale(id, std::move(lines));
        awaitTask(sales.recordSale(made, cash(made.total())));
    }

    // Runs the open step again, as the next open of the file does, and returns what it said of a one-off update.
    QList<double> runOpenStepAgain()
    {
        QList<double> shares;
        sql([&shares](Connection& connection) {
            runOpenStep(connection, [&shares](double share) { shares.append(share); });
        });
        return shares;
    }

    // Whether the shares told an update done in several steps, each further on, up to all of it.
    static bool toldAStepwiseUpdate(const QList<double>& shares)
    {
        return shares.size() > 2 && std::is_sorted(shares.cbegin(), shares.cend()) && shares.last() == 1.0;
    }
};

inline QString newUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace tessaly::testing
