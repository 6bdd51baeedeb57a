/*
 * Tests the stock card dialog. It lists the branch's stock movements newest first, filters them to
 * one product or all products through a typed selector, and shows a message when there is nothing
 * to show or the read fails. It also checks that a slow answer for an earlier choice never
 * replaces the rows of a later one. CardFixture writes movement rows straight into the local
 * database, opens the dialog as a task and reads back what the dialog's stacked widget currently
 * shows. A list page yields row titles, and a label page yields its message text.
 */
#include "pages/purchasing_stock/stock_card_dialog.h"

#include "core/fake_clock.h"
#include "pages/purchasing_stock/stock_list_view.h"
#include "stock_fixture.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTest>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Base path of the server's stock card endpoint; the tests append the branch and product query.
const QString kStockCardPath = QStringLiteral("/api/v1/operations/stock-card");

struct CardFixture : StockFixture {
    using StockFixture::StockFixture;

    // Every inserted row is a SALE in BRANCH-001 with balance_after 1, reference "REF-" plus the
    // id, and actor USR-001. This is why the expected rows read "Stok 1.0" and "Ref: REF-M3".
    void addMovement(const QString& id, const QString& productId, const QString& occurredAt, double quantity)
    {
        sql(QStringLiteral("INSERT INTO stock_movements (id, occurred_at, product_id, branch_id, movement_type, "
                           "quantity, balance_after, reference_id, actor_id) VALUES (?, ?, ?, 'BRANCH-001', 'SALE', ?, "
                           "1, ?, 'USR-001')"),
            {id, occurredAt, productId, quantity, QStringLiteral("REF-") + id});
    }
    // Starts the dialog task; the tests later wait on done for it to end.
    void openCard() { start(runStockCardDialog(*workspace, &window)); }
    QDialog* card() const { return dialog(QStringLiteral("stockCardDialog")); }
    StockListView* list() const { return card()->findChild<StockListView*>(QStringLiteral("stockCardList")); }
    // Returns the current page of the dialog's stacked widget, which is either the list or the
    // message label.
    QWidget* shownPart() const { return card()->findChild<QStackedWidget*>()->currentWidget(); }
    // Returns nothing while the message page shows, so a test never reads rows that are hidden
    // behind a message.
    QStringList titles() const
    {
        QStringList shown;
        if (shownPart() != list())
            return shown;
        for (qsizetype i = 0; i < list()->rowCount(); ++i)
            shown.append(list()->rowAt(i).title);
        return shown;
    }
    // Empty unless the message label is the page shown.
    QString message() const
    {
        auto* label = card()->findChild<QLabel*>(QStringLiteral("stockCardMessage"));
        return shownPart() == label ? label->text() : QString();
    }
    // Types into the selector and takes its first suggestion.
    void choose(const QString& typed)
    {
        QLineEdit* field = card()->findChild<QLineEdit*>(QStringLiteral("stockCardFilterFieldInput"));
        field->selectAll();
        QTest::keyClicks(field, typed);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

}  // namespace

class StockCardTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A zero interval keeps the test's quick successive clicks from counting as double-clicks.
    void init() { QApplication::setDoubleClickInterval(0); }

