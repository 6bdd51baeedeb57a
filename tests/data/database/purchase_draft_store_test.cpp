/*
 * Checks the local purchase-order draft store and its pending-receipt records against a database
 * set up by MasterDataFixture. Each test builds a DraftFixture, drives the store through
 * awaitTask, and then reads the tables with SQL, so the checks cover stored columns and not only
 * return values. The fixture clock supplies created_at, and advancing it between saves gives
 * drafts distinct times to order by. Draft tests follow the statuses PENDING, SENT and ARCHIVED,
 * and receipt tests follow the request id stored with each pending receipt.
 */
#include "data/database/purchase_draft_store.h"

#include "database_test_support.h"
#include "master_data_fixture.h"
#include "support/test_registry.h"

#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Adds a PurchaseDraftStore on the fixture's database, plus two single-column lookups of one draft
// row by id, used to check effects that the store's own methods do not report.
struct DraftFixture : MasterDataFixture {
    PurchaseDraftStore store{database};

    QString status(const QString& draftId)
    {
        return firstRow(QStringLiteral("SELECT status FROM local_purchase_order_drafts WHERE id = ?"), {draftId})
            .text(QStringLiteral("status"));
    }

    QString payload(const QString& draftId)
    {
        return firstRow(QStringLiteral("SELECT payload FROM local_purchase_order_drafts WHERE id = ?"), {draftId})
            .text(QStringLiteral("payload"));
    }
};

// Builds the draft body whose stored payload the tests compare as exact text, so the key order and
// the 2.0 quantity written here appear verbatim in the expected JSON; only the note varies between
// calls.
Json order(const char* note)
{
    return Json{{"id", "PO-1"}, {"supplierId", "SUP-1"}, {"note", note}, {"items", Json::array({Json{{"qty", 2.0}}})}};
}

}  // namespace

class PurchaseDraftStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savingADraftKeepsTheFirstVersion()
    {
        DraftFixture f;
        awaitTask(f.store.saveLocalPurchaseOrderDraft(QStringLiteral("USR-001"), QStringLiteral("PO-1"), order("a")));
        // The whole row is compared, so created_at must equal the fixture clock at the moment of
        // saving and actor_id must be the saving user.
        const Row first = f.firstRow(QStringLiteral("SELECT * FROM local_purchase_order_drafts"));
        QCOMPARE(first, row({{"id", "PO-1"},
                             {"payload", R"({"id":"PO-1","supplierId":"SUP-1","note":"a","items":[{"qty":2.0}]})"},
                             {"status", "PENDING"},
                             {"created_at", toIsoUtc(f.clock.now())},
                             {"actor_id", "USR-001"}}));

        // Advancing the clock and saving again under another user and note would change
        // created_at, actor_id and payload if the second save overwrote the first; the table still
        // holding exactly the first row shows that the first version is kept and no duplicate is
        // added.
        f.clock.advance(1s);
        awaitTask(f.store.saveLocalPurchaseOrderDraft(QStringLiteral("USR-002"), QStringLiteral("PO-1"), order("b")));
        QCOMPARE(f.rows(QStringLiteral("SELECT * FROM local_purchase_order_drafts")), QList<Row>{first});
    }

    void draftsAreListedNewestFirstWithEveryStatus()
    {
        DraftFixture f;
        // Each draft is saved one second after the previous one, so PO-3 ends up with the latest
        // created_at.
        for (const char* id : {"PO-1", "PO-2", "PO-3"}) {
            awaitTask(
                f.store.saveLocalPurchaseOrderDraft(QStringLiteral("USR-001"), QString::fromLatin1(id), order("x")));
            f.clock.advance(1s);
        }
        awaitTask(f.store.markLocalPurchaseOrderDraftSent(QStringLiteral("PO-1")));
        awaitTask(f.store.archiveLocalPurchaseOrderDraft(QStringLiteral("PO-2"), QStringLiteral("USR-001"),
                                                         QStringLiteral("BRANCH-001")));

        QStringList listed;
        for (const Row& draft : awaitTask(f.store.localPurchaseOrderDrafts()))
            listed.append(draft.text(QStringLiteral("id")) + QLatin1Char(':') + draft.text(QStringLiteral("status")));
        // The order follows creation time, newest first, and SENT and ARCHIVED drafts are listed
        // alongside PENDING ones.
        QCOMPARE(listed, (QStringList{"PO-3:PENDING", "PO-2:ARCHIVED", "PO-1:SENT"}));
    }

    void onlyAPendingDraftCanBeCorrectedOrArchived()
    {
        DraftFixture f;
        for (const char* id : {"PO-1", "PO-2"})
            awaitTask(
                f.store.saveLocalPurchaseOrderDraft(QStringLiteral("USR-001"), QString::fromLatin1(id), order("a")));

        // While PO-1 is PENDING, the update replaces the whole payload with the given object
        // instead of merging it into the old one.
        awaitTask(f.store.updateLocalPurchaseOrderDraft(QStringLiteral("PO-1"), Json{{"note", "koreksi"}}));
        QCOMPARE(f.payload(QStringLiteral("PO-1")), QStringLiteral(R"({"note":"koreksi"})"));

        // Once PO-1 is SENT, the later update is ignored and archiving returns false, as the
        // payload and status checks below confirm.
        awaitTask(f.store.markLocalPurchaseOrderDraftSent(QStringLiteral("PO-1")));
        awaitTask(f.store.updateLocalPurchaseOrderDraft(QStringLiteral("PO-1"), Json{{"note", "lagi"}}));
        QVERIFY(!awaitTask(f.store.archiveLocalPurchaseOrderDraft(QStringLiteral("PO-1"), QStringLiteral("USR-001"),
                                                                  QStringLiteral("BRANCH-001"))));
        QCOMPARE(f.payload(QStringLiteral("PO-1")), QStringLiteral(R"({"note":"koreksi"})"));
        QCOMPARE(f.status(QStringLiteral("PO-1")), QStringLiteral("SENT"));

        // The server may turn out to hold an archived draft after all.
        QVERIFY(awaitTask(f.store.archiveLocalPurchaseOrderDraft(QStringLiteral("PO-2"), QStringLiteral("USR-001"),
                                                                 QStringLiteral("BRANCH-001"))));
        // An ARCHIVED draft also ignores updates but can still be marked SENT, so marking a draft
        // sent does not require it to be PENDING.
        awaitTask(f.store.updateLocalPurchaseOrderDraft(QStringLiteral("PO-2"), Json{{"note", "lagi"}}));
        QCOMPARE(f.status(QStringLiteral("PO-2")), QStringLiteral("ARCHIVED"));
        awaitTask(f.store.markLocalPurchaseOrderDraftSent(QStringLiteral("PO-2")));
        QCOMPARE(f.status(QStringLiteral("PO-2")), QStringLiteral("SENT"));

        // Unknown drafts are no error.
        awaitTask(f.store.updateLocalPurchaseOrderDraft(QStringLiteral("PO-9"), Json::object()));
        // For an id with no row, update and mark-sent finish without failing, archive returns
        // false, and no row is created, so the table still holds only PO-1 and PO-2.
        QVERIFY(!awaitTask(f.store.archiveLocalPurchaseOrderDraft(QStringLiteral("PO-9"), QStringLiteral("USR-001"),
                                                                  QStringLiteral("BRANCH-001"))));
        awaitTask(f.store.markLocalPurchaseOrderDraftSent(QStringLiteral("PO-9")));
        QCOMPARE(f.count(QStringLiteral("local_purchase_order_drafts")), 2);
    }

    void archivingWritesItsAuditEntryOnlyWithTheArchive()
    {
        DraftFixture f;
        awaitTask(f.store.saveLocalPurchaseOrderDraft(QStringLiteral("USR-001"), QStringLiteral("PO-1"), order("a")));
        // The audit entry takes its actor and branch from the archive call, not from the user who
        // saved the draft (USR-001).
        QVERIFY(awaitTask(f.store.archiveLocalPurchaseOrderDraft(QStringLiteral("PO-1"), QStringLiteral("USR-007"),
                                                                 QStringLiteral("BRANCH-002"))));
        const QString audit = QStringLiteral(
            "SELECT actor_id, branch_id, action, entity_type, entity_id, description, "
            "reason FROM audit_log WHERE action = 'PURCHASE_ORDER_DRAFT_ARCHIVED'");
        QCOMPARE(f.rows(audit), QList<Row>{row({{"actor_id", "USR-007"},
                                                {"branch_id", "BRANCH-002"},
                                                {"action", "PURCHASE_ORDER_DRAFT_ARCHIVED"},
                                                {"entity_type", "PURCHASE_ORDER"},
                                                {"entity_id", "PO-1"},
                                                {"description", "Draf PO lokal diarsipkan tanpa dikirim"},
                                                {"reason", "Pesanan tidak jadi diajukan"}})});

        // A draft archived already gets no second entry.
        QVERIFY(!awaitTask(f.store.archiveLocalPurchaseOrderDraft(QStringLiteral("PO-1"), QStringLiteral("USR-007"),
                                                                  QStringLiteral("BRANCH-002"))));
        QCOMPARE(f.rows(audit).size(), 1);
    }

    void aPendingReceiptStaysUntilClearedWithItsRequestId()
    {
        DraftFixture f;
        // Before anything is saved, the lookup yields an empty optional.
        QVERIFY(!awaitTask(f.store.pendingPurchaseReceipt(QStringLiteral("PO-1"))));
        awaitTask(f.store.savePendingPurchaseReceipt(QStringLiteral("PO-1"), QStringLiteral("REQ-1"),
                                                     Json{{"requestId", "REQ-1"}, {"paid", 1000}}));
        // The request id is stored in its own column beside the payload, and created_at comes from
        // the fixture clock.
        const Row stored = row({{"order_id", "PO-1"},
                                {"request_id", "REQ-1"},
                                {"payload", R"({"requestId":"REQ-1","paid":1000})"},
                                {"created_at", toIsoUtc(f.clock.now())}});
        QCOMPARE(awaitTask(f.store.pendingPurchaseReceipt(QStringLiteral("PO-1"))), std::optional<Row>(stored));

        // A second receipt of the order, or another order with the same request id, is refused.
        QVERIFY(failureOf(
                    f.store.savePendingPurchaseReceipt(QStringLiteral("PO-1"), QStringLiteral("REQ-2"), Json::object()))
                    .contains(QStringLiteral("UNIQUE constraint failed")));
        QVERIFY(failureOf(
                    f.store.savePendingPurchaseReceipt(QStringLiteral("PO-2"), QStringLiteral("REQ-1"), Json::object()))
                    .contains(QStringLiteral("UNIQUE constraint failed")));

        // A late answer to an older request cannot remove it.
        awaitTask(f.store.clearPendingPurchaseReceipt(QStringLiteral("PO-1"), QStringLiteral("REQ-0")));
        QCOMPARE(awaitTask(f.store.pendingPurchaseReceipt(QStringLiteral("PO-1"))), std::optional<Row>(stored));

        // Clearing with the matching request id deletes the row, so the lookup is empty and the
        // table holds no receipts.
        awaitTask(f.store.clearPendingPurchaseReceipt(QStringLiteral("PO-1"), QStringLiteral("REQ-1")));
        QVERIFY(!awaitTask(f.store.pendingPurchaseReceipt(QStringLiteral("PO-1"))));
        QCOMPARE(f.count(QStringLiteral("pending_purchase_receipts")), 0);
    }
};

TESSALY_TEST(PurchaseDraftStoreTest)
#include "purchase_draft_store_test.moc"
