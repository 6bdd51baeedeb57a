/*
 * Exercises the local purchase-order drafts list and the purchase-order document, print and share
 * actions against a fake server, printing platform and file selector. DraftsFixture seeds one
 * supplier and one product. It stores each draft through PurchaseDraftStore and then forces its
 * status with SQL, so a test can mix pending, sent and archived drafts before open() shows the
 * list. Row helpers find visible rows by their draftId property and find buttons by object name.
 * Server answers are scripted before the press that triggers them. Results are read from shell
 * notices, stored statuses and payloads, audit rows and print jobs.
 */
#include "pages/purchasing_stock/local_purchase_order_drafts.h"
#include "pages/purchasing_stock/purchase_order_documents.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "data/database/purchase_draft_store.h"
#include "purchasing_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <nlohmann/json.hpp>

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Collection path of the purchase-order API: a draft send POSTs here, and sharing a server order
// GETs both this path and its "/<id>/items" sub-path.
const QString kDraftOrdersPath = QStringLiteral("/api/v1/purchasing/purchase-orders");

// Builds a complete draft for supplier SUP-1 and branch BRANCH-001 with one line of 2 × P1 at 1250
// and every cost field zero. The limit is Json so tests can pass a number, 0 (refused on send) or
// nullptr, which becomes JSON null and reads as no approval limit.
Json draftPayloadOf(const char* id, Json limit)
{
    return Json{{"id", id},
                {"supplierId", "SUP-1"},
                {"branchId", "BRANCH-001"},
                {"discount", 0},
                {"tax", 0},
                {"shippingCost", 0},
                {"otherCost", 0},
                {"approvalLimit", std::move(limit)},
                {"items", Json::array({Json{{"productId", "P1"}, {"quantity", 2.0}, {"unitCost", 1250}}})}};
}

// A stored-draft row holding only the id, status and created_at columns, as handed to
// localDraftDocument.
Row draftRow(const QString& id, const QString& status, const QString& createdAt)
{
    return Row(
        {{QStringLiteral("id"), id}, {QStringLiteral("status"), status}, {QStringLiteral("created_at"), createdAt}});
}

// Admin fixture with supplier SUP-1 and product P1 seeded; onServer goes to the base fixture and
// also sets whether the workspace sees the server as reachable.
struct DraftsFixture : PurchasingFixture {
    explicit DraftsFixture(bool onServer = true) : PurchasingFixture(QStringLiteral("admin"), onServer)
    {
        addSupplier(QStringLiteral("SUP-1"), QStringLiteral("CV Sumber Rejeki"));
        addProduct(QStringLiteral("P1"), QStringLiteral("Kopi Bubuk"), QStringLiteral("8991"), 1250, 20);
        reload();
        setReachable(onServer);
    }

    SellingContext context() { return SellingContext{workspace.get(), shell.get(), &window}; }

    void setReachable(bool reachable)
    {
        // An open list reacts to this flag: while it is false a pending row shows the offline icon
        // instead of the send button.
        workspace->update([reachable](WorkspaceData& data) { data.serverReachable = reachable; });
    }

    void addDraft(const char* id, Json payload, const char* status = "PENDING")
    {
        // The store task is awaited before the UPDATE so the row exists; the status given here is
        // the one the list then shows.
        awaitTask(PurchaseDraftStore(database).saveLocalPurchaseOrderDraft(QStringLiteral("USR-001"),
                                                                           QString::fromLatin1(id), payload));
        sql(QStringLiteral("UPDATE local_purchase_order_drafts SET status = ? WHERE id = ?"),
            {QString::fromLatin1(status), QString::fromLatin1(id)});
        // One fake second per draft keeps consecutive drafts from sharing an instant, while rows
        // still show the same minute, 05:13.
        clock.advance(1s);
    }

    void open()
    {
        runAction(QStringLiteral("show the drafts"), showLocalPurchaseOrderDrafts(context()));
        // The list fills after the action starts, so this waits for the dialog and for at least
        // one visible row.
        EVENTUALLY_VERIFY(list() != nullptr && !rowsShown().isEmpty());
    }

