/*
 * Tests the reports page's history: what each role can do from a history card, the width steps
 * between table and cards, paging, staged versus applied filters, empty and loading states, metric
 * cards, which texts follow a language change and the transaction details dialog. Each test builds
 * a PageFixture for a role, then drives it through workspace updates and widget clicks, waiting on
 * resultShown wherever the page recomputes its result. One test also writes screenshots into the
 * build folder for a person to look at.
 */
#include "pages/reports/reports_page.h"
#include "core/app_locale.h"
#include "core/fake_clock.h"
#include "core/timestamp.h"
#include "data/database/account_store.h"
#include "data/database/device_record.h"
#include "data/database/local_database.h"
#include "data/sync/cloud_session.h"
#include "pages/reports/history_table_model.h"
#include "pages/reports/metric_card.h"
#include "pages/reports/transaction_details.h"
#include "reports_page_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/temp_data_folder.h"
#include "support/test_registry.h"
#include "ui/icons/icon.h"
#include "workspace/sale_corrections.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <nlohmann/json.hpp>

namespace tessaly {

using namespace tessaly::testing;

// Each private slot is one Qt Test case, and slots ending in _data feed rows to the test of the
// same name.
class ReportsPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // A kasir sees the local-source line and no pending-refunds button, and the card offers
    // exactly one button, details.
    void kasirSeesLocalSourceAndOnlyDetails()
    {
        PageFixture fixture(QStringLiteral("kasir"));
        fixture.setRows(1);
        fixture.show();
        QCOMPARE(fixture.text("reportsSource"),
                 QStringLiteral("Sumber: perangkat ini · data cabang lain memerlukan sinkronisasi"));
        QVERIFY(!fixture.find<QPushButton>("pendingRefunds")->isVisible());
        // 699 is one below the 700 at which the table shows, so the history switches to cards.
        fixture.page->resize(699, 768);
        const auto* card = fixture.find<QWidget>("historyCard");
        QVERIFY(card);
        // Counting every button in the card proves that return and void are absent, not just
        // hidden under another name.
        QCOMPARE(card->findChildren<QAbstractButton*>().size(), 1);
        QVERIFY(card->findChild<QAbstractButton*>(QStringLiteral("historyDetails")));
    }

