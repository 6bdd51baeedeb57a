/*
 * Builds a two-product shop on top of PurchasingFixture and runs one stock coroutine at a time,
 * setting the shared done flag when it finishes. It drives the count dialog through its named
 * child widgets and reads counts, sync-queue entries and branch stock directly from the database.
 * A test starts a task with start or countProduct, then fills and saves the dialog with saveCount,
 * which waits on done, and then checks the tables. scriptServerShop gives the fake server master
 * data whose ids, barcodes and stock match the local products.
 */
#include "stock_fixture.h"

#include "core/async.h"
#include "data/database/stock_store.h"
#include "pages/purchasing_stock/stock_count_dialog.h"
#include "support/await_task.h"
#include "support/eventually.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

namespace tessaly::testing {

namespace {

// Wraps the task so the flag is set only after the inner task completes; the line after the await
// is skipped if the task throws. The shared_ptr is taken by value, so the coroutine frame keeps
// the flag alive for as long as it runs.
QCoro::Task<> markStockTaskDone(QCoro::Task<> task, std::shared_ptr<bool> done)
{
    co_await std::move(task);
    *done = true;
}

}  // namespace

// Exact, case-sensitive match against every QLabel below the widget at any depth, visible or
// hidden; returns false when no label matches or there are no labels.
bool showsText(QWidget* widget, const QString& text)
{
    for (const QLabel* label : widget->findChildren<QLabel*>()) {
        if (label->text() == text)
            return true;
    }
    return false;
}

StockFixture::StockFixture(const QString& role, bool onServer) : PurchasingFixture(role, onServer)
{
    // The last arguments set the branch stock the header describes: 9 for P1 and a fractional 2.5
    // for P2.
    addProduct(QStringLiteral("P1"), QStringLiteral("Kopi Bubuk"), QStringLiteral("8991"), 1000, 9);
    addProduct(QStringLiteral("P2"), QStringLiteral("Gula Pasir"), QStringLiteral("8992"), 500, 2.5);
    // The unit is set by a direct update after both inserts, and reload runs only after all three
    // changes.
    sql(QStringLiteral("UPDATE products SET unit = 'kg' WHERE id = 'P2'"));
    reload();
}

Product StockFixture::product(const QString& id) const
{
    // Linear search of the workspace's product list; an unknown id yields a default-constructed
    // Product, and countProduct still starts a task with it.
    for (const Product& product : workspace->data().productList) {
        if (product.id == id)
            return product;
    }
    return {};
}

void StockFixture::start(QCoro::Task<> task)
{
    *done = false;
    // done is reset first so a true left by an earlier run cannot satisfy the next wait; runAction
    // receives the wrapper, never the bare task, and since there is one flag only one task can be
    // tracked at a time.
    runAction(QStringLiteral("run a stock task"), markStockTaskDone(std::move(task), done));
}

void StockFixture::countProduct(const QString& id)
{
    // Opens the count flow for the looked-up product, parented to the fixture's window; the dialog
    // appears later and is reached through countDialog.
    start(runStockCount(*workspace, *shell, &window, product(id)));
}

QDialog* StockFixture::countDialog() const
{
    return dialog(QStringLiteral("stockCountDialog"));
}

QLineEdit* StockFixture::countInput() const
{
    // Requires the count dialog to be shown: each findChild result is dereferenced without a
    // check, and the line edit sits inside the widget named stockCountPhysical.
    return countDialog()->findChild<QWidget*>(QStringLiteral("stockCountPhysical"))->findChild<QLineEdit*>();
}

QPlainTextEdit* StockFixture::reasonInput() const
{
    // Same precondition as countInput; the reason editor is the plain-text edit inside the widget
    // named stockCountReason.
    return countDialog()->findChild<QWidget*>(QStringLiteral("stockCountReason"))->findChild<QPlainTextEdit*>();
}

void StockFixture::saveCount(const QString& count, const QString& reason)
{
    // The task opens the dialog asynchronously, so its widgets are touched only after it exists.
    EVENTUALLY_VERIFY(countDialog());
    // keyClicks types at the cursor, which per the header replaces the selected stock; an empty
    // count types nothing and leaves the input as it is.
    if (!count.isEmpty())
        QTest::keyClicks(countInput(), count);
    reasonInput()->setPlainText(reason);
    QTest::mouseClick(countDialog()->findChild<QPushButton*>(QStringLiteral("stockCountSave")), Qt::LeftButton);
    // Returns only once the started task has ended, so callers can read the database right after.
    EVENTUALLY_VERIFY(*done);
}

QString StockFixture::storeCount(double physical, const QString& reason)
{
    // Skips the dialog: adjusts P1 through StockStore as the user and branch the scripted server
    // also uses, and blocks until that finishes.
    awaitTask(StockStore(database).adjustStock(QStringLiteral("USR-001"), QStringLiteral("BRANCH-001"),
                                               QStringLiteral("P1"), reason, physical));
    // The highest rowid is the row inserted last; first() assumes the adjustment wrote a row,
    // because an empty result is not checked.
    return rows(QStringLiteral("SELECT id FROM stock_opnames ORDER BY rowid DESC LIMIT 1")).first().text("id");
}

qint64 StockFixture::storedCounts()
{
    return count(QStringLiteral("SELECT COUNT(*) FROM stock_opnames"));
}

qint64 StockFixture::queuedCounts()
{
    // Counts queued uploads to the reconciliation path in any status, so a sent count still counts
    // here.
    return count(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE endpoint = ?"), {kStockCountsPath});
}

double StockFixture::branchStock(const QString& id)
{
    // Reads BRANCH-001 only; first() assumes the product has a branch_inventory row there.
    return rows(QStringLiteral("SELECT quantity FROM branch_inventory WHERE branch_id = 'BRANCH-001' AND "
                               "product_id = ?"),
                {id})
        .first()
        .real(QStringLiteral("quantity"));
}

void StockFixture::scriptServerShop()
{
    // Each GET answers with data that matches the constructor's shop: the same product ids and
    // barcodes, stock of 9 and 2.5 in BRANCH-001, and P2's unit kg. Audit posts and reads get
    // empty successful answers.
    server.script(
        "GET", QStringLiteral("/api/v1/products"),
        FakeAnswer::json(200, R"([{"id":"P1","name":"Kopi Bubuk","price":2000,"barcode":"8991"},)"
                              R"({"id":"P2","name":"Gula Pasir","price":1500,"barcode":"8992","unit":"kg"}])"));
    server.script("GET", QStringLiteral("/api/v1/admin/customers"), FakeAnswer::json(200, "[]"));
    server.script("GET", QStringLiteral("/api/v1/admin/branches"),
                  FakeAnswer::json(200, R"([{"id":"BRANCH-001","name":"Pusat","active":true}])"));
    server.script("GET", QStringLiteral("/api/v1/purchasing/suppliers"), FakeAnswer::json(200, "[]"));
    server.script("GET", QStringLiteral("/api/v1/admin/inventory"),
                  FakeAnswer::json(200, R"([{"branch_id":"BRANCH-001","product_id":"P1","quantity":9},)"
                                        R"({"branch_id":"BRANCH-001","product_id":"P2","quantity":2.5}])"));
    server.script("GET", QStringLiteral("/api/v1/admin/cashiers"),
                  FakeAnswer::json(200, R"([{"id":"USR-001","name":"Ayu","role":"supervisor","active":true}])"));
    server.script("POST", QStringLiteral("/api/v1/audit"), FakeAnswer::json(200, "{}"));
    server.script("GET", QStringLiteral("/api/v1/audit"), FakeAnswer::json(200, "[]"));
}

}  // namespace tessaly::testing
