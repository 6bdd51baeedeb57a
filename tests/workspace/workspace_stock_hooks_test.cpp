/*
 * Tests loadStockCard, which lists stock movements for one product or for all of them. Signed in
 * on the server, it merges the server's stock-card rows with the local ones and drops a local row
 * whose reference the server already returns; signed in locally, it reads at most 200 local rows,
 * newest first; a failed local read throws. addMovement inserts a local sale of one unit whose
 * reference is "REF-" plus its id, and stockIdsOf lists the returned ids in order.
 */
#include "workspace/workspace.h"

#include "support/await_task.h"
#include "support/test_registry.h"
#include "workspace_fixture.h"

#include <nlohmann/json.hpp>

#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Each movement is a SALE of -1 at BRANCH-001 by USR-001, so rows differ only by id, product and
// time.
void addMovement(WorkspaceFixture& f, const QString& id, const QString& productId, const QString& occurredAt)
{
    f.sql(
        "INSERT INTO stock_movements (id, occurred_at, product_id, branch_id, movement_type, quantity, "
        "balance_after, reference_id, actor_id) VALUES (?, ?, ?, 'BRANCH-001', 'SALE', -1, 0, ?, 'USR-001')",
        {id, occurredAt, productId, QStringLiteral("REF-") + id});
}

// Keeps the rows' order, so comparisons check the sort as well as the content.
QStringList stockIdsOf(const QList<Json>& rows)
{
    QStringList ids;
    for (const Json& row : rows)
        ids.append(QString::fromStdString(row.at("id").get<std::string>()));
    return ids;
}

}  // namespace

class WorkspaceStockHooksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theStockCardMergesTheServersRowsWithTheLocalOnes()
    {
        WorkspaceFixture f;
        f.signInOnServer();
        std::unique_ptr<Workspace> workspace = f.open("USR-001", "Admin", true);
        addMovement(f, "M-1", "SKU-001", "2026-01-01T10:00:00");
        addMovement(f, "M-2", "SKU-001", "2026-01-02T10:00:00");
        addMovement(f, "M-3", "SKU-002", "2026-01-03T10:00:00");
        // The request names both the branch and the product, so the server's rows cover only
        // SKU-001.
        f.server.script(
            "GET", "/api/v1/operations/stock-card?branchId=BRANCH-001&productId=SKU-001",
            FakeAnswer::json(200, R"([{"id":"S-1","occurred_at":"2026-01-01T10:00:00","branch_id":"BRANCH-001",)"
                                  R"("product_id":"SKU-001","movement_type":"SALE","quantity":-1,)"
                                  R"("reference_id":"REF-M-1"},)"
                                  R"({"id":"C-9","occurred_at":"2026-01-05T10:00:00","quantity":4}])"));
        // M-1 reached the server as S-1: it is listed once, in the server's form.
        const QList<Json> rows = awaitTask(workspace->loadStockCard(QStringLiteral("SKU-001")));
        // Newest first: C-9 (January 5), M-2 (January 2), S-1 (January 1). M-3 belongs to another
        // product, and M-1 is dropped because S-1's reference REF-M-1 matches it.
        QCOMPARE(stockIdsOf(rows), (QStringList{"C-9", "M-2", "S-1"}));
    }

    void withoutTheServerTheLocalRowsStandAlone()
    {
        WorkspaceFixture f;
        f.signInLocally();
        std::unique_ptr<Workspace> workspace = f.open("USR-001", "Admin");
        // 210 rows one second apart from 10:00:00; row 209 is at 10:03:29, the latest.
        for (int i = 0; i < 210; ++i)
            addMovement(
                f, QStringLiteral("M-%1").arg(i, 3, 10, QChar('0')), "SKU-001",
                QStringLiteral("2026-01-01T10:%1:%2").arg(i / 60, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0')));
        const QList<Json> rows = awaitTask(workspace->loadStockCard(std::nullopt));
        // Only 200 rows come back, and the newest, M-209, is first.
        QCOMPARE(rows.size(), 200);
        QCOMPARE(stockIdsOf(rows).first(), QStringLiteral("M-209"));
    }

    void aFailedLocalReadFails()
    {
        WorkspaceFixture f;
        f.signInLocally();
        std::unique_ptr<Workspace> workspace = f.open("USR-001", "Admin");
        // Dropping the table makes the local query fail, and the failure surfaces as an exception
        // from the task.
        f.sql("DROP TABLE stock_movements");
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(workspace->loadStockCard(std::nullopt)));
    }
};

TESSALY_TEST(WorkspaceStockHooksTest)

#include "workspace_stock_hooks_test.moc"
