/*
 * Exercises the tools the purchase-order desk offers for one order, PO-7: revisions, three-way
 * matching, the one-time supplier link, signatories, and the signature and stamp assets. Each desk
 * test lists the order through DeskFixture, scripts the fake server's answers and opens a tool
 * from the row's menu. It then checks the dialog, the notices, the request bodies and how many
 * times the order list was read. The helpers purchaseOrderMatchingView, signatoryEntriesOf,
 * signatoryUpdate and secureAssetFileRefusal are also called directly. A revision awaiting
 * confirmation is kept in settings, and settle waits on the row's documents button so a test ends
 * with no action running.
 */
#include "core/app_locale.h"
#include "data/database/settings_store.h"
#include "pages/purchasing_stock/purchase_order_matching.h"
#include "pages/purchasing_stock/purchase_order_signatories.h"
#include "pages/purchasing_stock/purchase_secure_assets.h"
#include "pages/reports/metric_card.h"
#include "purchase_order_desk_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/form_field.h"

#include <nlohmann/json.hpp>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

const QString kOrder = QStringLiteral("PO-7");
const QString kAssetsPath = QStringLiteral("/api/v1/purchasing/secure-assets");

// Every revision request for PO-7 goes to this path.
QString revisionPath()
{
    return deskOrderPath(kOrder, QStringLiteral("revision"));
}

QString waitingRevision(DeskFixture& f)
{
    // Reads the revision body kept for PO-7 while its answer is awaited; empty text means none is
    // waiting.
    return awaitTask(SettingsStore(f.database).setting(QStringLiteral("pending_po_revision_PO-7"))).value_or(QString());
}

void typeInto(QDialog* dialog, const QString& fieldName, const QString& text)
{
    // Sets the field's text directly instead of typing keystrokes.
    dialog->findChild<FormField*>(fieldName)->setText(text);
}

QString bodyOf(const FakeRequest& request)
{
    return toJsonText(request.bodyJson());
}

// Writes a picture (or other bytes) into the fixture's folder; its path.
QString pictureFile(DeskFixture& f, const QString& name, const char* format)
{
    // The image format passed in decides the bytes written, whatever the file name's extension
    // says.
    const QString path = QDir(f.folder.path()).filePath(name);
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::darkBlue);
    picture.save(path, format);
    return path;
}

// Waits until the order's row is free again: the action and the list read after it have ended.
void settle(DeskFixture& f)
{
    // The button is checked for null first, because the row may not exist yet while the list is
    // read.
    EVENTUALLY_VERIFY(f.documentsButton(kOrder) && f.documentsButton(kOrder)->isEnabled());
}

// Closes the dialog and waits for the desk to read its list again.
void closeAndSettle(DeskFixture& f, const QString& dialogName)
{
    // Rejecting the dialog lets the desk run its list read, and settle waits for it to end.
    f.dialog(dialogName)->reject();
    settle(f);
}

}  // namespace

class PurchaseOrderToolsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each test starts in Indonesian, because the texts compared below are the Indonesian ones.
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // ---- revision ----

    void aRevisionNeedsFiveCharactersAfterTrimming_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("sent");
        // Nine characters typed trim to three and are refused; " abcde " trims to exactly five and
        // is sent.
        QTest::newRow("three letters with blanks") << QStringLiteral("   abc   ") << false;
        QTest::newRow("five letters") << QStringLiteral(" abcde ") << true;
    }

    void aRevisionNeedsFiveCharactersAfterTrimming()
    {
        QFETCH(QString, typed);
        QFETCH(bool, sent);
        DeskFixture f;
        f.listOrders(R"([{"id":"PO-7","status":"PENDING_APPROVAL"}])");
        f.server.script("POST", revisionPath(), FakeAnswer::json(200, R"({"documentNumber":"PO-7-R1"})"));
        f.open();
        f.chooseFromMenu(kOrder, QStringLiteral("revision"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseOrderRevision")));
        QDialog* dialog = f.dialog(QStringLiteral("purchaseOrderRevision"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Buat Revisi PO"));
        typeInto(dialog, QStringLiteral("revisionReason"), typed);
        f.pressIn(QStringLiteral("purchaseOrderRevision"), QStringLiteral("revisionConfirm"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        if (!sent) {
            QCOMPARE(f.shell->notices.first(), QStringLiteral("Alasan revisi minimal 5 karakter"));
            // A refused reason sends nothing and leaves nothing waiting in settings.
            QVERIFY(f.server.requestsTo(revisionPath()).isEmpty());
            QCOMPARE(waitingRevision(f), QString());
            return;
        }
        QCOMPARE(f.shell->notices.first(), QStringLiteral("Revisi PO-7-R1 dibuat sebagai Draft"));
        const Json body = f.server.requestsTo(revisionPath()).first().bodyJson();
        // The reason is sent trimmed.
        QCOMPARE(body.at("reason").get<std::string>(), std::string("abcde"));
        // Each revision carries a requestId of 36 characters.
        QCOMPARE(body.at("requestId").get<std::string>().size(), std::size_t(36));
        // Once confirmed, nothing is left waiting, and the desk reads its list a second time.
        QCOMPARE(waitingRevision(f), QString());
        EVENTUALLY_COMPARE(f.listReads(), 2);
    }

    void aTimedOutRevisionIsResentUnchangedWithoutTheDialog()
    {
        DeskFixture f;
        f.listOrders(R"([{"id":"PO-7","status":"SENT"}])");
        // The three answers are used in turn: a stall, then a 503, then success.
        f.server.script("POST", revisionPath(),
                        {FakeAnswer::stall(), FakeAnswer::json(503, "{}"),
                         FakeAnswer::json(200, R"({"documentNumber":"PO/2026/R7"})")});
        f.open();
        f.chooseFromMenu(kOrder, QStringLiteral("revision"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseOrderRevision")));
        typeInto(f.dialog(QStringLiteral("purchaseOrderRevision")), QStringLiteral("revisionReason"),
                 QStringLiteral("Harga pemasok naik"));
        f.pressIn(QStringLiteral("purchaseOrderRevision"), QStringLiteral("revisionConfirm"));
        EVENTUALLY_COMPARE(f.server.requestsTo(revisionPath()).size(), 1);
        // The body is stored before any answer, so even a stalled request leaves the revision
        // ready to resend.
        const QString stored = waitingRevision(f);
        QVERIFY(stored.contains(QLatin1String(R"("reason":"Harga pemasok naik")")));
        // Advancing the clock 16 seconds lets the stalled request give up with the connection
        // message.
        f.clock.advance(16s);
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QCOMPARE(f.shell->notices.first(), QStringLiteral("Revisi menunggu konfirmasi server: Koneksi ke server "
                                                          "terputus. Periksa internet lalu coba kembali."));
        // The desk's reload after the revision sends it once more, and the server fails again.
        EVENTUALLY_COMPARE(f.server.requestsTo(revisionPath()).size(), 2);
        EVENTUALLY_VERIFY(f.documentsButton(kOrder)->isEnabled());
        // The second failure keeps the stored body unchanged and adds no notice.
        QCOMPARE(waitingRevision(f), stored);
        QCOMPARE(f.shell->notices.size(), 1);

        // With a revision waiting, choosing revision again resends it instead of opening the
        // dialog, and the success answer clears it.
        f.chooseFromMenu(kOrder, QStringLiteral("revision"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 2);
        QVERIFY(!f.dialog(QStringLiteral("purchaseOrderRevision")));
        QCOMPARE(f.shell->notices.last(), QStringLiteral("Revisi PO/2026/R7 dibuat sebagai Draft"));
        const QList<FakeRequest> sent = f.server.requestsTo(revisionPath());
        QCOMPARE(sent.size(), 3);
        // All three attempts carry the identical stored body, the same requestId included.
        for (const FakeRequest& request : sent)
            QCOMPARE(bodyOf(request), stored);
        QCOMPARE(waitingRevision(f), QString());
        settle(f);
    }

    void aRevisionRefusedForGoodIsDroppedAndANewReasonCanBeGiven()
    {
        DeskFixture f;
        f.listOrders(R"([{"id":"PO-7","status":"APPROVED"}])");
        f.server.script("POST", revisionPath(), FakeAnswer::json(409, R"({"error":"PO sudah dikirim"})"));
        SettingsStore settings(f.database);
        f.open();
        // A waiting revision is written by hand after the desk opens, so the next menu choice
        // resends it.
        awaitTask(settings.saveSetting(QStringLiteral("pending_po_revision_PO-7"),
                                       QStringLiteral(R"({"reason":"Harga naik","requestId":"req-1"})")));
        f.chooseFromMenu(kOrder, QStringLiteral("revision"));
        // A 409 answer is final: the waiting revision is dropped and a refusal notice is shown.
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QVERIFY(f.shell->notices.first().startsWith(QLatin1String("Revisi PO ditolak server: ")));
        QCOMPARE(waitingRevision(f), QString());

        // With nothing waiting, the dialog opens again; cancelling sends nothing, so the count
        // stays at one.
        f.chooseFromMenu(kOrder, QStringLiteral("revision"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseOrderRevision")));
        f.pressIn(QStringLiteral("purchaseOrderRevision"), QStringLiteral("cancelButton"));
        EVENTUALLY_VERIFY(!f.dialog(QStringLiteral("purchaseOrderRevision")));
        QCOMPARE(f.server.requestsTo(revisionPath()).size(), 1);
    }

    // ---- matching ----

    void matchingShowsCardsAndTintsTheRowsThatDiffer()
    {
        DeskFixture f;
        f.listOrders(R"([{"id":"PO-7","status":"PARTIAL"}])");
        // The answer holds a fractional value, a bare 7 in items, a unit cost given as text and a
        // row with no received value.
        f.server.script("GET", deskOrderPath(kOrder, QStringLiteral("matching")),
                        FakeAnswer::json(200, R"({"orderedValue":125000.6,"receivedValue":75000,
            "invoicedValue":70000,"invoiceValueComplete":false,"variance":-5000,"withinTolerance":true,
            "items":[{"product_name":"Kopi","unit":"pcs","ordered_quantity":5,"received_quantity":3,
                      "po_unit_cost":25000,"received_value":75000},
                     7,
                     {"product_name":"Gula","unit":"kg","ordered_quantity":2.5,"received_quantity":2.5,
                      "po_unit_cost":"x"}]})"));
        f.open();
        f.chooseFromMenu(kOrder, QStringLiteral("matching"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseOrderMatching")));
        QDialog* dialog = f.dialog(QStringLiteral("purchaseOrderMatching"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Pencocokan Tiga Arah"));
        QStringList cards;
        for (MetricCard* card : dialog->findChildren<MetricCard*>())
            cards.append(card->label() + QLatin1Char('=') + card->value() + QLatin1Char('=') +
                         card->property("icon").toString());
        // 125000.6 rounds to Rp125.001. The invoiced card is labelled as an estimate because
        // invoiceValueComplete is false, and withinTolerance true gives the verified icon.
        QCOMPARE(cards, (QStringList{"Nilai PO=Rp125.001=description", "Diterima=Rp75.000=inventory_2",
                                     "Ditagih (estimasi)=Rp70.000=receipt_long", "Selisih=-Rp5.000=verified"}));
        auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("matchingItems"));
        // The bare 7 is skipped, leaving two rows.
        QCOMPARE(table->rowCount(), 2);
        QStringList rows;
        for (int row = 0; row < table->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columnCount(); ++column)
                cells.append(table->item(row, column)->text());
            rows.append(cells.join(QLatin1Char('|')));
        }
        // The difference column is received minus ordered (3 − 5 = −2.0). The text unit cost and
        // the missing received value both show as Rp0.
        QCOMPARE(rows, (QStringList{"Kopi (pcs)|5.0|3.0|-2.0|Rp25.000|Rp75.000", "Gula (kg)|2.5|2.5|0.0|Rp0|Rp0"}));
        // Only the row whose quantities differ is tinted, in the given colour at alpha 89; the
        // matching row has no brush.
        QCOMPARE(table->item(0, 0)->background().color().alpha(), 89);
        QCOMPARE(table->item(0, 0)->background().color().rgb(), QColor(0xB4, 0x23, 0x18).rgb());
        QCOMPARE(table->item(1, 0)->background().style(), Qt::NoBrush);
        f.pressIn(QStringLiteral("purchaseOrderMatching"), QStringLiteral("closeButton"));
        EVENTUALLY_VERIFY(!f.dialog(QStringLiteral("purchaseOrderMatching")));
        // Closing the matching dialog does not read the order list again.
        QCOMPARE(f.listReads(), 1);
    }

    void theMatchingCardsFollowTheAnswer_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QString>("invoiced");
        QTest::addColumn<QString>("variance");
        // With invoiceValueComplete true, the card drops the estimate label; withinTolerance false
        // gives the warning icon, and variance 1 shows as Rp1.
        QTest::newRow("complete, outside tolerance")
            << R"({"invoiceValueComplete":true,"withinTolerance":false,"variance":1})"
            << "Ditagih=Rp0"
            << "Selisih=Rp1=warning";
        // With both flags missing, the label is still the plain one and the icon is warning.
        QTest::newRow("missing flags") << R"({})"
                                       << "Ditagih=Rp0"
                                       << "Selisih=Rp0=warning";
        // Numbers given as text read as 0, the text "true" does not count as true, and an items
        // object yields no lines.
        QTest::newRow("texts instead of numbers")
            << R"({"invoicedValue":"5000","variance":"7","withinTolerance":"true","items":{"a":1}})"
            << "Ditagih=Rp0"
            << "Selisih=Rp0=warning";
    }

    void theMatchingCardsFollowTheAnswer()
    {
        QFETCH(QString, answer);
        QFETCH(QString, invoiced);
        QFETCH(QString, variance);
        const PurchaseOrderMatchingView view = purchaseOrderMatchingView(parseJson(answer));
        // The third card is the invoiced one and the fourth the variance.
        QCOMPARE(view.cards.at(2).label + QLatin1Char('=') + view.cards.at(2).value, invoiced);
        QCOMPARE(view.cards.at(3).label + QLatin1Char('=') + view.cards.at(3).value + QLatin1Char('=') +
                     view.cards.at(3).icon,
                 variance);
        QVERIFY(view.lines.isEmpty());
    }

    void aFailedMatchingReadIsANotice()
    {
        DeskFixture f;
        f.listOrders(R"([{"id":"PO-7","status":"SENT"}])");
        // A plain 404 reply fails the read; a notice reports it and no dialog opens.
        f.server.script("GET", deskOrderPath(kOrder, QStringLiteral("matching")), FakeAnswer::reply(404, "tidak ada"));
        f.open();
        f.chooseFromMenu(kOrder, QStringLiteral("matching"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QVERIFY(f.shell->notices.first().startsWith(QLatin1String("Pencocokan PO belum dapat dibaca: ")));
        QVERIFY(!f.dialog(QStringLiteral("purchaseOrderMatching")));
    }

    // ---- supplier link ----

    void theSupplierLinkIsCopiedOnlyWhenTheServerGivesOne_data()
    {
        QTest::addColumn<FakeAnswer>("answer");
        QTest::addColumn<QString>("notice");
        QTest::addColumn<QStringList>("copied");
        // Only a url given as text is copied, and the notice repeats expiresAt as received.
        QTest::newRow("link") << FakeAnswer::json(200,
                                                  "{\"url\":\"https://x.test/s/1\",\"expiresAt\":\"2026-12-19T10:00\"}")
                              << "Tautan sekali pakai disalin. Berlaku sampai 2026-12-19T10:00."
                              << QStringList{"https://x.test/s/1"};
        // A missing or null url copies nothing and reports a failure, although the request was
        // still made.
        QTest::newRow("no url") << FakeAnswer::json(200, R"({"expiresAt":"2026-12-19T10:00"})")
                                << "Tautan gagal dibuat: Server tidak mengembalikan tautan" << QStringList();
        QTest::newRow("null url") << FakeAnswer::json(200, R"({"url":null})")
                                  << "Tautan gagal dibuat: Server tidak mengembalikan tautan" << QStringList();
    }

    void theSupplierLinkIsCopiedOnlyWhenTheServerGivesOne()
    {
        QFETCH(FakeAnswer, answer);
        QFETCH(QString, notice);
        QFETCH(QStringList, copied);
        DeskFixture f;
        f.listOrders(R"([{"id":"PO-7","status":"APPROVED"}])");
        f.server.script("POST", deskOrderPath(kOrder, QStringLiteral("supplier-link")), answer);
        f.open();
        f.chooseFromMenu(kOrder, QStringLiteral("supplier_link"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QCOMPARE(f.shell->notices.first(), notice);
        QCOMPARE(f.folder.platform().services.copiedTexts, copied);
        // Every link request asks for 72 valid hours.
        QCOMPARE(bodyOf(f.server.requestsTo(deskOrderPath(kOrder, QStringLiteral("supplier-link"))).first()),
                 QStringLiteral(R"({"validHours":72})"));
    }

    // ---- signatories ----

    void theSignatoryEditorStartsFromTheOrder()
    {
        const SignatoryEntries entries = signatoryEntriesOf(parseJson(QByteArray(
            R"({"prepared_name":"Ayu","approved_title":null,"approval_limit":5000000.0,"reviewed_name":7})")));
        // Names follow the order prepared, reviewed, approved and supplier signer. The number 7
        // becomes "7", and absent or null fields become empty text.
        QCOMPARE(entries.names, (QStringList{"Ayu", "7", "", ""}));
        QCOMPARE(entries.titles, (QStringList{"", "", "", ""}));
        // 5000000.0 is shown as the whole amount 5000000, and a limit given as text is taken as it
        // stands.
        QCOMPARE(entries.limit, QStringLiteral("5000000"));
        QVERIFY(entries.showNames);
        // Only a boolean false hides the names; the text "false" leaves them shown.
        QVERIFY(!signatoryEntriesOf(parseJson(QByteArray(R"({"show_signatory_names":false})"))).showNames);
        QVERIFY(signatoryEntriesOf(parseJson(QByteArray(R"({"show_signatory_names":"false"})"))).showNames);
        QCOMPARE(signatoryEntriesOf(parseJson(QByteArray(R"({"approval_limit":null})"))).limit, QString());
        QCOMPARE(signatoryEntriesOf(parseJson(QByteArray(R"({"approval_limit":"250000"})"))).limit,
                 QStringLiteral("250000"));
    }

    void theSignatoryLimitIsReadAsARupiahAmount_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("sent");
        // Dots or commas group thousands, and outer blanks are trimmed. An empty or blank limit is
        // sent as null.
        QTest::newRow("dots") << "5.000.000"
                              << "5000000";
        QTest::newRow("commas") << "5,000,000"
                                << "5000000";
        QTest::newRow("plain") << " 750000 "
                               << "750000";
        QTest::newRow("empty") << ""
                               << "null";
        QTest::newRow("blanks") << "   "
                                << "null";
        // An empty expected body means signatoryUpdate refuses the limit: a fraction, a negative
        // amount, or even the server's own 5000000.0 form.
        QTest::newRow("decimal") << "1.5"
                                 << "";
        QTest::newRow("negative") << "-5"
                                  << "";
        QTest::newRow("server decimal") << "5000000.0"
                                        << "";
    }

    void theSignatoryLimitIsReadAsARupiahAmount()
    {
        QFETCH(QString, typed);
        QFETCH(QString, sent);
        SignatoryEntries entries;
        // In the body, a blank name trims to "" and the padded name trims into the reviewed slot.
        entries.names = {QStringLiteral("  "), QStringLiteral(" Budi "), QString(), QString()};
        entries.limit = typed;
        const std::optional<Json> body = signatoryUpdate(entries);
        if (sent.isEmpty()) {
            QVERIFY(!body);
            return;
        }
        QVERIFY(body);
        // %1 takes the expected limit, so the same text checks both numbers and null.
        QCOMPARE(toJsonText(*body),
                 QStringLiteral(R"({"preparedName":"","preparedTitle":"","reviewedName":"Budi","reviewedTitle":"",)"
                                R"("approvedName":"","approvedTitle":"","supplierSignerName":"",)"
                                R"("supplierSignerTitle":"","approvalLimit":%1,"showSignatoryNames":true})")
                     .arg(sent));
    }

    void signatoriesAreSavedAndAFailureKeepsWhatWasTyped()
    {
        DeskFixture f;
        f.listOrders(R"([{"id":"PO-7","status":"DRAFT","prepared_name":"Ayu","approval_limit":5000000.0,
                         "show_signatory_names":false}])");
        const QString path = deskOrderPath(kOrder, QStringLiteral("signatories"));
        // The first save gets a 500 and the second a 204.
        f.server.script("PUT", path, {FakeAnswer::json(500, R"({"error":"gagal"})"), FakeAnswer::reply(204)});
        f.open();
        f.chooseFromMenu(kOrder, QStringLiteral("signatories"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseOrderSignatories")));
        QDialog* dialog = f.dialog(QStringLiteral("purchaseOrderSignatories"));
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Penanda Tangan PO"));
        // The dialog starts from the listed order: its name, its limit without the fraction, and
        // names hidden.
        QCOMPARE(dialog->findChild<FormField*>(QStringLiteral("signatoryName0"))->text(), QStringLiteral("Ayu"));
        QCOMPARE(dialog->findChild<FormField*>(QStringLiteral("signatoryLimit"))->text(), QStringLiteral("5000000"));
        QVERIFY(!dialog->findChild<QCheckBox*>(QStringLiteral("signatoryShowNames"))->isChecked());
        typeInto(dialog, QStringLiteral("signatoryName2"), QStringLiteral(" Budi "));

        // An unreadable limit is refused before any PUT is made.
        typeInto(dialog, QStringLiteral("signatoryLimit"), QStringLiteral("1.5"));
        f.pressIn(QStringLiteral("purchaseOrderSignatories"), QStringLiteral("signatoriesSave"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QCOMPARE(f.shell->notices.first(), QStringLiteral("Penanda tangan PO belum diperbarui: Batas kewenangan harus "
                                                          "nominal rupiah utuh, misalnya 5.000.000."));
        QVERIFY(f.server.requestsTo(path).isEmpty());

        typeInto(dialog, QStringLiteral("signatoryLimit"), QStringLiteral("5.000.000"));
        f.pressIn(QStringLiteral("purchaseOrderSignatories"), QStringLiteral("signatoriesSave"));
        // After the 500, the dialog stays open with the padded text as typed, and the list is not
        // read again.
        EVENTUALLY_COMPARE(f.shell->notices.size(), 2);
        QVERIFY(f.shell->notices.last().startsWith(QLatin1String("Penanda tangan PO belum diperbarui: ")));
        QCOMPARE(f.dialog(QStringLiteral("purchaseOrderSignatories")), dialog);
        QCOMPARE(dialog->findChild<FormField*>(QStringLiteral("signatoryName2"))->text(), QStringLiteral(" Budi "));
        QCOMPARE(f.listReads(), 1);

        f.pressIn(QStringLiteral("purchaseOrderSignatories"), QStringLiteral("signatoriesSave"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 3);
        QCOMPARE(f.shell->notices.last(), QStringLiteral("Penanda tangan PO diperbarui"));
        const QList<FakeRequest> puts = f.server.requestsTo(path);
        QCOMPARE(puts.size(), 2);
        // The third field is approvedName, trimmed. "5.000.000" is sent as 5000000, and
        // showSignatoryNames keeps the order's false.
        QCOMPARE(bodyOf(puts.last()),
                 QStringLiteral(R"({"preparedName":"Ayu","preparedTitle":"","reviewedName":"","reviewedTitle":"",)"
                                R"("approvedName":"Budi","approvedTitle":"","supplierSignerName":"",)"
                                R"("supplierSignerTitle":"","approvalLimit":5000000,"showSignatoryNames":false})"));
        // Only a successful save closes the dialog and reads the list again.
        EVENTUALLY_COMPARE(f.listReads(), 2);
        QVERIFY(!f.dialog(QStringLiteral("purchaseOrderSignatories")));
        settle(f);
    }

    // ---- secure assets ----

    void secureAssetsOpenWithTheOrdersChoicesAndApplyThem()
    {
        DeskFixture f;
        // The signature id is the text "null", and the stamp id names an asset absent from the
        // list.
        f.listOrders(R"([{"id":"PO-7","status":"APPROVED","approved_signature_asset_id":"null",
                         "company_stamp_asset_id":"S-GONE"}])");
        // The bare 5 is skipped, while the entry with the numeric id 2 is kept.
        f.server.script("GET", kAssetsPath,
                        FakeAnswer::json(200, R"([{"id":"A1","asset_kind":"SIGNATURE","display_name":"TTD Ayu"},
                            {"id":"S1","asset_kind":"STAMP","display_name":"Stempel Toko"}, 5,
                            {"id":2,"asset_kind":"SIGNATURE","display_name":"TTD Budi"}])"));
        const QString path = deskOrderPath(kOrder, QStringLiteral("secure-assets"));
        f.server.script("PUT", path, FakeAnswer::reply(204));
        f.open();
        f.chooseFromMenu(kOrder, QStringLiteral("secure_assets"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseSecureAssets")));
        QDialog* dialog = f.dialog(QStringLiteral("purchaseSecureAssets"));
        auto* signatures = dialog->findChild<QComboBox*>(QStringLiteral("secureAssetSIGNATURE"));
        auto* stamps = dialog->findChild<QComboBox*>(QStringLiteral("secureAssetSTAMP"));
        // The numeric-id entry is the second signature. No combo has a selection, since no listed
        // id matches the order's.
        QCOMPARE(signatures->count(), 2);
        QCOMPARE(signatures->itemText(1), QStringLiteral("TTD Budi"));
        QCOMPARE(signatures->currentIndex(), -1);
        QCOMPARE(stamps->count(), 1);
        QCOMPARE(stamps->currentIndex(), -1);

        f.pressIn(QStringLiteral("purchaseSecureAssets"), QStringLiteral("secureAssetsApply"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QCOMPARE(f.shell->notices.first(), QStringLiteral("Tanda tangan dan stempel aman diterapkan ke PO"));
        // Applying without a choice sends the order's own values: the text "null" goes out as JSON
        // null and S-GONE unchanged.
        QCOMPARE(bodyOf(f.server.requestsTo(path).first()),
                 QStringLiteral(R"({"approvedSignatureAssetId":null,"companyStampAssetId":"S-GONE"})"));
        EVENTUALLY_COMPARE(f.listReads(), 2);
    }

    void anUploadSelectsTheNewAssetOfItsKindOnly()
    {
        DeskFixture f;
        f.listOrders(R"([{"id":"PO-7","status":"DRAFT","approved_signature_asset_id":"A1"}])");
        // The second list answer is the one read after the upload, now with the new stamp S2.
        f.server.script("GET", kAssetsPath,
                        {FakeAnswer::json(200, R"([{"id":"A1","asset_kind":"SIGNATURE","display_name":"TTD Ayu"}])"),
                         FakeAnswer::json(200, R"([{"id":"A1","asset_kind":"SIGNATURE","display_name":"TTD Ayu"},
                            {"id":"S2","asset_kind":"STAMP","display_name":"Stempel Baru"}])")});
        f.server.script("POST", kAssetsPath + QStringLiteral("/STAMP"), FakeAnswer::json(201, R"({"id":"S2"})"));
        const QString path = deskOrderPath(kOrder, QStringLiteral("secure-assets"));
        // The first assignment gets a 503 and the second a 204.
        f.server.script("PUT", path, {FakeAnswer::json(503, "{}"), FakeAnswer::reply(204)});
        FakeFileSelector& files = f.folder.platform().fileSelector;
        // The first file choice is cancelled (nullopt); the second returns a real PNG.
        files.answers = {std::nullopt, pictureFile(f, QStringLiteral("stempel.png"), "PNG")};
        f.open();
        f.chooseFromMenu(kOrder, QStringLiteral("secure_assets"));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseSecureAssets")));
        QDialog* dialog = f.dialog(QStringLiteral("purchaseSecureAssets"));
        auto* stamps = dialog->findChild<QComboBox*>(QStringLiteral("secureAssetSTAMP"));

        // A cancelled choice changes nothing.
        f.pressIn(QStringLiteral("purchaseSecureAssets"), QStringLiteral("secureAssetUploadSTAMP"));
        EVENTUALLY_COMPARE(files.calls.size(), 1);
        QCOMPARE(f.server.requestsTo(kAssetsPath + QStringLiteral("/STAMP")).size(), 0);
        QVERIFY(f.shell->notices.isEmpty());

        f.pressIn(QStringLiteral("purchaseSecureAssets"), QStringLiteral("secureAssetUploadSTAMP"));
        // After the upload, the new asset becomes the stamp choice while the signature stays on
        // A1, with no notice either way.
        EVENTUALLY_COMPARE(stamps->currentText(), QStringLiteral("Stempel Baru"));
        QCOMPARE(dialog->findChild<QComboBox*>(QStringLiteral("secureAssetSIGNATURE"))->currentText(),
                 QStringLiteral("TTD Ayu"));
        QVERIFY(f.shell->notices.isEmpty());

        // A failed assignment keeps the dialog and its choices.
        f.pressIn(QStringLiteral("purchaseSecureAssets"), QStringLiteral("secureAssetsApply"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QVERIFY(f.shell->notices.first().startsWith(QLatin1String("Tanda tangan dan stempel belum diterapkan: ")));
        QCOMPARE(stamps->currentText(), QStringLiteral("Stempel Baru"));
        // The dialog is disabled while the assignment runs and enabled again after the failure, so
        // it can be retried.
        EVENTUALLY_VERIFY(dialog->isEnabled());
        f.pressIn(QStringLiteral("purchaseSecureAssets"), QStringLiteral("secureAssetsApply"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 2);
        // The retry sends the choices kept through the failure.
        QCOMPARE(bodyOf(f.server.requestsTo(path).last()),
                 QStringLiteral(R"({"approvedSignatureAssetId":"A1","companyStampAssetId":"S2"})"));
        settle(f);
    }

    void aPictureThatCannotBeUsedIsRefusedBeforeUpload_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text named png") << "text";
        QTest::newRow("bmp") << "bmp";
        QTest::newRow("above 5 MiB") << "large";
        QTest::newRow("missing") << "missing";
    }

    void aPictureThatCannotBeUsedIsRefusedBeforeUpload()
    {
        QFETCH(QString, kind);
        DeskFixture f;
        // The missing case keeps this path without writing any file.
        QString path = QDir(f.folder.path()).filePath(QStringLiteral("ttd.png"));
        if (kind == QLatin1String("bmp")) {
            path = pictureFile(f, QStringLiteral("ttd.bmp"), "BMP");
        } else if (kind != QLatin1String("missing")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The large case writes one byte over kLargestSecureAssetBytes.
            file.write(kind == QLatin1String("text") ? QByteArray("bukan gambar")
                                                     : QByteArray(kLargestSecureAssetBytes + 1, '\0'));
        }
        QVERIFY(secureAssetFileRefusal(path).has_value());
        // A JPEG written to the same folder passes, so each refusal comes from the file itself.
        QVERIFY(!secureAssetFileRefusal(pictureFile(f, QStringLiteral("ttd.jpg"), "JPEG")).has_value());

        f.listOrders(R"([{"id":"PO-7","status":"DRAFT"}])");
        f.server.script("GET", kAssetsPath, FakeAnswer::json(200, "[]"));
        // The selector hands back the refused path, so the upload stops with the notice and posts
        // nothing.
        f.folder.platform().fileSelector.answers = {path};
        f.open();
        f.chooseFromMenu(kOrder, QStringLiteral("secure_assets"));
        f.pressIn(QStringLiteral("purchaseSecureAssets"), QStringLiteral("secureAssetUploadSIGNATURE"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QCOMPARE(f.shell->notices.first(), QStringLiteral("Gambar tidak dapat dipakai. Pilih file JPEG atau PNG yang "
                                                          "terbaca, paling besar 5 MB."));
        QVERIFY(f.server.requestsTo(kAssetsPath + QStringLiteral("/SIGNATURE")).isEmpty());
        closeAndSettle(f, QStringLiteral("purchaseSecureAssets"));
    }

    void failuresOfTheAssetListAndUploadAreNotices()
    {
        DeskFixture f;
        f.listOrders(R"([{"id":"PO-7","status":"DRAFT"}])");
        // The first list read gets a 500 and the second an empty list.
        f.server.script("GET", kAssetsPath, {FakeAnswer::json(500, "{}"), FakeAnswer::json(200, "[]")});
        f.server.script("POST", kAssetsPath + QStringLiteral("/SIGNATURE"), FakeAnswer::json(413, "{}"));
        f.folder.platform().fileSelector.answers = {pictureFile(f, QStringLiteral("ttd.png"), "PNG")};
        f.open();
        f.chooseFromMenu(kOrder, QStringLiteral("secure_assets"));
        // A failed list read shows a notice and opens no dialog.
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        QVERIFY(
            f.shell->notices.first().startsWith(QLatin1String("Daftar tanda tangan & stempel belum dapat dibaca: ")));
        QVERIFY(!f.dialog(QStringLiteral("purchaseSecureAssets")));

        f.chooseFromMenu(kOrder, QStringLiteral("secure_assets"));
        // A 413 upload answer is a notice, and the dialog stays open.
        f.pressIn(QStringLiteral("purchaseSecureAssets"), QStringLiteral("secureAssetUploadSIGNATURE"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 2);
        QVERIFY(f.shell->notices.last().startsWith(QLatin1String("Unggah gagal: ")));
        QVERIFY(f.dialog(QStringLiteral("purchaseSecureAssets")));
        // The list is read again only when the assets dialog closes, taking the count from one to
        // two.
        QCOMPARE(f.listReads(), 1);
        closeAndSettle(f, QStringLiteral("purchaseSecureAssets"));
        QCOMPARE(f.listReads(), 2);
    }
};

TESSALY_TEST(PurchaseOrderToolsTest)

#include "purchase_order_tools_test.moc"
