#pragma once

#include "domain/master_data.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class LocalDatabase;

// The product catalogue (`products`) with the stock of a branch, and the saves and archives that upload it.
// The store writes what it is given: the products page checks names, barcodes and rights before it saves.
class ProductStore {
public:
    explicit ProductStore(LocalDatabase& database);

    // Active products by name, those of one name in the order they were stored. With a branch, each product's stock is
    // that branch's quantity (0 without a row); without one, the products.stock column.
    QCoro::Task<QList<Product>> products(std::optional<QString> branchId = std::nullopt);
    // The active product with exactly that barcode, or nothing (always for an empty barcode: that is none).
    QCoro::Task<std::optional<Product>> productByBarcode(QString barcode,
                                                         std::optional<QString> branchId = std::nullopt);

    // Stores the product, sets its stock in the branch, writes its audit row and queues its two uploads, in one
    // transaction. The barcode of an archived product that holds the same barcode is cleared; an active holder
    // fails with the database's constraint error.
    QCoro::Task<> saveProduct(Product product, QString actorId, QString branchId, QString reason);
    // Archives the product (an unknown id changes nothing) and queues its deletion on the server.
    QCoro::Task<> deleteProduct(QString productId);
    QCoro::Task<> updateProductImagePath(QString productId, QString path);

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
