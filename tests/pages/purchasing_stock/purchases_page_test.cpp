/*
 * Tests the purchases page end to end on a seeded shop: the list and its search, role-dependent
 * actions, the detail dialog, read failures, purchase returns and the compact layout. Each test
 * builds a PageFixture, which seeds the database, loads the workspace and then shows the page. The
 * tests drive the page through clicks and help events on the list viewport, then check the shown
 * ids, the visible dialogs, the shell's recorded notices and the database rows. Dialogs open
 * asynchronously, so the tests wait for them with EVENTUALLY_VERIFY or EVENTUALLY_COMPARE.
 */
#include "pages/purchasing_stock/purchases_page.h"
#include "core/app_locale.h"
#include "pages/purchasing_stock/purchase_card_delegate.h"
#include "pages/purchasing_stock/purchase_list_model.h"
#include "purchasing_fixture.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/lists/list_search_field.h"
#include "ui/lists/page_header.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <QToolTip>

#include <memory>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The seeded shop on the page, shown at the width.
struct PageFixture : PurchasingFixture {
    std::unique_ptr<PurchasesPage> page;

    // The shop is seeded before the page is built, so the page starts from a loaded workspace.
    // processEvents lets the show and the first layout finish before any row rectangle is read.
    explicit PageFixture(const QString& role = QStringLiteral("admin"), int width = 1100) : PurchasingFixture(role)
    {
        seedShop();
        page = std::make_unique<PurchasesPage>(*workspace, *shell, &window);
        page->resize(width, 700);
        page->show();
        QCoreApplication::processEvents();
    }

    QListView* view() const { return page->view(); }
    // Ids in model row order, which is the order the search leaves them in.
    QStringList shownIds() const
    {
        QStringList ids;
        for (int row = 0; row < page->model()->rowCount(); ++row)
            ids.append(page->model()->purchaseAt(row).id);
        return ids;
    }
    QString subtitle() const { return page->findChild<QLabel*>(QStringLiteral("pageSubtitle"))->text(); }
    void search(const QString& text) { page->findChild<ListSearchField*>()->setText(text); }
    QRect rowRect(int row) const { return view()->visualRect(page->model()->index(row)); }
    void clickRow(int row)
    {
        // Clicks 60 pixels right of and 20 pixels below the card's top-left corner.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {}, rowRect(row).topLeft() + QPoint(60, 20));
    }
    void clickReturnOf(int row)
    {
        // The click lands on the centre of the return button that the delegate places inside the
        // row's rectangle.
        QTest::mouseClick(view()->viewport(), Qt::LeftButton, {},
                          PurchaseCardDelegate::returnButtonRect(rowRect(row)).center());
    }
    // Sends a tool-tip help event to the viewport at the return button's centre and reads the tip
    // that results. The tip is hidden again afterwards, so a later call cannot read stale text.
    QString returnToolTipOf(int row)
    {
        const QPoint at = PurchaseCardDelegate::returnButtonRect(rowRect(row)).center();
        QHelpEvent help(QEvent::ToolTip, at, view()->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view()->viewport(), &help);
        const QString text = QToolTip::text();
        QToolTip::hideText();
        return text;
    }
    bool shows(const QString& objectName) const
    {
        auto* widget = page->findChild<QWidget*>(objectName);
        // isVisibleTo checks visibility relative to the page, so hidden parents count. A missing
        // widget counts as not shown.
        return widget && widget->isVisibleTo(page.get());
    }
    QString title(QDialog* dialog) const { return dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(); }
    // Gives one string per entry with that object name, made of the entry's label texts joined by
    // '|' in findChildren order.
    QStringList texts(QDialog* dialog, const QString& entryName) const
    {
        QStringList found;
        for (QWidget* entry : dialog->findChildren<QWidget*>(entryName)) {
            QStringList parts;
            for (QLabel* label : entry->findChildren<QLabel*>())
                parts.append(label->text());
            found.append(parts.join(QLatin1Char('|')));
        }
        return found;
    }
};

}  // namespace

class PurchasesPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theHeaderCountsEveryPurchaseWhileTheSearchFilters()
    {
        PageFixture f;
        QAbstractItemModelTester tester(f.page->model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The seeded purchases come out newest first, as PO-1, PO-2, PO-3.
        QCOMPARE(f.shownIds(), (QStringList{"PO-1", "PO-2", "PO-3"}));
        // The header sums all three purchases. Totals 100,000 + 50,000 + 30,000 minus payments 0 +
        // 50,000 + 10,000 leaves a debt of 120,000.
        QCOMPARE(f.subtitle(), "3 dokumen · utang Rp120.000");
        f.search(QStringLiteral("tempo"));
        QCOMPARE(f.shownIds(), QStringList{"PO-1"});
        // The header ignores the search: it still counts all three after the list is filtered to
        // one.
        QCOMPARE(f.subtitle(), "3 dokumen · utang Rp120.000");
        // The words match across different fields of one purchase: "maju" matches PO-2's supplier
        // name and "faktur" matches its note.
        f.search(QStringLiteral("maju faktur"));
        QCOMPARE(f.shownIds(), QStringList{"PO-2"});
        // The raw supplier id still matches, even though SUP-GONE has no supplier record.
        f.search(QStringLiteral("SUP-GONE"));
        QCOMPARE(f.shownIds(), QStringList{"PO-3"});
        // Each word matches some purchase, but no single purchase matches both, so the list is
        // empty.
        f.search(QStringLiteral("maju tempo"));
        QVERIFY(f.shownIds().isEmpty());
        QCOMPARE(f.page->findChild<QStackedWidget*>()->currentWidget()->objectName(), "purchaseListEmpty");
        QCOMPARE(f.page->findChild<QLabel*>(QStringLiteral("purchaseListEmpty"))->text(),
                 "Pembelian tidak ditemukan. Ubah kata pencarian atau tambah pembelian.");
        // Clearing the search brings all rows back and switches the stack from the empty label
        // back to the list view.
        f.search(QString());
        QCOMPARE(f.shownIds().size(), 3);
        QCOMPARE(f.page->findChild<QStackedWidget*>()->currentWidget(), f.view());
    }

    void theActionsFollowTheRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("orderTools");
        QTest::addColumn<bool>("settings");
        // Only the admin sees the settings button. The cashier also loses the purchase-order
        // tools.
        QTest::newRow("kasir") << "kasir" << false << false;
        QTest::newRow("gudang") << "gudang" << true << false;
        // The row is named "supervisor", but the role it sets is "manager".
        QTest::newRow("supervisor") << "manager" << true << false;
        QTest::newRow("admin") << "admin" << true << true;
    }

    void theActionsFollowTheRole()
    {
        QFETCH(QString, role);
        QFETCH(bool, orderTools);
        QFETCH(bool, settings);
        PageFixture f(role);
        QVERIFY(f.shows(QStringLiteral("addButton")));
        for (const QString& name : {QStringLiteral("createPurchaseOrder"), QStringLiteral("purchaseRecommendations"),
                                    QStringLiteral("purchaseOrderDesk"), QStringLiteral("localPurchaseOrderDrafts")})
            QCOMPARE(f.shows(name), orderTools);
        QCOMPARE(f.shows(QStringLiteral("purchaseSettings")), settings);
        // The tool tip is the same for every role, whether or not the button is allowed.
        QCOMPARE(f.returnToolTipOf(0), QStringLiteral("Retur pembelian"));
        // A return button that is not allowed opens nothing.
        f.clickReturnOf(0);
        QCoreApplication::processEvents();
        // The return dialog opens exactly for the roles that have the order tools.
        EVENTUALLY_VERIFY(orderTools == bool(f.dialog(QStringLiteral("purchaseReturn"))));
    }

    void theDeskOpensTheLocalDraftsOfflineAndRecommendationsTheLocalList()
    {
        PageFixture f;
        // The locale is a process-wide singleton. The fixture's destructor sets it back to "id".
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        QCoreApplication::processEvents();
        QCOMPARE(f.page->findChild<QPushButton*>(QStringLiteral("purchaseOrderDesk"))->text(),
                 "PO Approval && Receiving");
        QTest::mouseClick(f.page->findChild<QPushButton*>(QStringLiteral("purchaseRecommendations")), Qt::LeftButton);
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseRecommendationsDialog")));
        QCOMPARE(f.dialog(QStringLiteral("purchaseRecommendationsDialog"))->windowTitle(),
                 QStringLiteral("Purchase recommendations"));
        f.dialog(QStringLiteral("purchaseRecommendationsDialog"))->reject();
        EVENTUALLY_VERIFY(!f.dialog(QStringLiteral("purchaseRecommendationsDialog")));
        // Opening and closing the recommendations produced no notice, so no error was reported.
        QVERIFY(f.shell->notices.isEmpty());
        QTest::mouseClick(f.page->findChild<QPushButton*>(QStringLiteral("purchaseOrderDesk")), Qt::LeftButton);
        // The fixture's default session is offline, and in that case the desk opens the local
        // drafts dialog.
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("localDraftsDialog")));
    }

    void theSettingsMenuOpensTheApprovalMatrix()
    {
        PageFixture f;
        // The approval-rules action sits in the settings menu, and triggering it directly skips
        // opening the menu.
        f.page->findChild<QAction*>(QStringLiteral("approval-rules"))->trigger();
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseApprovalMatrix")));
        QVERIFY(f.shell->notices.isEmpty());
    }

    void theDetailShowsTheLinesAndLeadsToTheReturn()
    {
        PageFixture f;
        f.clickRow(0);
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseDetail")));
        QDialog* detail = f.dialog(QStringLiteral("purchaseDetail"));
        QCOMPARE(f.title(detail), "Detail Pembelian · PO-1");
        // Each line shows name, quantity and cost, then the line total. For example, 10 × 1,250 =
        // 12,500 and 2.5 × 10 = 25.
        QCOMPARE(f.texts(detail, QStringLiteral("purchaseDetailLine")),
                 (QStringList{"Kopi Bubuk|Qty 10.0 · Harga Rp1.250|Rp12.500", "Gula Pasir|Qty 2.5 · Harga Rp10|Rp25"}));
        QTest::mouseClick(detail->findChild<QPushButton*>(QStringLiteral("purchaseDetailReturn")), Qt::LeftButton);
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseReturn")));
        // Moving on to the return closes the detail dialog.
        QVERIFY(!f.dialog(QStringLiteral("purchaseDetail")));
    }

    void aDetailWithoutLinesSaysSoAndOffersNoReturnToACashier()
    {
        PageFixture f(QStringLiteral("kasir"));
        // Row 1 is PO-2, which the seed gives no items.
        f.clickRow(1);
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseDetail")));
        QDialog* detail = f.dialog(QStringLiteral("purchaseDetail"));
        QCOMPARE(detail->findChild<QLabel*>(QStringLiteral("purchaseDetailEmpty"))->text(),
                 "Tidak ada detail barang tersimpan.");
        // A cashier gets no return button in the detail dialog.
        QVERIFY(!detail->findChild<QPushButton*>(QStringLiteral("purchaseDetailReturn")));
        QTest::keyClick(detail, Qt::Key_Escape);
        EVENTUALLY_VERIFY(!f.dialog(QStringLiteral("purchaseDetail")));
    }

    void aFailingReadIsANotice()
    {
        PageFixture f;
        // Renaming the item table makes the next detail read fail.
        f.sql(QStringLiteral("ALTER TABLE purchase_items RENAME TO purchase_items_gone"));
        f.clickRow(0);
        EVENTUALLY_COMPARE(f.shell->notices.size(), 1);
        // The failure becomes a notice naming the table, and no detail dialog opens.
        QVERIFY(f.shell->notices.first().contains(QStringLiteral("purchase_items")));
        QVERIFY(!f.dialog(QStringLiteral("purchaseDetail")));
    }

    void returnsComputeTheirRefundUntilTheLineIsDone()
    {
        PageFixture f;
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        // Opens the return dialog from row 0 (PO-1). The first line button always picks Kopi
        // Bubuk, the only line still returnable later in the test. It then fills in the quantity
        // and reason, saves, and waits for the entry dialog to close.
        const auto returnOnce = [&f](const QString& quantity, const QString& reason) {
            f.clickReturnOf(0);
            EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseReturn")));
            QDialog* returns = f.dialog(QStringLiteral("purchaseReturn"));
            QTest::mouseClick(returns->findChildren<QPushButton*>(QStringLiteral("purchaseReturnLineButton")).first(),
                              Qt::LeftButton);
            EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseReturnEntry")));
            QDialog* entry = f.dialog(QStringLiteral("purchaseReturnEntry"));
            entry->findChild<QWidget*>(QStringLiteral("returnQuantity"))->findChild<QLineEdit*>()->setText(quantity);
            entry->findChild<QWidget*>(QStringLiteral("returnReason"))
                ->findChild<QPlainTextEdit*>()
                ->setPlainText(reason);
            QTest::mouseClick(entry->findChild<QPushButton*>(QStringLiteral("returnSave")), Qt::LeftButton);
            EVENTUALLY_VERIFY(!f.dialog(QStringLiteral("purchaseReturnEntry")));
        };

        returnOnce(QStringLiteral("4"), QStringLiteral("rusak"));
        EVENTUALLY_COMPARE(f.shell->notices, QStringList{QStringLiteral("Retur pembelian tersimpan")});
        QVERIFY(!f.dialog(QStringLiteral("purchaseReturn")));
        // Returning 4 of Kopi Bubuk at its purchase unit cost of 1,250 refunds 5,000.
        QCOMPARE(f.count(QStringLiteral("SELECT refund_amount FROM purchase_returns")), 5000);

        // What is no number does nothing; a refusal of the store keeps the dialog with its rows.
        returnOnce(QStringLiteral("empat"), QStringLiteral("rusak"));
        QVERIFY(f.dialog(QStringLiteral("purchaseReturn")));
        QCOMPARE(f.shell->notices.size(), 1);
        // Dropping P1's stock to 5 makes the next return of 6 exceed the stock.
        f.sql(QStringLiteral("UPDATE branch_inventory SET quantity = 5 WHERE product_id = 'P1'"));
        f.dialog(QStringLiteral("purchaseReturn"))->reject();
        EVENTUALLY_VERIFY(!f.dialog(QStringLiteral("purchaseReturn")));
        returnOnce(QStringLiteral("6"), QStringLiteral("rusak"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 2);
        QCOMPARE(f.shell->notices.last(), "Stok saat ini tidak mencukupi untuk retur");
        QVERIFY(f.dialog(QStringLiteral("purchaseReturn")));
        // The refused return saved nothing, and the return dialog is still open.
        QCOMPARE(f.count(QStringLiteral("SELECT COUNT(*) FROM purchase_returns")), 1);
        f.dialog(QStringLiteral("purchaseReturn"))->reject();
        EVENTUALLY_VERIFY(!f.dialog(QStringLiteral("purchaseReturn")));

        // With stock 16, the return of 6 goes through, adding a refund of 6 × 1,250 = 7,500.
        f.sql(QStringLiteral("UPDATE branch_inventory SET quantity = 16 WHERE product_id = 'P1'"));
        returnOnce(QStringLiteral("6"), QStringLiteral("kedaluwarsa"));
        EVENTUALLY_COMPARE(f.shell->notices.size(), 3);
        // 5,000 + 7,500 = 12,500, which is the whole line of 10 × 1,250.
        QCOMPARE(f.count(QStringLiteral("SELECT SUM(refund_amount) FROM purchase_returns")), 12500);

        f.clickReturnOf(0);
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseReturn")));
        QDialog* returns = f.dialog(QStringLiteral("purchaseReturn"));
        QCOMPARE(f.title(returns), "Retur Pembelian · PO-1");
        // Kopi Bubuk is now fully returned (4 + 6 = 10), so it is marked Completed, and the shown
        // stock is 16 − 6 = 10. Gula Pasir still shows its seeded stock of 1.
        QCOMPARE(f.texts(returns, QStringLiteral("purchaseReturnLine")),
                 (QStringList{"Kopi Bubuk · diterima 10.0, sudah retur 10.0|Stok saat ini 10.0 pcs|Completed",
                              "Gula Pasir · diterima 2.5, sudah retur 0.0|Stok saat ini 1.0 pcs"}));
        // Only the unfinished Gula Pasir line keeps a button.
        QCOMPARE(returns->findChildren<QPushButton*>(QStringLiteral("purchaseReturnLineButton")).size(), 1);
    }

    void aNarrowPageShowsCompactCardsWithoutAReturnButton()
    {
        // A width of 560 makes the delegate switch to its compact cards.
        PageFixture f(QStringLiteral("admin"), 560);
        auto* delegate = qobject_cast<PurchaseCardDelegate*>(f.view()->itemDelegate());
        QVERIFY(delegate->isCompact());
        // In compact mode there is no return button. A click where its rectangle would be opens
        // the purchase detail instead.
        f.clickReturnOf(0);
        EVENTUALLY_VERIFY(f.dialog(QStringLiteral("purchaseDetail")));
        QVERIFY(!f.dialog(QStringLiteral("purchaseReturn")));
    }
};

TESSALY_TEST(PurchasesPageTest)
#include "purchases_page_test.moc"
