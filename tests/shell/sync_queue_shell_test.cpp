/*
 * Checks that the status bar's queue button opens the sync queue view and that opening it
 * refreshes the waiting count. The database gets 25 queue rows while the workspace still holds an
 * older count of 3. The view then lists 20 rows while the button reads 25, and closing the view
 * hides it again.
 */
#include "core/timestamp.h"
#include "shell_dialog_support.h"
#include "shell_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QListView>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;

class SyncQueueShellTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The theme is applied once, before all test functions of this class.
    void initTestCase() { theme::applyTheme(); }

    void theStatusBarOpensTheQueueAndCountsEveryWaitingRow()
    {
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Admin"));
        // The rows are written straight into the database, so they do not change the workspace
        // count. created_at runs from 60 minutes before now for row 0 to 36 minutes before now for
        // row 24, one minute apart.
        awaitTask(f.database.run([now = f.clock.now()](Connection& connection) {
            for (int row = 0; row < 25; ++row)
                connection.execute(QStringLiteral("INSERT INTO sync_queue (transaction_id, payload, created_at) "
                                                  "VALUES (?, '{}', ?)"),
                                   {QStringLiteral("TX-%1").arg(row), toIsoUtc(now - std::chrono::minutes(60 - row))});
        }));
        // The count of an earlier load, before these rows were written.
        f.set([](WorkspaceData& data) { data.pendingOutboxCount = 3; });
        auto* queue = child<QToolButton>(&shell, QStringLiteral("statusQueueButton"));
        QCOMPARE(queue->text(), QStringLiteral("3 menunggu sinkron"));

        queue->click();
        QDialog* view = nullptr;
        EVENTUALLY_VERIFY((view = shownDialog(&shell, QStringLiteral("syncQueueView"))));
        QCOMPARE(child<QListView>(view, QStringLiteral("syncQueueList"))->model()->rowCount(), 20);
        QCOMPARE(queue->text(), QStringLiteral("25 menunggu sinkron"));
        child<QPushButton>(view, QStringLiteral("syncQueueClose"))->click();
        EVENTUALLY_VERIFY(!shownDialog(&shell, QStringLiteral("syncQueueView")));
        QCoreApplication::processEvents();  // the view's flow learns that it closed
    }
};

TESSALY_TEST(SyncQueueShellTest)

#include "sync_queue_shell_test.moc"
