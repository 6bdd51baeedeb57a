#pragma once

#include "purchasing_fixture.h"

#include <QString>

#include <memory>

class QLineEdit;
class QPlainTextEdit;

namespace tessaly::testing {

inline const QString kStockCountsPath = QStringLiteral("/api/v1/operations/stock-reconciliations");

// Whether a label of the widget shows exactly the text.
bool showsText(QWidget* widget, const QString& text);

// A shop with Kopi Bubuk (P1, barcode 8991, 9 pcs in the branch) and Gula Pasir (P2, barcode 8992, 2.5 kg), and the
// run of one stock task at a time.
struct StockFixture : PurchasingFixture {
    std::shared_ptr<bool> done = std::make_shared<bool>(false);

    explicit StockFixture(const QString& role = QStringLiteral("supervisor"), bool onServer = false);

    Product product(const QString& id) const;
    // Starts the task; done turns true when it ends.
    void start(QCoro::Task<> task);
    void countProduct(const QString& id);

    QDialog* countDialog() const;
    QLineEdit* countInput() const;
    QPlainTextEdit* reasonInput() const;
    // Types the count over the selected stock (nothing typed for an empty count) and the reason, saves and waits for
    // the end of the run.
    void saveCount(const QString& count, const QString& reason);
    // Records a count of P1 directly in the store; its id.
    QString storeCount(double physical, const QString& reason);

    qint64 storedCounts();
    qint64 queuedCounts();
    double branchStock(const QString& id);
    // The server's master data: both products, the branch and the user; audit uploads accepted.
    void scriptServerShop();
};

}  // namespace tessaly::testing
