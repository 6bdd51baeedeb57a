/*
 * Drives the sync queue dialog through a QueueFixture that seeds the local database, the shared
 * workspace data and a scripted fake server, then opens the view and inspects its widgets, model
 * roles, context menus and the effects of choosing an item. Seeding comes before open(), except in
 * one test that marks a row synced while the view is already open, to show that archiving checks
 * the row again. Menus are compared by action object names, so relabelling an item does not break
 * those checks, while the Indonesian strings pin the wording the user sees. The helpers read a
 * row's subtitle from the model, an item's text from a menu, and a row's last_error straight from
 * the table.
 */
#include "sync_queue_fixture.h"

#include "core/app_locale.h"
#include "data/database/settings_store.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"

#include <QDialog>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The text after this prefix varies from row to row, so callers match it with startsWith rather
// than comparing the whole subtitle.
const QString kWaitingSubtitle = QStringLiteral("Menunggu koneksi · dibuat ");
// These are the leading items, in menu order, of every context menu compared in this file; failed
// rows append syncQueueArchive, and the failed audit entry appends a lock item in its disabled
// form.
const QStringList kRetryAndCause{QStringLiteral("syncQueueRetry"), QStringLiteral("syncQueueCause")};

// Reads the subtitle through SubtitleRole, so the check covers what the model exposes rather than
// how the delegate paints it.
QString subtitleOf(QueueFixture& f, const QString& transactionId)
{
    return f.model()->index(f.rowOf(transactionId)).data(SyncQueueModel::SubtitleRole).toString();
}

// Searches by object name and returns the visible label; an empty string means there is no such
// item, which a comparison against a real label then reports as a mismatch.
QString itemText(QMenu* menu, const QString& item)
{
    for (QAction* action : menu->actions()) {
        if (action->objectName() == item)
            return action->text();
    }
    return {};
}

// Reads the column straight from sync_queue. A NULL last_error becomes an empty QString through
// value_or, which is what the retry test expects once an outbox row has been retried. first()
// assumes the row exists.
QString lastError(QueueFixture& f, const QString& transactionId)
{
    return f.query(QStringLiteral("SELECT last_error FROM sync_queue WHERE transaction_id = ?"), {transactionId})
        .first()
        .optionalText(QStringLiteral("last_error"))
        .value_or(QString());
}

}  // namespace

class SyncQueueViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before any test, so every widget built later picks up the theme.
    void initTestCase() { theme::applyTheme(); }

    void anEmptyQueueSaysSoAndNothingElse()
    {
        QueueFixture f;
        QDialog* view = f.open();
        QCOMPARE(view->findChild<QLabel*>(QStringLiteral("syncQueueEmpty"))->text(),
                 QStringLiteral("Tidak ada data yang menunggu dikirim."));
        // With no rows the view builds no list view at all, but it still offers the close and
        // resend buttons.
        QVERIFY(!view->findChild<QListView*>());
        QVERIFY(view->findChild<QPushButton*>(QStringLiteral("syncQueueClose")));
        QCOMPARE(view->findChild<QPushButton*>(QStringLiteral("syncQueueResend"))->text(),
                 QStringLiteral("Kirim Ulang"));
    }

    // Seeds 25 rows and expects only 20 of them to be listed. The stored pending count of 3 must
    // also be replaced by the true total of 25 when the view opens.
    void theTwentyOldestRowsAreListedAndTheCountIsCorrected()
    {
        QueueFixture f;
        // The third argument runs from 99 for TX-01 down to 75 for TX-25. TX-01 must come first,
        // and TX-21 to TX-25, which get the smallest values, are cut from the list.
        for (int row = 1; row <= 25; ++row)
            f.addOutboxRow(QStringLiteral("TX-%1").arg(row, 2, 10, QLatin1Char('0')),
                           QStringLiteral("/api/v1/sync/sales"), 100 - row);
        // The stale count lets the final comparison show that the view recounts the rows instead
        // of keeping the stored value.
        f.workspace->update([](WorkspaceData& data) { data.pendingOutboxCount = 3; });
        f.open();
        QStringList expected;
        for (int row = 1; row <= 20; ++row)
            expected << QStringLiteral("Transaksi penjualan · TX-%1").arg(row, 2, 10, QLatin1Char('0'));
        QCOMPARE(f.titles(), expected);
        QCOMPARE(f.workspace->data().pendingOutboxCount, 25);
    }

    void aWaitingRowOffersRetryAndCauseButNoArchive()
    {
        QueueFixture f;
        // A row added with defaults has no attempts or error, so it shows the waiting subtitle and
        // no archive item.
        f.addOutboxRow(QStringLiteral("TX-1"));
        f.open();
        QVERIFY(subtitleOf(f, QStringLiteral("TX-1")).startsWith(kWaitingSubtitle));
        QMenu* menu = f.pressAction(QStringLiteral("TX-1"));
        QCOMPARE(QueueFixture::items(menu), kRetryAndCause);
        QCOMPARE(itemText(menu, QStringLiteral("syncQueueRetry")), QStringLiteral("Coba Lagi"));
    }

    void aFailedRowTellsItsAttemptsAndCanBeArchived()
    {
        QueueFixture f;
        // The 2 passed here reappears as the attempt number in the subtitle. The raw error is
        // replaced by a user-facing message, and only a failed row gains the archive item.
        f.addOutboxRow(QStringLiteral("TX-1"), QStringLiteral("/api/v1/sync/sales"), 0, 2,
                       QStringLiteral("Bad state: koneksi socket terputus"));
        f.open();
        QCOMPARE(subtitleOf(f, QStringLiteral("TX-1")),
                 QStringLiteral("Percobaan 2: Koneksi ke server terputus. Periksa internet lalu coba kembali."));
        QCOMPARE(QueueFixture::items(f.pressAction(QStringLiteral("TX-1"))),
                 kRetryAndCause + QStringList{QStringLiteral("syncQueueArchive")});
    }

    // Each data row names an entry by the key pressAction looks for: a title fragment for the
    // photo, draft and audit entries, or the id of the voided sale. It also gives the exact menu
    // that entry must show, and none of these menus contains syncQueueArchive.
    void entriesTheServerMustReceiveNeverOfferArchive_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("failed photos") << "1 foto master" << kRetryAndCause;
        QTest::newRow("void") << "S-1" << kRetryAndCause;
        QTest::newRow("purchase-order drafts") << "2 draf PO" << kRetryAndCause;
        QTest::newRow("failed audit") << "3 catatan Audit"
                                      << kRetryAndCause + QStringList{QStringLiteral("syncQueueAuditLock (disabled)")};
    }

    // All four kinds of entry are seeded into one fixture, so each data row picks its own entry
    // out of the same list. The photo error is saved as a setting and the audit error as workspace
    // data, which puts those entries in the failed state the row names describe.
    void entriesTheServerMustReceiveNeverOfferArchive()
    {
        QFETCH(QString, entry);
        QFETCH(QStringList, items);
        QueueFixture f;
        awaitTask(
            SettingsStore(f.database).saveSetting(QStringLiteral("last_photo_sync_error"), QStringLiteral("HTTP 500")));
        f.addVoidedSale(QStringLiteral("S-1"));
        f.workspace->update([](WorkspaceData& data) {
            data.pendingPhotoCount = 1;
            data.pendingDraftCount = 2;
            data.unsyncedAuditCount = 3;
            data.lastAuditSyncError = QStringLiteral("HTTP 500");
        });
        f.open();
        QCOMPARE(QueueFixture::items(f.pressAction(entry)), items);
    }

    void completingAVoidOpensTheVoidDialog()
    {
        QueueFixture f;
        f.addVoidedSale(QStringLiteral("S-1"));
        // The status endpoint reports S-1 as COMPLETED. The retry item is then relabelled to
        // finish the void, and choosing it asks for a TRANSACTION_CORRECTION authorization instead
        // of resending anything.
        f.server.script("GET", QStringLiteral("/api/v1/sync/sales/S-1/status"),
                        FakeAnswer::json(200, R"({"status":"COMPLETED"})"));
        f.open();
        QCOMPARE(f.titles(), QStringList{QStringLiteral("Pembatalan perlu verifikasi · S-1")});
        QMenu* menu = f.pressAction(QStringLiteral("S-1"));
        QCOMPARE(itemText(menu, QStringLiteral("syncQueueRetry")), QStringLiteral("Selesaikan batal"));
        QueueFixture::choose(menu, QStringLiteral("syncQueueRetry"));
        QVERIFY(!f.view());
        // The authorization request arrives asynchronously after the view closes, hence the
        // eventual comparison.
        EVENTUALLY_COMPARE(f.actions.authorizations,
                           QStringList{QStringLiteral("TRANSACTION_CORRECTION: Batalkan transaksi S-1")});
    }

    // The finance tab expected after opening the page depends on the role. For the warehouse role
    // the page refuses, and the tab stays at 0.
    void aClosingIsVerifiedOnTheFinancePage_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("financeTab");
        QTest::newRow("owner gets the control tab") << "Pemilik" << 9;
        QTest::newRow("warehouse is refused by the page") << "Gudang" << 0;
    }

    void aClosingIsVerifiedOnTheFinancePage()
    {
        QFETCH(QString, role);
        QFETCH(int, financeTab);
        // true keeps the signed-in session that the no-session tests turn off by passing false.
        QueueFixture f(true, role);
        f.addClosing(QStringLiteral("CL-1"));
        f.open();
        QCOMPARE(f.titles(), QStringList{QStringLiteral("Tutup buku · CL-1")});
        // VerifiesClosingRole marks the row as one that opens a page rather than a menu.
        QVERIFY(f.model()->index(0).data(SyncQueueModel::VerifiesClosingRole).toBool());
        // No menu appears: pressAction returns null, the view closes, the finance tab is set and
        // page 13 is recorded as the only page opened.
        QVERIFY(!f.pressAction(QStringLiteral("CL-1")));
        EVENTUALLY_VERIFY(!f.view());
        QCOMPARE(f.workspace->data().financeTab, financeTab);
        QCOMPARE(f.actions.openedPages, QList<int>{13});
    }

    void aFailedClosingShowsItsErrorInsteadOfAnAttempt()
    {
        QueueFixture f;
        // The stored error carries a "Bad state: " prefix. The expected subtitle is the rest of
        // that text, with no attempt count.
        f.addClosing(QStringLiteral("CL-1"), QStringLiteral("Bad state: Periode sudah ditutup di server"));
        f.open();
        QCOMPARE(subtitleOf(f, QStringLiteral("CL-1")), QStringLiteral("Periode sudah ditutup di server"));
    }

    void resendingWhileASyncRunsClosesTheViewAndStartsNothing()
    {
        QueueFixture f;
        f.addOutboxRow(QStringLiteral("TX-1"), QStringLiteral("/api/v1/sync/sales"), 0, 1, QStringLiteral("timeout"));
        // A sync that is already running makes resend a no-op apart from closing the view.
        f.workspace->update([](WorkspaceData& data) { data.busy = true; });
        QDialog* view = f.open();
        f.pressButton(view, QStringLiteral("syncQueueResend"));
        EVENTUALLY_VERIFY(!f.view());
        // Lets any work queued by the button run, so the empty request list below cannot be an
        // artefact of checking too early.
        QCoreApplication::processEvents();
        QVERIFY(f.server.requests().isEmpty());
        // The row's error and the busy flag are both untouched, which shows that no sync was
        // started or finished.
        QCOMPARE(lastError(f, QStringLiteral("TX-1")), QStringLiteral("timeout"));
        QVERIFY(f.workspace->data().busy);
    }

    void withoutASessionTheButtonOffersTheSignIn()
    {
        QueueFixture f(false);
        f.addOutboxRow(QStringLiteral("TX-1"));
        QDialog* view = f.open();
        // Without a session the resend button turns into the sign-in action. Pressing it closes
        // the view, raises exactly one prompt and sends nothing to the server.
        QCOMPARE(view->findChild<QPushButton*>(QStringLiteral("syncQueueResend"))->text(),
                 QStringLiteral("Masuk kembali"));
        f.pressButton(view, QStringLiteral("syncQueueResend"));
        EVENTUALLY_VERIFY(!f.view());
        EVENTUALLY_COMPARE(f.actions.signInPrompts, 1);
        QVERIFY(f.server.requests().isEmpty());
    }

    void retryingClosesTheViewAndSyncs_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("outbox row") << "TX-1";
        QTest::newRow("photos") << "1 foto master";
        QTest::newRow("audit") << "3 catatan Audit";
    }

    void retryingClosesTheViewAndSyncs()
    {
        QFETCH(QString, entry);
        // Without a session the manual sync asks for the sign-in, which shows that it ran.
        QueueFixture f(false);
        // The outbox row always carries a timeout error, so the final check can tell which entry
        // was retried.
        f.addOutboxRow(QStringLiteral("TX-1"), QStringLiteral("/api/v1/sync/sales"), 0, 1, QStringLiteral("timeout"));
        f.workspace->update([](WorkspaceData& data) {
            data.pendingPhotoCount = 1;
            data.unsyncedAuditCount = 3;
        });
        f.open();
        QueueFixture::choose(f.pressAction(entry), QStringLiteral("syncQueueRetry"));
        EVENTUALLY_VERIFY(!f.view());
        EVENTUALLY_COMPARE(f.actions.signInPrompts, 1);
        // Retrying the outbox row itself clears its last_error before the sync starts. Retrying
        // the photo or audit entry leaves the outbox row's error as it was.
        QCOMPARE(lastError(f, QStringLiteral("TX-1")),
                 entry == QLatin1String("TX-1") ? QString() : QStringLiteral("timeout"));
    }

    void purchaseOrderDraftsOpenTheirList()
    {
        QueueFixture f;
        f.workspace->update([](WorkspaceData& data) { data.pendingDraftCount = 2; });
        f.open();
        // Drafts are not sent from this view. Their retry item opens the local drafts dialog,
        // closes the queue view and posts no notice.
        QueueFixture::choose(f.pressAction(QStringLiteral("2 draf PO")), QStringLiteral("syncQueueRetry"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("localDraftsDialog")));
        QVERIFY(!f.view());
        QVERIFY(f.actions.notices.isEmpty());
    }

    void archivingKeepsTheRowForTheAudit()
    {
        QueueFixture f;
        const QString endpoint = QStringLiteral("/api/v1/financial/expenses");
        // Four attempts and an HTTP 422 error make this a failed row, so the archive item is
        // offered.
        f.addOutboxRow(QStringLiteral("EXP-1"), endpoint, 0, 4, QStringLiteral("HTTP 422"));
        f.open();
        QueueFixture::choose(f.pressAction(QStringLiteral("EXP-1")), QStringLiteral("syncQueueArchive"));
        QDialog* question = nullptr;
        // The doubled parentheses make the assignment the condition and keep the dialog that was
        // found for the press that follows.
        EVENTUALLY_VERIFY((question = f.dialog(QStringLiteral("syncArchiveConfirmation"))));
        f.pressButton(question, QStringLiteral("syncArchiveConfirmationConfirm"));
        EVENTUALLY_COMPARE(f.actions.notices,
                           QStringList{QStringLiteral("Antrean diarsipkan dan tetap tersimpan untuk audit")});
        QVERIFY(!f.view());
        // Archiving changes the status to archived rather than deleting the row, so the row is
        // still there to query.
        QCOMPARE(f.query(QStringLiteral("SELECT status FROM sync_queue")).first().text(QStringLiteral("status")),
                 QStringLiteral("archived"));
        // Exactly one SYNC_QUEUE_ARCHIVE entry must exist, recording the actor, the branch, a
        // description that ends with the endpoint, and the row's id as a SYNC_QUEUE entity.
        const QList<Row> audit = f.query(QStringLiteral(
            "SELECT actor_id, branch_id, description, entity_id, entity_type FROM audit_log WHERE action = "
            "'SYNC_QUEUE_ARCHIVE'"));
        QCOMPARE(audit.size(), 1);
        QCOMPARE(audit.first().text(QStringLiteral("actor_id")), QStringLiteral("USR-001"));
        QCOMPARE(audit.first().text(QStringLiteral("branch_id")), QStringLiteral("BRANCH-001"));
        QCOMPARE(audit.first().text(QStringLiteral("description")),
                 QStringLiteral("Mengarsipkan antrean gagal ") + endpoint);
        QCOMPARE(audit.first().text(QStringLiteral("entity_id")), QStringLiteral("EXP-1"));
        QCOMPARE(audit.first().text(QStringLiteral("entity_type")), QStringLiteral("SYNC_QUEUE"));
    }

    void archivingCanBeCalledOff()
    {
        QueueFixture f;
        f.addOutboxRow(QStringLiteral("TX-1"), QStringLiteral("/api/v1/sync/sales"), 0, 1, QStringLiteral("HTTP 400"));
        f.open();
        QueueFixture::choose(f.pressAction(QStringLiteral("TX-1")), QStringLiteral("syncQueueArchive"));
        QDialog* question = nullptr;
        EVENTUALLY_VERIFY((question = f.dialog(QStringLiteral("syncArchiveConfirmation"))));
        // Cancelling leaves the queue view open, the row pending and no notice posted.
        f.pressButton(question, QStringLiteral("syncArchiveConfirmationCancel"));
        EVENTUALLY_VERIFY(!f.dialog(QStringLiteral("syncArchiveConfirmation")));
        QVERIFY(f.view());
        QCOMPARE(f.query(QStringLiteral("SELECT status FROM sync_queue")).first().text(QStringLiteral("status")),
                 QStringLiteral("pending"));
        QVERIFY(f.actions.notices.isEmpty());
    }

    void aRowThatLeftTheQueueIsNotReportedArchived()
    {
        QueueFixture f;
        f.addOutboxRow(QStringLiteral("TX-1"), QStringLiteral("/api/v1/sync/sales"), 0, 1, QStringLiteral("HTTP 400"));
        f.open();
        // The next sync delivers it while the view is open.
        f.sql(QStringLiteral("UPDATE sync_queue SET status = 'synced'"));
        QueueFixture::choose(f.pressAction(QStringLiteral("TX-1")), QStringLiteral("syncQueueArchive"));
        QDialog* question = nullptr;
        EVENTUALLY_VERIFY((question = f.dialog(QStringLiteral("syncArchiveConfirmation"))));
        f.pressButton(question, QStringLiteral("syncArchiveConfirmationConfirm"));
        // When confirmed, the archive step sees the row is no longer waiting. It reports this,
        // keeps the status synced and writes no audit entry.
        EVENTUALLY_COMPARE(
            f.actions.notices,
            QStringList{QStringLiteral("Data antrean tidak diarsipkan karena sudah tidak menunggu sinkronisasi")});
        QCOMPARE(f.query(QStringLiteral("SELECT status FROM sync_queue")).first().text(QStringLiteral("status")),
                 QStringLiteral("synced"));
        QVERIFY(f.query(QStringLiteral("SELECT id FROM audit_log WHERE action = 'SYNC_QUEUE_ARCHIVE'")).isEmpty());
    }

    void theCauseEndsWithTheStoredError()
    {
        QueueFixture f;
        const QString error = QStringLiteral("Bad state: HTTP 422 total akhir transaksi tidak valid");
        // The stored error starts with "Bad state:" and mentions HTTP 422. This test expects the
        // advice about recalculating the transaction, and a technical note that repeats the whole
        // error, prefix included.
        f.addOutboxRow(QStringLiteral("TX-1"), QStringLiteral("/api/v1/sync/sales"), 0, 1, error);
        f.open();
        QueueFixture::choose(f.pressAction(QStringLiteral("TX-1")), QStringLiteral("syncQueueCause"));
        QDialog* cause = nullptr;
        EVENTUALLY_VERIFY((cause = f.dialog(QStringLiteral("syncCauseDialog"))));
        QCOMPARE(cause->findChild<QLabel*>(QStringLiteral("syncCauseId"))->text(), QStringLiteral("TX-1"));
        QCOMPARE(cause->findChild<QLabel*>(QStringLiteral("syncCauseAdvice"))->text(),
                 QStringLiteral("Perhitungan transaksi lama perlu diperbarui. Aplikasi akan menghitung ulang dari "
                                "rincian barang saat Coba Lagi."));
        QCOMPARE(cause->findChild<QLabel*>(QStringLiteral("syncCauseNote"))->text(),
                 QStringLiteral("Catatan teknis: ") + error);
        // The cause dialog opens on top of the queue view without closing it, and closing the
        // cause dialog leaves the queue view open.
        QVERIFY(f.view());
        f.pressButton(cause, QStringLiteral("syncCauseClose"));
        EVENTUALLY_VERIFY(!f.dialog(QStringLiteral("syncCauseDialog")));
        QVERIFY(f.view());
    }
};

// The macro comes from test_registry.h. The moc include that follows is needed because the
// Q_OBJECT class is declared in this .cpp file.
TESSALY_TEST(SyncQueueViewTest)

#include "sync_queue_view_test.moc"
