/*
 * Saves pictures of the sync-queue view in Indonesian and English for visual review, running only
 * when TESSALY_SCREENSHOTS is set. Each language first shoots an empty queue from a fixture signed
 * in on this device only. It then fills a second fixture with failed and waiting outbox rows of
 * several kinds, two closings, a voided sale, a photo sync error and audit, photo and draft
 * counts. That fixture is shot at the list's top and bottom, with a row's menu open, and with the
 * cause dialog shown.
 */
#include "sync_queue_fixture.h"

#include "core/app_locale.h"
#include "data/database/settings_store.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "support/window_picture.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QListView>
#include <QMenu>
#include <QPainter>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The window with its dialogs and an open menu over it, as <build>/screenshots/<name>.png and in
// /tmp/shots-sync-queue.
void shoot(QueueFixture& f, const QString& name)
{
    // Pending layouts are applied first so the picture shows final geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QPixmap picture = windowPicture(&f.window);
    QPainter painter(&picture);
    for (QMenu* menu : f.window.findChildren<QMenu*>()) {
        // A menu is its own popup window and is missing from the window's picture, so it is drawn
        // at its offset from the window's top-left corner.
        if (menu->isVisible())
            painter.drawPixmap(menu->mapToGlobal(QPoint(0, 0)) - f.window.mapToGlobal(QPoint(0, 0)), menu->grab());
    }
    painter.end();
    // The same picture is written to both folders, and mkpath creates each folder if it is
    // missing.
    for (const QString& path : QStringList{QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots"),
                                           QStringLiteral("/tmp/shots-sync-queue")}) {
        QDir().mkpath(path);
        picture.save(path + QLatin1Char('/') + name + QStringLiteral(".png"));
    }
}

}  // namespace

class SyncQueueScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Applied once for the whole test case so every picture uses the app's theme.
    void initTestCase() { theme::applyTheme(); }

    void init()
    {
        // Skips each test function, data rows included, unless the variable is set and non-empty.
        if (qEnvironmentVariableIsEmpty("TESSALY_SCREENSHOTS"))
            QSKIP("TESSALY_SCREENSHOTS not set");
    }

    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void theView_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("id") << QStringLiteral("id");
        QTest::newRow("en") << QStringLiteral("en");
    }

    void theView()
    {
        QFETCH(QString, language);
        AppLocale::instance().setLanguageCode(language);
        {
            QueueFixture f(false);
            f.open();
            shoot(f, QStringLiteral("sync-queue-empty-") + language);
        }

        QueueFixture f;
        // Ages of 90 down to 40 minutes give each outbox row a distinct creation time.
        f.addOutboxRow(QStringLiteral("5f0c2a1e-9b7d-4c55-8d1a-2f6b3c9e7a10"), QStringLiteral("/api/v1/sync/sales"), 90,
                       3, QStringLiteral("Bad state: HTTP 422 total akhir transaksi tidak valid"));
        f.addOutboxRow(QStringLiteral("EXP-20250310-01"), QStringLiteral("/api/v1/financial/expenses"), 80, 1,
                       QStringLiteral("HTTP 400 kategori tidak dikenal"));
        f.addOutboxRow(QStringLiteral("SHIFT-OPEN-17"), QStringLiteral("/api/v1/operations/shifts/open"), 70);
        f.addOutboxRow(QStringLiteral("CARD-FEE-88"), QStringLiteral("/api/v1/financial/reconciliation/card-fees"), 60);
        f.addOutboxRow(QStringLiteral("SO-2025-03"), QStringLiteral("/api/v1/operations/stock-reconciliations"), 50);
        f.addOutboxRow(QStringLiteral("MASTER-CUSTOMER-C-12"), QStringLiteral("/api/v1/admin/customers"), 40);
        f.addClosing(QStringLiteral("CL-20250309"));
        f.addClosing(QStringLiteral("CL-20250310"), QStringLiteral("Periode sudah ditutup di server"));
        f.addVoidedSale(QStringLiteral("S-0042"));
        // The photo error is stored as a setting, while the audit, photo and draft counts are set
        // straight on the workspace's data.
        awaitTask(
            SettingsStore(f.database).saveSetting(QStringLiteral("last_photo_sync_error"), QStringLiteral("timeout")));
        f.workspace->update([](WorkspaceData& data) {
            data.unsyncedAuditCount = 12;
            data.pendingPhotoCount = 2;
            data.pendingDraftCount = 1;
        });
        f.open();
        shoot(f, QStringLiteral("sync-queue-mixed-") + language);
        f.list()->scrollToBottom();
        shoot(f, QStringLiteral("sync-queue-mixed-end-") + language);
        f.list()->scrollToTop();
        // This failed sale is not a closing, so pressAction returns its open menu.
        QMenu* menu = f.pressAction(QStringLiteral("5f0c2a1e-9b7d-4c55-8d1a-2f6b3c9e7a10"));
        shoot(f, QStringLiteral("sync-queue-menu-") + language);
        QueueFixture::choose(menu, QStringLiteral("syncQueueCause"));
        // The cause dialog opens asynchronously; the void lambda keeps the check's early return
        // inside it.
        [&] { EVENTUALLY_VERIFY(f.dialog(QStringLiteral("syncCauseDialog"))); }();
        shoot(f, QStringLiteral("sync-queue-cause-") + language);
    }
};

TESSALY_TEST(SyncQueueScreenshotsTest)

#include "sync_queue_screenshots_test.moc"
