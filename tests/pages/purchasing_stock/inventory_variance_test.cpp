/*
 * Exercises the inventory variance dialog through TransferFixture, which supplies the workspace,
 * the recording shell, the fake server and the window. VarianceFixture opens the dialog with
 * showInventoryVariances and finds its list view and message label by object name. It also counts
 * fetches of the branch's variance list to see when the list reloads. Resolving a row presses its
 * button, fills the note dialog that opens and saves it. The tests then check the POST body, the
 * shell's notices and whether the list was fetched again.
 */
#include "pages/purchasing_stock/inventory_variances.h"
#include "pages/purchasing_stock/stock_transfer_list_view.h"
#include "stock_transfer_fixture.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// V1 is a full record of BRANCH-001. V2 spells its branch key as branchId, has no product name and
// gives its difference as a string. V3 belongs to BRANCH-002. Only V1 and V2 are listed; V2 takes
// its product id as title and shows "-" for its branch and sale, with an empty reason.
const QByteArray kVarianceList =
    R"([{"id":"V1","branch_id":"BRANCH-001","product_name":"Kopi Bubuk","product_id":"P1","difference":-2,)"
    R"("sale_id":"S-9","reason":"Stok minus"},)"
    R"({"id":"V2","branchId":"BRANCH-001","product_id":"P2","difference":"0.5"},)"
    R"({"id":"V3","branch_id":"BRANCH-002","product_id":"P1","difference":1}])";

struct VarianceFixture : TransferFixture {
    using TransferFixture::TransferFixture;

    // start receives the task returned by showInventoryVariances; the offline test waits on the
    // fixture's done flag to know that the task ended.
    void openVariances() { start(showInventoryVariances(*workspace, *shell, &window)); }
    StockActionListView* list() const
    {
        return shownList(QStringLiteral("inventoryVarianceDialog"), QStringLiteral("inventoryVarianceList"));
    }
    // Returns an empty string while the dialog is missing or the message label is absent or
    // hidden, so a comparison passes only once the text is on screen.
    QString message() const
    {
        QDialog* shown = dialog(QStringLiteral("inventoryVarianceDialog"));
        auto* label = shown ? shown->findChild<QLabel*>(QStringLiteral("inventoryVarianceMessage")) : nullptr;
        return label && label->isVisible() ? label->text() : QString();
    }
    // Each GET of the branch's list counts once: 1 after opening, 2 after a reload.
    qsizetype loads() const { return server.requestsTo(kBranchVariances).size(); }
    // Presses "Selesaikan" on the row and saves the note as typed.
    void resolve(qsizetype row, const QString& note)
    {
        // A failed check here only returns from this helper; the test is already marked as failed.
        QVERIFY(list()->pressButton(row, QStringLiteral("resolve")));
        QDialog* asked = nullptr;
        EVENTUALLY_VERIFY((asked = dialog(QStringLiteral("inventoryVarianceResolveDialog"))));
        // The note field is a wrapper widget, and the text goes into the plain text editor inside
        // it.
        auto* input = asked->findChild<QWidget*>(QStringLiteral("inventoryVarianceNote"))->findChild<QPlainTextEdit*>();
        input->setPlainText(note);
        press(asked, QStringLiteral("inventoryVarianceSave"));
    }
};

}  // namespace

class InventoryVarianceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A zero double-click interval keeps clicks made in quick succession from being read as double
    // clicks.
    void init() { QApplication::setDoubleClickInterval(0); }

    void variancesNeedTheServer()
    {
        // Built with false, the dialog reports that it needs the server. The shell gets one
        // notice, and no variance request is made.
        VarianceFixture f(false);
        f.openVariances();
        EVENTUALLY_VERIFY(*f.done);
        QCOMPARE(f.shell->notices,
                 QStringList{QStringLiteral("Pemeriksaan selisih stok membutuhkan koneksi ke server")});
        QVERIFY(f.server.requestsTo(kVariancesPath).isEmpty());
    }

    void theBranchsOpenVariancesAreListed()
    {
        VarianceFixture f;
        f.server.script("GET", kBranchVariances, FakeAnswer::json(200, kVarianceList));
        f.openVariances();
        StockActionListView* list = f.list();
        // V3 of another branch is left out, so two rows remain.
        QCOMPARE(list->rowCount(), 2);
        QCOMPARE(list->rowAt(0).title, QStringLiteral("Kopi Bubuk"));
        QCOMPARE(list->rowAt(0).subtitle,
                 QStringLiteral("Cabang BRANCH-001 · Selisih -2 unit\nTransaksi S-9 · Stok minus"));
        QCOMPARE(list->rowAt(1).title, QStringLiteral("P2"));
        QCOMPARE(list->rowAt(1).subtitle, QStringLiteral("Cabang - · Selisih 0.5 unit\nTransaksi - · "));
        QCOMPARE(list->rowAt(1).buttons.first().text, QStringLiteral("Selesaikan"));
    }

    void anEmptyOrFailedListSaysSo_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        // Three cases each end with a message in the dialog: a list holding only another branch's
        // record, a 403 status, and an object instead of an array.
        QTest::newRow("none of the branch")
            << 200 << QByteArray(R"([{"id":"V3","branch_id":"BRANCH-002"}])") << "Tidak ada selisih stok terbuka.";
        QTest::newRow("refused") << 403 << QByteArray("{}") << "Server menolak daftar selisih stok (HTTP 403)";
        QTest::newRow("no list") << 200 << QByteArray(R"({"items":[]})") << "Format selisih stok tidak valid";
    }
    void anEmptyOrFailedListSaysSo()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        VarianceFixture f;
        f.server.script("GET", kBranchVariances, FakeAnswer::json(status, body));
        f.openVariances();
        EVENTUALLY_COMPARE(f.message(), message);
    }

    void aResolvedVarianceReloadsTheList()
    {
        VarianceFixture f;
        // The first answer lists V1 and V2. The second, used by the reload after resolving, holds
        // only V2.
        f.server.script("GET", kBranchVariances,
                        QList<FakeAnswer>{FakeAnswer::json(200, kVarianceList),
                                          FakeAnswer::json(200, R"([{"id":"V2","branch_id":"BRANCH-001"}])")});
        const QString resolvePath = kVariancesPath + QStringLiteral("/V1/resolve");
        f.server.script("POST", resolvePath, FakeAnswer::reply(200));
        f.openVariances();
        // The field takes 1,000 characters and no more.
        f.resolve(0, QString(1001, QLatin1Char('x')));
        EVENTUALLY_COMPARE(f.shell->notices, QStringList{QStringLiteral("Selisih stok telah diselesaikan")});
        // The list reloads once after the success, dropping V1 and leaving one row.
        EVENTUALLY_COMPARE(f.list()->rowCount(), 1);
        QCOMPARE(f.loads(), 2);
        // The saved note holds 1,000 of the 1,001 typed characters.
        QCOMPARE(toJsonText(f.server.requestsTo(resolvePath).first().bodyJson()),
                 QStringLiteral(R"({"note":"%1"})").arg(QString(1000, QLatin1Char('x'))));
    }

    void aShortNoteOrARefusalLeavesTheVarianceListed_data()
    {
        QTest::addColumn<QString>("note");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("notices");
        // The four-character note, which includes its trailing space, is stopped before any
        // request is sent. The 409 case sends one request and reports the refusal.
        QTest::newRow("four characters") << "cek " << 200 << QStringList();
        QTest::newRow("refused") << "dicek ulang" << 409
                                 << QStringList{"Server menolak penyelesaian selisih (HTTP 409)"};
    }
    void aShortNoteOrARefusalLeavesTheVarianceListed()
    {
        QFETCH(QString, note);
        QFETCH(int, status);
        QFETCH(QStringList, notices);
        VarianceFixture f;
        f.server.script("GET", kBranchVariances, FakeAnswer::json(200, kVarianceList));
        const QString resolvePath = kVariancesPath + QStringLiteral("/V1/resolve");
        f.server.script("POST", resolvePath, FakeAnswer::reply(status));
        f.openVariances();
        f.resolve(0, note);
        // Waiting for the row to stop being busy ensures the save attempt has ended before notices
        // and requests are counted.
        EVENTUALLY_VERIFY(!f.list()->isBusy(0));
        QCOMPARE(f.shell->notices, notices);
        // The request count equals the notice count: 0 for the short note, 1 for the refusal.
        // Neither case reloads the list.
        QCOMPARE(f.server.requestsTo(resolvePath).size(), notices.size());
        QCOMPARE(f.list()->rowCount(), 2);
        QCOMPARE(f.loads(), 1);
    }
};

TESSALY_TEST(InventoryVarianceTest)

#include "inventory_variance_test.moc"