    QDialog* list() const { return dialog(QStringLiteral("localDraftsDialog")); }
    QList<QWidget*> rowsShown() const
    {
        QList<QWidget*> shown;
        // Hidden rows are skipped, so a row counts only while it can be seen.
        for (QWidget* row : list()->findChildren<QWidget*>(QStringLiteral("localDraftRow"))) {
            if (row->isVisible())
                shown.append(row);
        }
        return shown;
    }
    // Returns null when no visible row carries that draftId, which lets tests wait for a row or
    // button to appear or go away.
    QWidget* row(const QString& id) const
    {
        for (QWidget* shown : rowsShown()) {
            if (shown->property("draftId").toString() == id)
                return shown;
        }
        return nullptr;
    }
    // The row's title, subtitle and the object names of its buttons and icons, "|"-joined.
    QString describe(const QString& id) const
    {
        QWidget* shown = row(id);
        if (!shown)
            return {};
        QStringList parts{shown->findChild<QLabel*>(QStringLiteral("localDraftTitle"))->text(),
                          shown->findChild<QLabel*>(QStringLiteral("localDraftSubtitle"))->text()};
        // Recursive search: any descendant whose name starts with "draft", such as draftSend or
        // draftSentIcon, is appended in findChildren order, which is the order the expected
        // strings use; unnamed layout widgets drop out.
        for (QWidget* child : shown->findChildren<QWidget*>()) {
            if (child->objectName().startsWith(QLatin1String("draft")))
                parts.append(child->objectName());
        }
        return parts.join(QLatin1Char('|'));
    }
    // Whether the row shows the button, enabled or not.
    bool shows(const QString& id, const QString& name, bool enabled) const
    {
        QPushButton* shown = button(id, name);
        // False both when the button is absent and when its enabled state differs, so shows(id,
        // name, false) also proves the button exists.
        return shown && shown->isEnabled() == enabled;
    }
    QPushButton* button(const QString& id, const QString& name) const
    {
        QWidget* shown = row(id);
        return shown ? shown->findChild<QPushButton*>(name) : nullptr;
    }
    void press(const QString& id, const QString& name)
    {
        // A click on a disabled button does nothing, so this waits for it to be enabled; the
        // button is looked up afresh for the click.
        EVENTUALLY_VERIFY(button(id, name) && button(id, name)->isEnabled());
        QTest::mouseClick(button(id, name), Qt::LeftButton);
    }
    void pressIn(const QString& dialogName, const QString& buttonName)
    {
        EVENTUALLY_VERIFY(dialog(dialogName) != nullptr);
        QTest::mouseClick(dialog(dialogName)->findChild<QPushButton*>(buttonName), Qt::LeftButton);
    }
    QString payloadOf(const QString& id)
    {
        // The payload text exactly as stored, so it can be compared byte for byte with a request
        // body or searched for a key.
        return rows(QStringLiteral("SELECT payload FROM local_purchase_order_drafts WHERE id = ?"), {id})
            .first()
            .text(QStringLiteral("payload"));
    }
};

}  // namespace

class PurchaseOrderDraftsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // PO-1 is sent with a limit, PO-2 is archived with only a supplier id and PO-3 is pending with
    // no limit. Each subtitle joins item count, limit, status text and save time with " · ". Only
    // the pending draft gets fix-limit, archive and send; sent and archived drafts keep print plus
    // a status icon. PO-2 shows "0 item" because it has no items array.
    void eachDraftShowsItsStateAndActions()
    {
        DraftsFixture f;
        f.addDraft("PO-1", draftPayloadOf("PO-1", 5000000), "SENT");
        f.addDraft("PO-2", Json{{"supplierId", "SUP-9"}}, "ARCHIVED");
        f.addDraft("PO-3", draftPayloadOf("PO-3", nullptr));
        f.open();
        QCOMPARE(f.list()->windowTitle().isEmpty(), false);
        QCOMPARE(f.describe(QStringLiteral("PO-3")),
                 QStringLiteral("PO-3 · SUP-1|1 item · Tanpa batas persetujuan · Tersimpan lokal, belum diterima "
                                "server · 2023-11-15 05:13|draftFixLimit|draftPrint|draftArchive|draftSend"));
        QCOMPARE(f.describe(QStringLiteral("PO-2")),
                 QStringLiteral("PO-2 · SUP-9|0 item · Tanpa batas persetujuan · Diarsipkan lokal, tidak dikirim · "
                                "2023-11-15 05:13|draftPrint|draftArchivedIcon"));
        QCOMPARE(f.describe(QStringLiteral("PO-1")),
                 QStringLiteral("PO-1 · SUP-1|1 item · Batas persetujuan Rp5000000 · Diterima server · "
                                "2023-11-15 05:13|draftPrint|draftSentIcon"));
    }

    // While the server is unreachable a pending row offers archive and the offline icon but no
    // send; send appears once reachability returns, without reopening the list.
    void aPendingDraftIsSentOnlyWhileTheServerIsReachable()
    {
        DraftsFixture f;
        f.setReachable(false);
        f.addDraft("PO-1", draftPayloadOf("PO-1", nullptr));
        f.open();
        QVERIFY(f.describe(QStringLiteral("PO-1")).endsWith(QLatin1String("draftArchive|draftOfflineIcon")));
        f.setReachable(true);
        EVENTUALLY_VERIFY(f.button(QStringLiteral("PO-1"), QStringLiteral("draftSend")));

        // After a 201 the draft is SENT, the shell reloads once and the send button leaves the
        // row.
        f.server.script("POST", kDraftOrdersPath, FakeAnswer::json(201, "{}"));
        f.press(QStringLiteral("PO-1"), QStringLiteral("draftSend"));
        EVENTUALLY_COMPARE(f.shell->notices, QStringList{QStringLiteral("Draf PO berhasil dikirim")});
        QCOMPARE(f.draftStatuses(), QStringList{QStringLiteral("PO-1:SENT")});
        QCOMPARE(f.shell->reloads, 1);
        EVENTUALLY_VERIFY(f.button(QStringLiteral("PO-1"), QStringLiteral("draftSend")) == nullptr);
        // The posted body, serialized with toJsonText, must equal the stored payload text, so the
        // draft is sent exactly as saved.
        QCOMPARE(toJsonText(f.server.requestsTo(kDraftOrdersPath).first().bodyJson()),
                 f.payloadOf(QStringLiteral("PO-1")));
    }

    // A stalled POST keeps the send in flight: exactly one request arrives, and both send and
    // archive are disabled until it ends.
    void aSendRunsOnceAndAFailureKeepsTheDraft()
    {
        DraftsFixture f;
        f.addDraft("PO-1", draftPayloadOf("PO-1", nullptr));
        f.server.script("POST", kDraftOrdersPath, FakeAnswer::stall());
        f.open();
        f.press(QStringLiteral("PO-1"), QStringLiteral("draftSend"));
        EVENTUALLY_COMPARE(f.server.requestsTo(kDraftOrdersPath).size(), 1);
        EVENTUALLY_VERIFY(f.shows(QStringLiteral("PO-1"), QStringLiteral("draftSend"), false));
        QVERIFY(f.shows(QStringLiteral("PO-1"), QStringLiteral("draftArchive"), false));
        // Sixteen fake seconds end the stalled request with the connection notice; the draft stays
        // PENDING and send is enabled again for a retry.
        f.clock.advance(16s);
        EVENTUALLY_COMPARE(
            f.shell->notices,
            QStringList{QStringLiteral("Koneksi ke server terputus. Periksa internet lalu coba kembali.")});
        QCOMPARE(f.draftStatuses(), QStringList{QStringLiteral("PO-1:PENDING")});
        EVENTUALLY_VERIFY(f.shows(QStringLiteral("PO-1"), QStringLiteral("draftSend"), true));
    }

    // A limit of 0 is refused before any request, with the signatory-limit notice. Choosing
    // unlimited in the fix-limit dialog stores JSON null, after which the same draft sends and
    // becomes SENT.
    void aLimitOfZeroIsRefusedUntilItIsLifted()
    {
        DraftsFixture f;
        f.addDraft("PO-1", draftPayloadOf("PO-1", 0));
        f.open();
        f.press(QStringLiteral("PO-1"), QStringLiteral("draftSend"));
        EVENTUALLY_COMPARE(f.shell->notices, QStringList{QStringLiteral("Nilai PO melampaui batas persetujuan "
                                                                        "penandatangan. Periksa nilai dan batas pada "
                                                                        "draf PO.")});
        QCOMPARE(f.server.requestsTo(kDraftOrdersPath).size(), 0);

        f.press(QStringLiteral("PO-1"), QStringLiteral("draftFixLimit"));
        f.pressIn(QStringLiteral("draftLimitDialog"), QStringLiteral("draftLimitUnlimited"));
        EVENTUALLY_VERIFY(parseJson(f.payloadOf(QStringLiteral("PO-1"))).at("approvalLimit").is_null());
        f.server.script("POST", kDraftOrdersPath, FakeAnswer::json(201, "{}"));
        f.press(QStringLiteral("PO-1"), QStringLiteral("draftSend"));
        EVENTUALLY_COMPARE(f.draftStatuses(), QStringList{QStringLiteral("PO-1:SENT")});
    }

    // typedDraftLimit keeps plain digits, trims spaces so " 0 " gives 0, and reads empty as no
    // limit, stored as null. It rejects a minus sign, dot grouping as in 5.000.000, and a 20-digit
    // value too large to hold.
    void aCorrectedLimitIsAWholeNumberOrNone_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("stored");
        QTest::newRow("digits") << "5000000" << true << "5000000";
        QTest::newRow("zero") << " 0 " << true << "0";
        QTest::newRow("empty") << "" << true << "null";
        QTest::newRow("negative") << "-1" << false << "";
        QTest::newRow("grouped") << "5.000.000" << false << "";
        QTest::newRow("too large") << "99999999999999999999" << false << "";
    }

    // Checks the parser first, then the same text through the fix-limit dialog, which opens
    // prefilled with the current limit 750.
    void aCorrectedLimitIsAWholeNumberOrNone()
    {
        QFETCH(QString, typed);
        QFETCH(bool, valid);
        QFETCH(QString, stored);
        const TypedDraftLimit limit = typedDraftLimit(typed);
        QCOMPARE(limit.valid, valid);
        if (valid)
            QCOMPARE(limit.limit ? QString::number(*limit.limit) : QStringLiteral("null"), stored);

        DraftsFixture f;
        f.addDraft("PO-1", draftPayloadOf("PO-1", 750));
        f.open();
        f.press(QStringLiteral("PO-1"), QStringLiteral("draftFixLimit"));
        QDialog* question = nullptr;
        EVENTUALLY_VERIFY((question = f.dialog(QStringLiteral("draftLimitDialog"))));
        auto* input = question->findChild<QLineEdit*>(QStringLiteral("fieldInput"));
        QCOMPARE(input->text(), QStringLiteral("750"));
        input->setText(typed);
        QTest::mouseClick(question->findChild<QPushButton*>(QStringLiteral("draftLimitSave")), Qt::LeftButton);
        // Invalid text is refused at once on the click: the notice is already set, and the dialog
        // stays open with what was typed.
        if (!valid) {
            QCOMPARE(f.shell->notices, QStringList{QStringLiteral("Batas harus angka positif atau kosong.")});
            QVERIFY(f.dialog(QStringLiteral("draftLimitDialog")));
            QCOMPARE(input->text(), typed);
            return;
        }
        // The payload is compact JSON, so a valid limit appears as "approvalLimit":5000000 or
        // "approvalLimit":null, and the subtitle is rebuilt from it.
        EVENTUALLY_VERIFY(f.payloadOf(QStringLiteral("PO-1")).contains(QStringLiteral("\"approvalLimit\":") + stored));
        EVENTUALLY_VERIFY(f.row(QStringLiteral("PO-1")) &&
                          f.describe(QStringLiteral("PO-1"))
                              .contains(stored == QLatin1String("null")
                                            ? QStringLiteral("Tanpa batas persetujuan")
                                            : QStringLiteral("Batas persetujuan Rp") + stored));
    }

    // Cancelling the question changes nothing. Confirming archives the draft, adds exactly one
    // audit_log row with the archive action, entity PO-1 and the fixed reason, and reloads the
    // shell once. The row is left with print and the archived icon.
    void archivingAsksThenKeepsAnAuditEntry()
    {
        DraftsFixture f;
        f.addDraft("PO-1", draftPayloadOf("PO-1", nullptr));
        f.open();
        f.press(QStringLiteral("PO-1"), QStringLiteral("draftArchive"));
        f.pressIn(QStringLiteral("archiveDraftQuestion"), QStringLiteral("archiveDraftQuestionCancel"));
        EVENTUALLY_VERIFY(f.shows(QStringLiteral("PO-1"), QStringLiteral("draftArchive"), true));
        QCOMPARE(f.draftStatuses(), QStringList{QStringLiteral("PO-1:PENDING")});

        f.press(QStringLiteral("PO-1"), QStringLiteral("draftArchive"));
        f.pressIn(QStringLiteral("archiveDraftQuestion"), QStringLiteral("archiveDraftQuestionConfirm"));
        EVENTUALLY_COMPARE(f.shell->notices,
                           QStringList{QStringLiteral("Draf PO diarsipkan; catatan audit tetap ada")});
        QCOMPARE(f.draftStatuses(), QStringList{QStringLiteral("PO-1:ARCHIVED")});
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM audit_log WHERE action = "
                                        "'PURCHASE_ORDER_DRAFT_ARCHIVED' AND entity_id = 'PO-1' AND reason = "
                                        "'Pesanan tidak jadi diajukan'")),
                 1);
        QCOMPARE(f.shell->reloads, 1);
        EVENTUALLY_VERIFY(f.describe(QStringLiteral("PO-1")).endsWith(QLatin1String("draftPrint|draftArchivedIcon")));
    }

    void aFailedArchiveIsSaid()
    {
        DraftsFixture f;
        f.addDraft("PO-1", draftPayloadOf("PO-1", nullptr));
        f.open();
        // Dropping audit_log after the list opens makes the confirmed archive fail; the draft
        // stays PENDING, so no archive is kept without its audit entry.
        f.sql(QStringLiteral("DROP TABLE audit_log"));
        f.press(QStringLiteral("PO-1"), QStringLiteral("draftArchive"));
        f.pressIn(QStringLiteral("archiveDraftQuestion"), QStringLiteral("archiveDraftQuestionConfirm"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QVERIFY2(f.shell->notices.first().startsWith(QStringLiteral("Draf PO belum diarsipkan: ")),
                 qPrintable(f.shell->notices.first()));
        QCOMPARE(f.draftStatuses(), QStringList{QStringLiteral("PO-1:PENDING")});
    }

    // Case one: the configured printer is listed and takes the job under its name. Case two: it is
    // not listed, so printing goes through the print dialog and the job has an empty printer name.
    // Case three: the platform refuses the job and the failure notice appears.
    void aDraftPrintsOnTheConfiguredPrinter_data()
    {
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("notice");
        QTest::newRow("configured") << true << true << "Kasir-Laser"
                                    << "PO dibuka untuk dicetak";
        QTest::newRow("print dialog") << false << true << ""
                                      << "PO dibuka untuk dicetak";
        QTest::newRow("refused") << true << false << "Kasir-Laser"
                                 << "Cetak PO gagal: Pencetakan dibatalkan atau ditolak printer";
    }

    void aDraftPrintsOnTheConfiguredPrinter()
    {
        QFETCH(bool, listed);
        QFETCH(bool, accept);
        QFETCH(QString, printer);
        QFETCH(QString, notice);
        DraftsFixture f;
        FakePrinting& printing = f.folder.platform().printing;
        if (listed)
            printing.printers = {PrinterInfo{QStringLiteral("Kasir-Laser"), true}};
        printing.accept = accept;
        // The setup names Kasir-Laser in every row, but it matches a listed printer only where
        // listed is true.
        f.workspace->update([](WorkspaceData& data) {
            data.printerSetup.printerUrl = QStringLiteral("Kasir-Laser");
            data.printerSetup.printCopies = 1;
        });
        f.addDraft("PO-1", draftPayloadOf("PO-1", nullptr));
        f.open();
        f.press(QStringLiteral("PO-1"), QStringLiteral("draftPrint"));
        EVENTUALLY_COMPARE(f.shell->notices, QStringList{notice});
        // A refused job is not recorded.
        QCOMPARE(printing.jobs.size(), accept ? 1 : 0);
        if (accept) {
            QCOMPARE(printing.jobs.first().printerName, printer);
            QCOMPARE(printing.jobs.first().jobName, QStringLiteral("PO-1"));
        }
    }

    // The first payload mixes snake_case and camelCase item keys and holds a string entry that is
    // skipped, leaving two lines; a non-bool showSignatoryNames still shows names. A PENDING draft
    // prints as PENDING_APPROVAL and is dated from created_at. Branch and preparer come from the
    // workspace data in the context.
    void aDraftBecomesItsDocument()
    {
        DraftsFixture f;
        const Row pending =
            draftRow(QStringLiteral("PO-1"), QStringLiteral("PENDING"), QStringLiteral("2026-03-05T03:00:00.000Z"));
        const PurchaseOrderDocumentContext context{f.workspace->data(), QStringLiteral("id"), f.clock.now()};
        const Json payload = Json::parse(R"({"supplierId":"SUP-1","items":[
            {"product_id":"P1","quantity":1.5,"unit_cost":1000.5},
            "not an item",
            {"productId":"P9","quantity":2,"unitCost":300}],
            "discount":100,"showSignatoryNames":"no"})");
        const PurchasingDocumentData document = localDraftDocument(context, pending, payload);
        QCOMPARE(document.number, QStringLiteral("PO-1"));
        QCOMPARE(PurchasingDocumentService::date(document.date), QStringLiteral("05/03/2026"));
        QCOMPARE(document.supplier.name, QStringLiteral("CV Sumber Rejeki"));
        QCOMPARE(document.branch.id, QStringLiteral("BRANCH-001"));
        QCOMPARE(document.status, QStringLiteral("PENDING_APPROVAL"));
        QCOMPARE(document.preparedName, QStringLiteral("USR-001"));
        QVERIFY(document.showSignatoryNames);
        QCOMPARE(document.discount, 100);
        QCOMPARE(document.lines.size(), 2);
        QCOMPARE(document.lines.at(0).name, QStringLiteral("Kopi Bubuk"));
        // Unit cost 1000.5 rounds to the whole rupiah 1001.
        QCOMPARE(document.lines.at(0).unitCost, 1001);
        // P9 is not in the catalog, so its line falls back to the product id as name and pcs as
        // unit.
        QCOMPARE(document.lines.at(1).name, QStringLiteral("P9"));
        QCOMPARE(document.lines.at(1).unit, QStringLiteral("pcs"));

        // A SENT draft prints as DRAFT, and the unparsable created_at "x" falls back to the
        // context's current time.
        const Row sent = draftRow(QStringLiteral("PO-2"), QStringLiteral("SENT"), QStringLiteral("x"));
        const PurchasingDocumentData bare =
            localDraftDocument(context, sent, Json::parse(R"({"branchId":"CAB-9","showSignatoryNames":false})"));
        // Without a supplier the name is "-"; an unknown branch id serves as its own name; and a
        // missing items array gives no lines.
        QCOMPARE(bare.supplier.name, QStringLiteral("-"));
        QCOMPARE(bare.branch.name, QStringLiteral("CAB-9"));
        QCOMPARE(bare.status, QStringLiteral("DRAFT"));
        QCOMPARE(bare.date, f.clock.now());
        QVERIFY(!bare.showSignatoryNames);
        QVERIFY(bare.lines.isEmpty());

        // Items given as an object, or a quantity given as a string, raise a format error instead
        // of being skipped.
        QVERIFY_THROWS_EXCEPTION(FormatError, localDraftDocument(context, sent, Json::parse(R"({"items":{}})")));
        QVERIFY_THROWS_EXCEPTION(FormatError,
                                 localDraftDocument(context, sent, Json::parse(R"({"items":[{"quantity":"2"}]})")));
    }

    void aBrokenDraftCannotBePrinted()
    {
        DraftsFixture f;
        // The quantity is text, so building the document fails; the error follows the "Dokumen PO
        // gagal dibuat: " prefix and nothing reaches the printer.
        f.addDraft("PO-1", Json{{"items", Json::array({Json{{"productId", "P1"}, {"quantity", "dua"}}})}});
        f.open();
        f.press(QStringLiteral("PO-1"), QStringLiteral("draftPrint"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QVERIFY2(f.shell->notices.first().startsWith(QStringLiteral("Dokumen PO gagal dibuat: ")),
                 qPrintable(f.shell->notices.first()));
        QVERIFY(f.folder.platform().printing.jobs.isEmpty());
    }

    // Shares a server order whose lines come from the items endpoint: 3 × 1250 shows as Rp3.750 in
    // the preview. Its print button goes through the print dialog, so the job has no printer name
    // even though Kasir-Laser is configured and listed, and success adds no notice.
    void aServerOrderIsPrintedThroughTheDialogWithItsFreshStatus()
    {
        DraftsFixture f;
        f.folder.platform().printing.printers = {PrinterInfo{QStringLiteral("Kasir-Laser"), true}};
        f.workspace->update([](WorkspaceData& data) { data.printerSetup.printerUrl = QStringLiteral("Kasir-Laser"); });
        f.server.script("GET", kDraftOrdersPath + QStringLiteral("/PO-7/items"),
                        FakeAnswer::json(200, R"([{"product_id":"P1","product_name":"Kopi Server","quantity":3,)"
                                              R"("unit_cost":1250}])"));
        f.server.script("GET", kDraftOrdersPath, FakeAnswer::json(200, R"([{"id":"PO-7","status":"APPROVED"}])"));
        // The signature asset id is the string "null", which is treated as having no asset.
        const Json order = Json::parse(R"({"id":"PO-7","status":"PENDING_APPROVAL","supplier_id":"SUP-1",)"
                                       R"("branch_id":"BRANCH-001","approved_signature_asset_id":"null"})");
        runAction(QStringLiteral("share an order"), sharePurchaseOrder(f.context(), order, false));
        QDialog* preview = nullptr;
        EVENTUALLY_VERIFY((preview = f.dialog(QStringLiteral("purchaseOrderPreview"))));
        QCOMPARE(preview->findChild<QLabel*>(QStringLiteral("purchaseOrderPreviewText"))->text(),
                 QStringLiteral("Nomor PO-7\n1 item · nilai Rp3.750\nPilih cetak atau simpan ke lokasi pilihan."));
        QTest::mouseClick(preview->findChild<QPushButton*>(QStringLiteral("purchaseOrderPrint")), Qt::LeftButton);
        EVENTUALLY_COMPARE(f.folder.platform().printing.jobs.size(), 1);
        const FakePrinting::Job job = f.folder.platform().printing.jobs.first();
        QCOMPARE(job.printerName, QString());
        QCOMPARE(job.jobName, QStringLiteral("PO-7"));
        QVERIFY(f.shell->notices.isEmpty());
        // No picture is asked for without an asset id.
        QVERIFY(f.server.requestsTo(QStringLiteral("/api/v1/purchasing/secure-assets/null")).isEmpty());
        const PurchaseOrderDocumentContext context{f.workspace->data(), QStringLiteral("en"), f.clock.now()};
        // The line is named from the local catalog as Kopi Bubuk; its "box" unit gives way to pcs;
        // and the status argument APPROVED overrides the order's PENDING_APPROVAL.
        const PurchasingDocumentData document = serverOrderDocument(
            context, order, {Json::parse(R"({"product_id":"P1","quantity":3,"unit_cost":1250,"unit":"box"})")},
            QStringLiteral("APPROVED"), {});
        QCOMPARE(document.lines.first().name, QStringLiteral("Kopi Bubuk"));
        QCOMPARE(document.lines.first().unit, QStringLiteral("pcs"));
        QCOMPARE(document.status, QStringLiteral("APPROVED"));
        QCOMPARE(document.number, QStringLiteral("PO-7"));
    }

    void aSavedOrderIsNamedByItsNumber()
    {
        // The number is lower-cased, its /, : and * become underscores, and the orientation is
        // appended: "PO/2026:001*A" in portrait becomes po_2026_001_a-portrait.pdf.
        QCOMPARE(purchaseOrderFileName(QStringLiteral("PO/2026:001*A"), false),
                 QStringLiteral("po_2026_001_a-portrait.pdf"));
        QCOMPARE(purchaseOrderFileName(QStringLiteral("PO-7"), true), QStringLiteral("po-7-landscape.pdf"));

        DraftsFixture f;
        f.server.script("GET", kDraftOrdersPath + QStringLiteral("/PO-7/items"), FakeAnswer::json(200, "[]"));
        f.server.script("GET", kDraftOrdersPath, FakeAnswer::json(200, "[]"));
        f.folder.platform().fileSelector.answers = {QStringLiteral("/tmp/po.pdf")};
        // The suggested name uses document_number rather than the id, so PO/2026/7 in landscape
        // gives po_2026_7-landscape.pdf; the selector's scripted answer is reported as a file URL.
        runAction(QStringLiteral("share an order"),
                  sharePurchaseOrder(f.context(), Json::parse(R"({"id":"PO-7","document_number":"PO/2026/7"})"), true));
        f.pressIn(QStringLiteral("purchaseOrderPreview"), QStringLiteral("purchaseOrderSavePdf"));
        EVENTUALLY_COMPARE(f.shell->notices, QStringList{QStringLiteral("PDF PO tersimpan: file:///tmp/po.pdf")});
        const FakeFileSelector::Call call = f.folder.platform().fileSelector.calls.first();
        QCOMPARE(call.title, QStringLiteral("Pilih lokasi penyimpanan PO"));
        QCOMPARE(call.suggestedName, QStringLiteral("po_2026_7-landscape.pdf"));
    }

    void aServerFailureEndsTheShareWithItsAdvice()
    {
        DraftsFixture f;
        f.server.script("GET", kDraftOrdersPath + QStringLiteral("/PO-7/items"), FakeAnswer::json(200, "[]"));
        f.server.script("GET", kDraftOrdersPath, FakeAnswer::json(200, "[]"));
        // A 404 for the approved signature image ends the share before any preview opens, with the
        // HTTP status in the notice.
        f.server.script("GET", QStringLiteral("/api/v1/purchasing/secure-assets/SIG-1"), FakeAnswer::reply(404));
        runAction(QStringLiteral("share an order"),
                  sharePurchaseOrder(f.context(), Json::parse(R"({"id":"PO-7","approved_signature_asset_id":"SIG-1"})"),
                                     true));
        EVENTUALLY_COMPARE(f.shell->notices, QStringList{QStringLiteral("Dokumen PO gagal dibuat: Gambar tanda tangan "
                                                                        "tidak dapat dibuka (HTTP 404)")});
        QVERIFY(!f.dialog(QStringLiteral("purchaseOrderPreview")));
    }
};

TESSALY_TEST(PurchaseOrderDraftsTest)

#include "purchase_order_drafts_test.moc"
