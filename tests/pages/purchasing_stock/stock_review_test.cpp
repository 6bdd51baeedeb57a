/*
 * Tests the supervisor's review of pending stock counts against a scripted fake server. The review
 * should list pending counts only after this device's queued counts are sent, open a decision
 * dialog for a clicked row, and post an approval or rejection. ReviewFixture stores one local
 * count and accepts its upload, and each test scripts the list and decision answers before
 * openReview starts the flow. Tests wait for either the list or the task's end, then check
 * notices, requests, headers and the stored status.
 */
#include "pages/purchasing_stock/stock_count_review.h"

#include "core/app_locale.h"
#include "pages/purchasing_stock/stock_list_view.h"
#include "stock_fixture.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The server's list: this device's count (id given) and one from another device, both pending, and a decided one.
QByteArray serverCounts(const QString& localId, const QString& localStatus)
{
    // Only the first entry takes the given id and status. The second has a quoted system_stock and
    // lowercase pending, and the third is decided, so with PENDING passed in the review shows two
    // rows.
    return QString::fromUtf8(
               R"([{"id":"%1","branch_id":"BRANCH-001","product_id":"P1","product_name":"Kopi Server",)"
               R"("system_stock":9,"physical_stock":7.0,"difference":-2,"reason":"Barang rusak","status":"%2",)"
               R"("approved_by":"USR-001","approved_at":"2026-01-02T10:00:00Z","decision_note":"cek ulang"},)"
               R"({"id":"OTHER","branch_id":"BRANCH-001","product_id":"X9","product_name":"Teh Lain",)"
               R"("system_stock":"3","physical_stock":3.5,"difference":0.5,"status":"pending"},)"
               R"({"id":"DONE","product_id":"P2","status":"APPROVED"}])")
        .arg(localId, localStatus)
        .toUtf8();
}

// Server-backed StockFixture with one of this device's counts already stored; localId holds that
// count's id.
struct ReviewFixture : StockFixture {
    QString localId;

    ReviewFixture() : StockFixture(QStringLiteral("supervisor"), true)
    {
        scriptServerShop();
        // The products' own uploads went up long ago; only the count waits.
        sql(QStringLiteral("UPDATE sync_queue SET status = 'synced'"));
        // A physical 7 against P1's stock of 9 leaves a difference, and the reason is long enough;
        // the server list later echoes localId back.
        localId = storeCount(7, QStringLiteral("Barang rusak"));
        // Accepts the queued count's upload; theListWaitsUntilTheDevicesCountsAreSent scripts this
        // path again with a 500.
        server.script("POST", kStockCountsPath, FakeAnswer::json(200, "{}"));
    }

    // Starts the whole review as the fixture's single task; done turns true only when the flow
    // ends.
    void openReview() { start(runStockCountReview(*workspace, *shell, &window)); }
    QDialog* list() const { return dialog(QStringLiteral("stockCountReviewDialog")); }
    QDialog* decision() const { return dialog(QStringLiteral("stockCountDecisionDialog")); }
    // Searches the decision dialog only, so that dialog must already be shown.
    QPushButton* button(const QString& name) const { return decision()->findChild<QPushButton*>(name); }
    void chooseRow(int row)
    {
        auto* view = list()->findChild<StockListView*>(QStringLiteral("stockCountReviewList"));
        // Clicks the centre of the row's visual rectangle in the viewport, which is where the view
        // takes mouse input.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                          view->visualRect(view->model()->index(row, 0)).center());
    }
};

}  // namespace

class StockReviewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A zero double-click interval keeps clicks from successive steps from pairing into a
    // double-click.
    void init() { QApplication::setDoubleClickInterval(0); }

    void aDecisionIsPostedWithItsTokenAndTheServersStateApplied_data()
    {
        // Each row names the button to press, the decision expected in the posted body and stored
        // status, and the one notice expected afterwards.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("decision");
        QTest::addColumn<QString>("notice");
        QTest::newRow("approve") << "stockCountApprove"
                                 << "APPROVED"
                                 << "Stok opname disetujui di server";
        QTest::newRow("reject") << "stockCountReject"
                                << "REJECTED"
                                << "Stok opname ditolak di server";
    }

    void aDecisionIsPostedWithItsTokenAndTheServersStateApplied()
    {
        QFETCH(QString, button);
        QFETCH(QString, decision);
        QFETCH(QString, notice);
        ReviewFixture f;
        // The answers are listed in order: the first GET lists the count as PENDING and the second
        // shows the chosen decision, which the stored row is expected to take.
        f.server.script("GET", kStockCountsPath,
                        QList<FakeAnswer>{FakeAnswer::json(200, serverCounts(f.localId, "PENDING")),
                                          FakeAnswer::json(200, serverCounts(f.localId, decision))});
        // For example, kStockCountsPath + "/" + localId + "/decision".
        const QString decisionPath = kStockCountsPath + QLatin1Char('/') + f.localId + QStringLiteral("/decision");
        f.server.script("POST", decisionPath, FakeAnswer::json(200, "{}"));
        // The shell hands this token out when authorization is asked; it must arrive as the
        // X-Sensitive-Action-Token header.
        f.shell->sensitiveToken = QStringLiteral("token-1");
        f.openReview();

        // Waiting for either the list or the task's end makes a failed load reach the next checks
        // at once, instead of waiting for a list that never appears.
        EVENTUALLY_VERIFY(f.list() || *f.done);
        QCOMPARE(f.shell->notices.join(QLatin1Char('|')), QString());
        // The device's own count reached the server before the list was read.
        QCOMPARE(f.queuedCounts(), 1);
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM sync_queue WHERE status = 'pending'")), 0);
        auto* view = f.list()->findChild<StockListView*>(QStringLiteral("stockCountReviewList"));
        // Two rows: the decided entry is left out.
        QCOMPARE(view->rowCount(), 2);
        // The title uses the local product name rather than the server's product_name; the
        // subtitle puts system and physical stock on one line and the reason below.
        QCOMPARE(view->rowAt(0).title, QStringLiteral("Kopi Bubuk"));
        QCOMPARE(view->rowAt(0).subtitle, QStringLiteral("Sistem: 9  ·  Fisik: 7.0\nBarang rusak"));
        QCOMPARE(view->rowAt(1).title, QStringLiteral("Teh Lain"));
        f.chooseRow(0);

        EVENTUALLY_VERIFY(f.decision());
        // The headline, unlike the row title, uses the server's product name together with the
        // difference.
        QVERIFY(showsText(f.decision(), QStringLiteral("Kopi Server · Selisih -2")));
        auto* note = f.decision()->findChild<QPlainTextEdit*>();
        QCOMPARE(f.decision()->focusWidget(), note);
        // " abcd" trims to four characters, so both buttons stay disabled; adding "e " makes five
        // and enables them.
        QTest::keyClicks(note, QStringLiteral(" abcd"));
        QVERIFY(!f.button(QStringLiteral("stockCountApprove"))->isEnabled());
        QVERIFY(!f.button(QStringLiteral("stockCountReject"))->isEnabled());
        QTest::keyClicks(note, QStringLiteral("e "));
        QVERIFY(f.button(QStringLiteral("stockCountApprove"))->isEnabled());
        QVERIFY(f.button(QStringLiteral("stockCountReject"))->isEnabled());
        // Enter decides nothing, not even on a focused decision button.
        f.button(button)->setFocus();
        // Return on the focused button and Enter in the note must both leave the dialog open.
        QTest::keyClick(f.button(button), Qt::Key_Return);
        QTest::keyClick(note, Qt::Key_Enter);
        QVERIFY(f.decision());
        QTest::mouseClick(f.button(button), Qt::LeftButton);

        EVENTUALLY_VERIFY(*f.done);
        // Exactly one authorization request, with its action code and message.
        QCOMPARE(f.shell->authorizations,
                 QStringList{
                     QStringLiteral("STOCK_ADJUSTMENT: Keputusan stok opname memerlukan verifikasi Authenticator.")});
        const QList<FakeRequest> posted = f.server.requestsTo(decisionPath);
        QCOMPARE(posted.size(), 1);
        QCOMPARE(posted.first().header("X-Sensitive-Action-Token"), QByteArray("token-1"));
        // Only the presence of the idempotency key is checked, because its value is not
        // predictable.
        QVERIFY(!posted.first().header("X-Idempotency-Key").isEmpty());
        // The note is sent trimmed: " abcde " becomes abcde.
        QCOMPARE(toJsonText(posted.first().bodyJson()),
                 QStringLiteral(R"({"decision":"%1","note":"abcde"})").arg(decision));
        const Row stored = f.rows(QStringLiteral("SELECT status, decision_note FROM stock_opnames")).first();
        QCOMPARE(stored.text("status"), decision);
        // The stored note comes from the server's second answer, not from the typed note.
        QCOMPARE(stored.text("decision_note"), QStringLiteral("cek ulang"));
        QCOMPARE(f.shell->notices, QStringList{notice});
    }

    void theListWaitsUntilTheDevicesCountsAreSent()
    {
        ReviewFixture f;
        // The upload of the device's count fails with 500, so the list must never be requested and
        // the flow ends with a single notice.
        f.server.script("POST", kStockCountsPath, FakeAnswer::json(500, R"({"message":"down"})"));
        f.openReview();
        EVENTUALLY_VERIFY(*f.done);
        QCOMPARE(f.shell->notices.size(), 1);
        QVERIFY(f.shell->notices.first().startsWith(QStringLiteral("Daftar stok opname belum tersedia: ")));
        // The list is fetched with a branchId query, and nothing may have been sent there.
        QVERIFY(f.server.requestsTo(kStockCountsPath + QStringLiteral("?branchId=BRANCH-001")).isEmpty());
        QVERIFY(!f.list());
    }

    void withoutPendingCountsTheListSaysSo()
    {
        ReviewFixture f;
        // Switched before opening, so the empty-list message is built in English.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        // MATCHED is not pending, so the list has no rows.
        f.server.script("GET", kStockCountsPath, FakeAnswer::json(200, R"([{"id":"DONE","status":"MATCHED"}])"));
        f.openReview();
        EVENTUALLY_VERIFY(f.list() || *f.done);
        QCOMPARE(f.shell->notices.join(QLatin1Char('|')), QString());
        QVERIFY(showsText(f.list(), QStringLiteral("No stock counts are awaiting review.")));
        // Escape closes the list without a decision, and no notice may follow.
        QTest::keyClick(f.list(), Qt::Key_Escape);
        EVENTUALLY_VERIFY(*f.done);
        QVERIFY(f.shell->notices.isEmpty());
    }

    void aFailedDecisionAsksToCheckTheListAgain_data()
    {
        // authorized decides whether the shell supplies a token; without one the test expects no
        // decision post and no notice.
        QTest::addColumn<bool>("authorized");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("server refuses")
            << true
            << QStringList{
                   "Keputusan belum dapat dipastikan: Server menemukan data transaksi yang perlu diperbaiki. "
                   "Buka penyebab lalu coba kirim kembali.. Periksa kembali daftar stok opname."};
        QTest::newRow("no authenticator token") << false << QStringList{};
    }

    void aFailedDecisionAsksToCheckTheListAgain()
    {
        QFETCH(bool, authorized);
        QFETCH(QStringList, notices);
        ReviewFixture f;
        f.server.script("GET", kStockCountsPath, FakeAnswer::json(200, serverCounts(f.localId, "PENDING")));
        // OTHER is the other device's count, shown as row 1, and its decision answers 422.
        f.server.script("POST", kStockCountsPath + QStringLiteral("/OTHER/decision"),
                        FakeAnswer::json(422, R"({"message":"ditolak"})"));
        if (authorized)
            f.shell->sensitiveToken = QStringLiteral("token-1");
        f.openReview();
        EVENTUALLY_VERIFY(f.list() || *f.done);
        QCOMPARE(f.shell->notices.join(QLatin1Char('|')), QString());
        f.chooseRow(1);
        EVENTUALLY_VERIFY(f.decision());
        // "hitung ulang" has more than five characters, so approving becomes possible.
        QTest::keyClicks(f.decision()->findChild<QPlainTextEdit*>(), QStringLiteral("hitung ulang"));
        QTest::mouseClick(f.button(QStringLiteral("stockCountApprove")), Qt::LeftButton);
        EVENTUALLY_VERIFY(*f.done);
        QCOMPARE(f.shell->notices, notices);
        QCOMPARE(f.server.requestsTo(kStockCountsPath + QStringLiteral("/OTHER/decision")).size(), authorized ? 1 : 0);
    }
};

TESSALY_TEST(StockReviewTest)

#include "stock_review_test.moc"