    void theCardListsTheBranchsMovementsForAllOrOneProduct()
    {
        CardFixture f;
        // Three movements on three days, two for P1 and one for P2, with quantities -2, 0 and 5.
        f.addMovement(QStringLiteral("M1"), QStringLiteral("P1"), QStringLiteral("2026-01-01T08:00:00.000"), -2);
        f.addMovement(QStringLiteral("M2"), QStringLiteral("P2"), QStringLiteral("2026-01-02T08:00:00.000"), 0);
        f.addMovement(QStringLiteral("M3"), QStringLiteral("P1"), QStringLiteral("2026-01-03T08:00:00.000"), 5);
        f.openCard();
        EVENTUALLY_VERIFY(f.card());
        // Expected order is newest first (M3, M2, M1). Quantities are signed with one decimal, so
        // zero shows as "+0.0".
        const QStringList all{QStringLiteral("Kopi Bubuk · +5.0 pcs"), QStringLiteral("Gula Pasir · +0.0 kg"),
                              QStringLiteral("Kopi Bubuk · -2.0 pcs")};
        EVENTUALLY_COMPARE(f.titles(), all);
        QCOMPARE(f.card()->findChild<QLineEdit*>(QStringLiteral("stockCardFilterFieldInput"))->text(),
                 QStringLiteral("Semua produk"));
        // The subtitle shows the movement type, the time without the "T" and milliseconds, then
        // the reference and actor.
        QCOMPARE(f.list()->rowAt(0).subtitle,
                 QStringLiteral("SALE · 2026-01-03 08:00:00\nRef: REF-M3 · Pelaku: USR-001"));
        QCOMPARE(f.list()->rowAt(0).trailing, QStringLiteral("Stok 1.0"));

        // "gula" matches by name and "P1" by id. After a choice, the field shows "id · name", for
        // example "P2 · Gula Pasir".
        f.choose(QStringLiteral("gula"));
        EVENTUALLY_COMPARE(f.titles(), QStringList{QStringLiteral("Gula Pasir · +0.0 kg")});
        QCOMPARE(f.card()->findChild<QLineEdit*>(QStringLiteral("stockCardFilterFieldInput"))->text(),
                 QStringLiteral("P2 · Gula Pasir"));
        f.choose(QStringLiteral("P1"));
        // The P1 filter keeps the first and third rows of the full list.
        EVENTUALLY_COMPARE(f.titles(), (QStringList{all.at(0), all.at(2)}));
        f.choose(QStringLiteral("semua"));
        EVENTUALLY_COMPARE(f.titles(), all);

        // Escape closes the card and ends the task.
        QTest::keyClick(f.card(), Qt::Key_Escape);
        EVENTUALLY_VERIFY(*f.done);
    }

    void anEmptyOrUnreadableCardSaysSo_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("empty") << QString() << "Belum ada pergerakan stok di cabang ini.";
        // Dropping the movements table makes the read fail, so the message starts with the failure
        // prefix.
        QTest::newRow("failed read") << "DROP TABLE stock_movements"
                                     << "Kartu stok gagal dimuat: ";
    }

    void anEmptyOrUnreadableCardSaysSo()
    {
        QFETCH(QString, damage);
        QFETCH(QString, message);
        CardFixture f;
        if (!damage.isEmpty())
            f.sql(damage);
        f.openCard();
        EVENTUALLY_VERIFY(f.card());
        EVENTUALLY_VERIFY(f.message().startsWith(message));
        // The empty case must show exactly its message. The failed read must add error text after
        // the prefix.
        QVERIFY(damage.isEmpty() ? f.message() == message : f.message().size() > message.size());
    }

    void onlyTheLatestChoiceIsShown()
    {
        // A supervisor on the server, so choices send requests to the scripted endpoint.
        CardFixture f(QStringLiteral("supervisor"), true);
        f.addMovement(QStringLiteral("M1"), QStringLiteral("P1"), QStringLiteral("2026-01-01T08:00:00.000"), -2);
        f.addMovement(QStringLiteral("M2"), QStringLiteral("P2"), QStringLiteral("2026-01-02T08:00:00.000"), 1);
        // The all-products answer is an empty list, yet the two local movements still show at the
        // next check.
        f.server.script("GET", kStockCardPath + QStringLiteral("?branchId=BRANCH-001"), FakeAnswer::json(200, "[]"));
        // Kopi's server answer never comes; Gula's comes at once.
        f.server.script("GET", kStockCardPath + QStringLiteral("?branchId=BRANCH-001&productId=P1"),
                        FakeAnswer::stall());
        f.server.script("GET", kStockCardPath + QStringLiteral("?branchId=BRANCH-001&productId=P2"),
                        FakeAnswer::json(200, "[]"));
        f.openCard();
        EVENTUALLY_VERIFY(f.card());
        EVENTUALLY_COMPARE(f.titles().size(), 2);
        f.choose(QStringLiteral("P1"));
        // Waits until the P1 request has actually been sent, so it is still pending when P2 is
        // chosen.
        EVENTUALLY_COMPARE(
            f.server.requestsTo(kStockCardPath + QStringLiteral("?branchId=BRANCH-001&productId=P1")).size(), 1);
        f.choose(QStringLiteral("P2"));
        EVENTUALLY_COMPARE(f.titles(), QStringList{QStringLiteral("Gula Pasir · +1.0 kg")});
        // Kopi's request gives up; its rows (this device's alone) come after Gula's and are not shown.
        f.clock.advance(60s);
        for (int round = 0; round < 5; ++round)
            QCoreApplication::processEvents();
        QCOMPARE(f.titles(), QStringList{QStringLiteral("Gula Pasir · +1.0 kg")});
    }
};

TESSALY_TEST(StockCardTest)

#include "stock_card_test.moc"
