/*
 * Captures screenshots of the stock pages in two languages at a wide and a narrow window width. It
 * covers the count dialog, barcode count, review list, decision dialog, and the stock card in its
 * full, filtered, empty and failed states. StockScreens seeds three stock movements and gives each
 * image a language-and-width suffix. The single test starts each page as the fixture's one task,
 * waits for it to show, takes the shot, then closes it with Escape and waits for done before
 * starting the next.
 */
#include "core/app_locale.h"
#include "pages/purchasing_stock/stock_card_dialog.h"
#include "pages/purchasing_stock/stock_count_dialog.h"
#include "pages/purchasing_stock/stock_count_review.h"
#include "pages/purchasing_stock/stock_list_view.h"
#include "stock_fixture.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

struct StockScreens : StockFixture {
    QString suffix;

    StockScreens(const QString& language, int width) : StockFixture(QStringLiteral("supervisor"), true)
    {
        AppLocale::instance().setLanguageCode(language);
        // For example -en-560, which keeps the four runs' files apart.
        suffix = QStringLiteral("-%1-%2").arg(language).arg(width);
        // Only the width varies; the height is always 768.
        window.resize(width, 768);
        // Two movements for P1 and one for P2, so the unfiltered card shows 3 rows and the P1
        // filter shows 2.
        sql(
            QStringLiteral("INSERT INTO stock_movements (id, occurred_at, product_id, branch_id, movement_type, "
                           "quantity, balance_after, reference_id, note, actor_id) VALUES "
                           "('M1', '2026-01-01T08:00:00.000', 'P1', 'BRANCH-001', 'PURCHASE', 12, 21, 'PO-1', "
                           "'Penerimaan pembelian', 'USR-001'), "
                           "('M2', '2026-01-02T09:30:00.000', 'P1', 'BRANCH-001', 'SALE', -3, 18, 'SALE-1', '', "
                           "'USR-001'), "
                           "('M3', '2026-01-03T10:45:00.000', 'P2', 'BRANCH-001', 'SALE_RETURN', 0.5, 3, 'RET-1', "
                           "'Retur pelanggan', 'USR-001')"));
    }

    void shoot(const QString& name)
    {
        // Pending events are processed first, so typed text and layout changes are applied before
        // the capture.
        QCoreApplication::processEvents();
        saveScreenshot(QStringLiteral("stock-") + name + suffix);
    }
    void closeShown(const QString& objectName)
    {
        // Waiting on done ensures the task has ended before the next start resets the flag.
        QTest::keyClick(dialog(objectName), Qt::Key_Escape);
        EVENTUALLY_VERIFY(*done);
    }
    void chooseInCard(const QString& typed)
    {
        QLineEdit* field = dialog(QStringLiteral("stockCardDialog"))
                               ->findChild<QLineEdit*>(QStringLiteral("stockCardFilterFieldInput"));
        // Selecting everything first makes the typed text replace the previous filter instead of
        // appending to it.
        field->selectAll();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
    }
    QString cardState() const
    {
        // Returns the message text while the message label is visible, otherwise the list's row
        // count as text, or empty while neither is shown; callers poll it until it settles.
        const QDialog* card = dialog(QStringLiteral("stockCardDialog"));
        const auto* message = card->findChild<QLabel*>(QStringLiteral("stockCardMessage"));
        if (message->isVisible())
            return message->text();
        const auto* list = card->findChild<StockListView*>(QStringLiteral("stockCardList"));
        return list->isVisible() ? QString::number(list->rowCount()) : QString();
    }
};

}  // namespace

class StockScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QApplication::setDoubleClickInterval(0); }

    void screens_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("id-wide") << "id" << 1366;
        QTest::newRow("en-wide") << "en" << 1366;
        QTest::newRow("id-narrow") << "id" << 560;
        QTest::newRow("en-narrow") << "en" << 560;
    }

    void screens()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        StockScreens f(language, width);

        f.countProduct(QStringLiteral("P1"));
        EVENTUALLY_VERIFY(f.countDialog());
        // A count of 7 against P1's stock of 9, with a reason, is shot before anything is saved.
        QTest::keyClicks(f.countInput(), QStringLiteral("7"));
        f.reasonInput()->setPlainText(QStringLiteral("Dua bungkus rusak"));
        f.shoot(QStringLiteral("count"));
        f.closeShown(QStringLiteral("stockCountDialog"));

        f.start(runBarcodeStockCount(*f.workspace, *f.shell, &f.window));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("stockCountBarcodeDialog")));
        // P1's barcode is typed but not submitted before the shot.
        QTest::keyClicks(f.dialog(QStringLiteral("stockCountBarcodeDialog"))->findChild<QLineEdit*>(), "8991");
        f.shoot(QStringLiteral("barcode"));
        f.closeShown(QStringLiteral("stockCountBarcodeDialog"));

        // The review needs the server's master data and no pending uploads. The list holds one
        // count for a local product and one for an unknown product that carries its own name.
        f.scriptServerShop();
        f.sql(QStringLiteral("UPDATE sync_queue SET status = 'synced'"));
        f.server.script("GET", kStockCountsPath,
                        FakeAnswer::json(200, R"([{"id":"C1","product_id":"P1","system_stock":9,"physical_stock":7,)"
                                              R"("difference":-2,"reason":"Dua bungkus rusak","status":"PENDING"},)"
                                              R"({"id":"C2","product_id":"X9","product_name":"Teh Melati",)"
                                              R"("system_stock":3.0,"physical_stock":4.0,"difference":1.0,)"
                                              R"("reason":"Salah hitung kemarin","status":"PENDING"}])"));
        f.start(runStockCountReview(*f.workspace, *f.shell, &f.window));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("stockCountReviewDialog")) || *f.done);
        QCOMPARE(f.shell->notices.join(QLatin1Char('|')), QString());
        f.shoot(QStringLiteral("review"));
        auto* list = f.dialog(QStringLiteral("stockCountReviewDialog"))->findChild<StockListView*>();
        // Clicking the first row opens its decision dialog.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(0, 0)).center());
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("stockCountDecisionDialog")));
        QTest::keyClicks(f.dialog(QStringLiteral("stockCountDecisionDialog"))->findChild<QPlainTextEdit*>(),
                         QStringLiteral("Sudah dicek ulang"));
        f.shoot(QStringLiteral("decision"));
        f.closeShown(QStringLiteral("stockCountDecisionDialog"));

        // The server's stock card answers empty, yet the card is expected to show the three local
        // movements.
        f.server.script("GET", QStringLiteral("/api/v1/operations/stock-card"), FakeAnswer::json(200, "[]"));
        f.start(runStockCardDialog(*f.workspace, &f.window));
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("stockCardDialog")));
        EVENTUALLY_COMPARE(f.cardState(), QStringLiteral("3"));
        f.shoot(QStringLiteral("card-all"));
        // Filtering by P1 leaves its two movements.
        f.chooseInCard(QStringLiteral("P1"));
        EVENTUALLY_COMPARE(f.cardState(), QStringLiteral("2"));
        f.shoot(QStringLiteral("card-product"));
        f.closeShown(QStringLiteral("stockCardDialog"));

        // With every movement deleted, the card shows its empty message.
        f.sql(QStringLiteral("DELETE FROM stock_movements"));
        f.start(runStockCardDialog(*f.workspace, &f.window));
        EVENTUALLY_COMPARE(f.cardState(), QStringLiteral("Belum ada pergerakan stok di cabang ini."));
        f.shoot(QStringLiteral("card-empty"));
        f.closeShown(QStringLiteral("stockCardDialog"));

        // Dropping the table makes the local load fail, which gives the failure message prefix.
        f.sql(QStringLiteral("DROP TABLE stock_movements"));
        f.start(runStockCardDialog(*f.workspace, &f.window));
        EVENTUALLY_VERIFY(f.cardState().startsWith(QStringLiteral("Kartu stok gagal dimuat: ")));
        f.shoot(QStringLiteral("card-failed"));
        f.closeShown(QStringLiteral("stockCardDialog"));
    }
};

TESSALY_TEST(StockScreenshotsTest)

#include "stock_screenshots_test.moc"