    // A supervisor's card offers details, return and void. The clicks reach the recorder in order,
    // with no notice.
    void supervisorCardOffersReturnAndVoid()
    {
        PageFixture fixture(QStringLiteral("supervisor"));
        fixture.setRows(1);
        fixture.show();
        fixture.page->resize(699, 768);
        const auto* card = fixture.find<QWidget>("historyCard");
        QVERIFY(card->findChild<QAbstractButton*>(QStringLiteral("historyDetails")));
        QVERIFY(card->findChild<QAbstractButton*>(QStringLiteral("historyReturn")));
        QVERIFY(card->findChild<QAbstractButton*>(QStringLiteral("historyVoid")));
        QVERIFY(!card->findChild<QAbstractButton*>(QStringLiteral("historyFinishVoid")));
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("historySync"))->text(), QStringLiteral("Tersinkron"));
        card->findChild<QAbstractButton*>(QStringLiteral("historyVoid"))->click();
        QCOMPARE(fixture.corrections->calls, QStringList{QStringLiteral("void")});
        card->findChild<QAbstractButton*>(QStringLiteral("historyReturn"))->click();
        QCOMPARE(fixture.corrections->calls, (QStringList{QStringLiteral("void"), QStringLiteral("return")}));
        QVERIFY(fixture.actions.notices.isEmpty());
    }

    // A pending VOIDED sale offers finishing the void instead of voiding it again.
    void unsyncedLocalVoidOffersFinishingIt()
    {
        PageFixture fixture(QStringLiteral("supervisor"));
        fixture.setRows(1, QStringLiteral("VOIDED"), QStringLiteral("pending"));
        fixture.show();
        fixture.page->resize(699, 768);
        const auto* card = fixture.find<QWidget>("historyCard");
        QCOMPARE(card->findChild<QAbstractButton*>(QStringLiteral("historyFinishVoid"))->text(),
                 QStringLiteral("Selesaikan batal"));
        QVERIFY(!card->findChild<QAbstractButton*>(QStringLiteral("historyVoid")));
        QCOMPARE(card->findChild<QLabel*>(QStringLiteral("historyStatus"))->text(), QStringLiteral("Dibatalkan"));
        // Listed and counted, but adds nothing.
        QCOMPARE(fixture.text("reportCount"), QStringLiteral("1 transaksi sesuai filter"));
        const auto metrics = fixture.page->findChildren<MetricCard*>();
        // The third metric card reads 0 because the voided sale adds nothing.
        QCOMPARE(metrics.at(2)->value(), QStringLiteral("0"));
    }

    // A reload replaces the rows and their item columns at once; another change of the window (a count, the
    // central rows) can arrive while the new rows are being merged.
    void aChangeDuringTheMergeStillShowsTheNewRows()
    {
        PageFixture fixture(QStringLiteral("supervisor"));
        fixture.setRows(3);
        fixture.show();
        QList<SaleHistoryRow> rows = fixture.workspace->data().historyRows;
        // The newest row becomes voided and gets new item columns, so the next update changes both
        // the sale and its columns.
        rows[0].sale.set(QStringLiteral("status"), QStringLiteral("VOIDED"));
        rows[0].itemColumns = SaleItemColumns{"Kopi", "0.0"};
        const QString voidedId = rows.at(0).sale.text(QStringLiteral("id"));

        QSignalSpy shown(fixture.page.get(), &ReportsPage::resultShown);
        // The second update arrives while the first is being merged. The shown result must still
        // hold the voided row.
        fixture.workspace->update([&](WorkspaceData& data) { data.historyRows = rows; });
        fixture.workspace->update([](WorkspaceData& data) { data.pendingOutboxCount = 1; });
        // kEventuallyMs allows a longer wait than the default, since the merge has to finish
        // first.
        QVERIFY(!shown.isEmpty() || shown.wait(kEventuallyMs));
        const ReportResult* result = fixture.page->result();
        QVERIFY(result);
        QCOMPARE(result->rows.at(0).id(), voidedId);
        QVERIFY(result->rows.at(0).isVoided());
        // The table model's status column must also reflect the void, not only the page's result.
        QCOMPARE(fixture.find<QTableView>("historyTable")->model()->index(0, HistoryTableModel::Status).data(),
                 QVariant(QStringLiteral("Dibatalkan")));
    }

    // Only widths of 700 and above show the table. The search box stays 440 wide at 700 and 699,
    // is 567 at 599 and 220 at 200.
    void widthsChooseTableOrCardsAndTheSearchWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("table");
        QTest::addColumn<int>("searchWidth");
        QTest::newRow("700") << 700 << true << 440;
        QTest::newRow("699") << 699 << false << 440;
        QTest::newRow("599") << 599 << false << 567;
        QTest::newRow("200") << 200 << false << 220;
    }

    void widthsChooseTableOrCardsAndTheSearchWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, table);
        QFETCH(int, searchWidth);
        PageFixture fixture(QStringLiteral("admin"));
        fixture.setRows(3);
        fixture.show();
        fixture.page->resize(width, 768);
        QCOMPARE(fixture.page->showsTable(), table);
        QCOMPARE(fixture.find<QTableView>("historyTable")->isVisible(), table);
        // The width is measured on the search field's parent, not on the field.
        QCOMPARE(fixture.find<QLineEdit>("reportSearch")->parentWidget()->width(), searchWidth);
    }

    // 26 rows at 25 per page give two pages, and the second shows 26–26. After a reload of 51 rows
    // two clicks reach stored page 2, a reload of 30 rows clamps the view to the last page, and
    // applying returns to page 0.
    void pagerPagesAndClampsTheStoredPage()
    {
        PageFixture fixture(QStringLiteral("admin"));
        fixture.setRows(26);
        fixture.show();
        // The tester checks the table model's signals and invariants through every later change.
        // It is parented to the page, so it is deleted with it.
        new QAbstractItemModelTester(fixture.find<QTableView>("historyTable")->model(),
                                     QAbstractItemModelTester::FailureReportingMode::QtTest, fixture.page.get());
        QCOMPARE(fixture.text("pagerRange"), QStringLiteral("1–25 dari 26 transaksi"));
        fixture.find<QToolButton>("pagerNext")->click();
        QCOMPARE(fixture.text("pagerRange"), QStringLiteral("26–26 dari 26 transaksi"));
        QCOMPARE(fixture.text("pagerPage"), QStringLiteral("Halaman 2 dari 2"));
        QVERIFY(!fixture.find<QToolButton>("pagerNext")->isEnabled());

        // A reload shrinks the rows: the last page shows and "previous" steps back from it.
        fixture.setRows(51);
        fixture.find<QToolButton>("pagerNext")->click();
        fixture.find<QToolButton>("pagerNext")->click();
        // storedHistoryPage is zero-based, so the third page reads 2.
        QCOMPARE(fixture.page->storedHistoryPage(), 2);
        fixture.setRows(30);
        // Stored page 2 lies past the last index, 1, for 30 rows, so the last page is shown and
        // "previous" steps back from it.
        QCOMPARE(fixture.text("pagerPage"), QStringLiteral("Halaman 2 dari 2"));
        fixture.find<QToolButton>("pagerPrevious")->click();
        QCOMPARE(fixture.text("pagerPage"), QStringLiteral("Halaman 1 dari 2"));

        // Applying returns to the first page.
        fixture.find<QToolButton>("pagerNext")->click();
        // Applying from page 2 must reset the stored page to 0.
        fixture.apply();
        QCOMPARE(fixture.page->storedHistoryPage(), 0);
    }

    // Changing status and search only stages them: applied filters and the count stay the same,
    // while the reset button appears. Return applies both, and reset clears them and the search
    // text.
    void choosingWithoutApplyingChangesOnlyTheChoice()
    {
        PageFixture fixture(QStringLiteral("admin"));
        fixture.setRows(3);
        fixture.show();
        const QString count = fixture.text("reportCount");
        auto* status = fixture.find<QComboBox>("reportStatus");
        status->setCurrentIndex(status->findData(QStringLiteral("VOIDED")));
        fixture.find<QLineEdit>("reportSearch")->setText(QStringLiteral("kopi"));
        // Nothing is applied until Return or the apply button.
        QVERIFY(fixture.page->appliedFilters().isEmpty());
        QCOMPARE(fixture.text("reportCount"), count);
        QVERIFY(fixture.find<QPushButton>("reportReset")->isVisible());

        QSignalSpy shown(fixture.page.get(), &ReportsPage::resultShown);
        // Return in the search field applies both staged choices at once, giving 0 matches.
        QTest::keyClick(fixture.find<QLineEdit>("reportSearch"), Qt::Key_Return);
        QVERIFY(!shown.isEmpty() || shown.wait());
        QCOMPARE(fixture.page->appliedFilters().query, QStringLiteral("kopi"));
        QCOMPARE(fixture.text("reportCount"),
                 QStringLiteral("0 transaksi sesuai filter · status: Dibatalkan · cari: kopi"));
        QCOMPARE(fixture.text("historyEmpty"),
                 QStringLiteral("Tidak ada transaksi yang cocok dengan filter. Ubah atau reset filter."));

        QSignalSpy reset(fixture.page.get(), &ReportsPage::resultShown);
        fixture.find<QPushButton>("reportReset")->click();
        QVERIFY(!reset.isEmpty() || reset.wait());
        QVERIFY(fixture.page->appliedFilters().isEmpty());
        QCOMPARE(fixture.find<QLineEdit>("reportSearch")->text(), QString());
        QCOMPARE(fixture.text("reportCount"), QStringLiteral("3 transaksi sesuai filter"));
    }

    // After the chosen user is removed from the list, the combo keeps an item with the id as both
    // its data and its text.
    void removedCashierKeepsAnItemWithItsId()
    {
        PageFixture fixture(QStringLiteral("admin"));
        fixture.show();
        auto* cashier = fixture.find<QComboBox>("reportCashier");
        cashier->setCurrentIndex(cashier->findData(QStringLiteral("USR-002")));
        // removeLast drops USR-002, which is the selected entry.
        fixture.workspace->update([](WorkspaceData& data) { data.userList.removeLast(); });
        QCOMPARE(cashier->currentData().toString(), QStringLiteral("USR-002"));
        QCOMPARE(cashier->currentText(), QStringLiteral("USR-002"));
    }

    // With no history the device-empty text shows and the pager is hidden.
    void emptyHistorySaysNothingIsRecorded()
    {
        PageFixture fixture(QStringLiteral("kasir"));
        fixture.show();
        QCOMPARE(fixture.text("historyEmpty"), QStringLiteral("Belum ada transaksi yang tercatat pada perangkat ini."));
        QVERIFY(!fixture.find<QWidget>("historyPager")->isVisible());
    }

    // While the sales history list is loading, the stack shows the placeholder. Clearing loading
    // produces a result and the empty text.
    void historyStillLoadingShowsThePlaceholderUntilItComes()
    {
        PageFixture fixture(QStringLiteral("kasir"));
        fixture.workspace->update([](WorkspaceData& data) { data.listsLoading = {kSalesHistoryList}; });
        // page->show() is called directly, because fixture.show() would wait for resultShown,
        // which comes only after loading clears.
        fixture.page->show();
        auto* stack = fixture.find<QLabel>("historyPlaceholder")->parentWidget();
        QCOMPARE(qobject_cast<QStackedWidget*>(stack)->currentWidget()->objectName(), "historyPlaceholder");
        QCOMPARE(fixture.text("historyPlaceholder"), QStringLiteral("Menyiapkan riwayat transaksi…"));

        QSignalSpy shown(fixture.page.get(), &ReportsPage::resultShown);
        fixture.workspace->update([](WorkspaceData& data) { data.listsLoading.clear(); });
        QVERIFY(!shown.isEmpty() || shown.wait());
        QCOMPARE(fixture.text("historyEmpty"), QStringLiteral("Belum ada transaksi yang tercatat pada perangkat ini."));
        QVERIFY(fixture.find<QWidget>("historyEmpty")->isVisible());
    }

    // A MetricCard is fixed at 260×120. Its tint index, the icon's code point modulo 4, picks the
    // matching background and accent from the four listed.
    void metricCardsAreSizedAndTinted()
    {
        const MetricCard card(QStringLiteral("Transaksi"), QStringLiteral("3"), QStringLiteral("receipt_long"));
        QCOMPARE(card.size(), QSize(260, 120));
        const QList<QColor> backgrounds{QColor("#EAF4FA"), QColor("#E9F8F6"), QColor("#EDF3FC"), QColor("#F5EFFA")};
        const QList<QColor> accents{QColor("#14577D"), QColor("#087F8C"), QColor("#3769A8"), QColor("#8B5CA6")};
        // The same formula as the card, so each colour pair is checked for the index this icon
        // maps to.
        const int tint = int(iconCodePoint(QStringLiteral("receipt_long")) % 4);
        QCOMPARE(card.background(), backgrounds.at(tint));
        QCOMPARE(card.accent(), accents.at(tint));
    }

    // After switching to "en" the title changes, but the metric labels, the pager text and the
    // sync label keep their Indonesian texts, while the status reads Completed.
    void englishKeepsTheSingleFormTexts()
    {
        PageFixture fixture(QStringLiteral("kasir"));
        fixture.setRows(26);
        fixture.show();
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        // QTRY_COMPARE polls, because the title may update only after the language change is
        // processed.
        QTRY_COMPARE(fixture.text("reportsTitle"), QStringLiteral("Sales Summary"));
        const auto metrics = fixture.page->findChildren<MetricCard*>();
        // Metric cards are counted in creation order: index 0 is today's sales and index 3 is
        // items sold.
        QCOMPARE(metrics.at(0)->label(), QStringLiteral("Penjualan Hari Ini"));
        QCOMPARE(metrics.at(3)->label(), QStringLiteral("Item Terjual"));
        QCOMPARE(fixture.text("pagerPage"), QStringLiteral("Halaman 1 dari 2"));
        fixture.page->resize(699, 768);
        QCOMPARE(fixture.find<QLabel>("historySync")->text(), QStringLiteral("Tersinkron"));
        QCOMPARE(fixture.find<QLabel>("historyStatus")->text(), QStringLiteral("Completed"));
    }

    // Screenshots for a person to look at, in the build folder.
    void savesScreenshots()
    {
        PageFixture fixture(QStringLiteral("supervisor"));
        QList<SaleHistoryRow> rows;
        // 30 sales with two lines each: every third is VOIDED, every even one is pending, and the
        // hour is i % 10, so the rows mix statuses and sync states.
        for (int i = 30; i > 0; --i)
            rows.append(heldSale(saleRow(QStringLiteral("sale-%1").arg(i, 4, 10, QLatin1Char('0')),
                                         QStringLiteral("2024-03-05T0%1:00:00.000").arg(i % 10),
                                         i % 3 == 0 ? QStringLiteral("VOIDED") : QStringLiteral("COMPLETED"),
                                         i % 2 == 0 ? QStringLiteral("pending") : QStringLiteral("synced")),
                                 {lineRow(QStringLiteral("Kopi Susu"), 2), lineRow(QStringLiteral("Roti"), 1)}));
        fixture.setHistory(rows);
        fixture.show();
        const QString folder = QStringLiteral(QT_TESTCASE_BUILDDIR) + QStringLiteral("/shots-reports");
        QDir().mkpath(folder);
        // For both languages, the widths 1366, 700, 699 and 599 cover the table and the card
        // layouts. The 2400 height keeps more of the page in each shot.
        for (const QString& language : {QStringLiteral("id"), QStringLiteral("en")}) {
            AppLocale::instance().setLanguageCode(language);
            // processEvents lets the language change, and each resize below, take effect before
            // the grab.
            QCoreApplication::processEvents();
            for (int width : {1366, 700, 699, 599}) {
                fixture.page->resize(width, 2400);
                QCoreApplication::processEvents();
                QVERIFY(
                    fixture.page->grab().save(folder + QStringLiteral("/reports-%1-%2.png").arg(language).arg(width)));
            }
        }
    }

    void detailsOfACentralRowShowItsOwnItems()
    {
        PageFixture fixture(QStringLiteral("admin"));
        // The database knows no sale of this id; the row's own items are shown.
        Json row{{"id", "central-1"},
                 {"remote_only", true},
                 {"total", 10000},
                 {"items", Json::array({Json{{"product_name", "Roti"}, {"quantity", 2}, {"unit_price", 5000}}})}};
        // Json() is passed as the third argument, so the items can only come from the row.
        const Json items = awaitTask(saleDetailItems(fixture.database, row, Json()));
        QCOMPARE(items.size(), std::size_t(1));
        // The item's product_name comes back under "name".
        QVERIFY(items.at(0).at("name") == "Roti");
        TransactionDetailsDialog dialog(fixture.page.get(), row, items, QStringLiteral("Andi"));
        QCOMPARE(dialog.findChildren<QWidget*>(QStringLiteral("detailItem")).size(), 1);
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("detailTotal"))->text(), QStringLiteral("Total: Rp10.000"));
    }

    // A row with only item_names and item_quantity has no itemised lines, so the dialog shows the
    // names with the quantity and a missing-items note. A total of "x" is not a number and is
    // displayed as Rp0.
    void detailsWithoutItemsSayTheyAreMissing()
    {
        PageFixture fixture(QStringLiteral("admin"));
        Json row{{"id", "central-2"}, {"item_names", "Teh; Kopi"}, {"item_quantity", "3"}, {"total", "x"}};
        const Json items = awaitTask(saleDetailItems(fixture.database, row, Json()));
        QVERIFY(items.empty());
        TransactionDetailsDialog dialog(fixture.page.get(), row, items, QStringLiteral("Andi"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("detailItemNames"))->text(),
                 QStringLiteral("Teh; Kopi · Jumlah: 3"));
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("detailMissingItems"))->text(),
                 QStringLiteral("Rincian harga dan identitas barang belum tersedia. Hubungi dukungan bila transaksi "
                                "ini memerlukan retur."));
        // The non-numeric total "x" is shown as Rp0.
        QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("detailTotal"))->text(), QStringLiteral("Total: Rp0"));
        // Esc closes the dialog before it goes out of scope.
        QTest::keyClick(&dialog, Qt::Key_Escape);
    }
};

TESSALY_TEST(ReportsPageTest)

}  // namespace tessaly

#include "reports_page_test.moc"
