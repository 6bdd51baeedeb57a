/*
 * Tests the closing report in three groups. The first checks the pure rules that turn a closing
 * row and its snapshot into report figures, a header and a late-change notice. The second drives
 * the financial page as a cashier: opening the report dialog from a stored local closing, printing
 * it, building the cashier's closing cards, the monthly-closing date check and the tab order. The
 * third saves pictures at two languages and two widths. Helpers flatten the pure figures and the
 * dialog's detail lines into the same "label: value" strings, so both can be checked against one
 * set of expected texts. Every page test resets the shared locale to Indonesian afterwards,
 * because the expected strings depend on it.
 */
#include "book_closing_support.h"
#include "financial_fixture.h"

#include "core/app_locale.h"
#include "pages/commercial/commercial_cards.h"
#include "pages/financial/cashier_closing_tab.h"
#include "pages/financial/closing_report_dialog.h"
#include "pages/financial/financial_management_page.h"
#include "support/eventually.h"
#include "support/fake_platform.h"
#include "support/test_registry.h"
#include "support/window_picture.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Joins each label and value with ": " in the order given, producing strings such as "Omzet: Rp0"
// that the tests look up by containment.
QStringList figureTexts(const QList<ClosingReportFigure>& figures)
{
    QStringList texts;
    for (const ClosingReportFigure& figure : figures)
        texts << figure.label + QStringLiteral(": ") + figure.value;
    return texts;
}

// Gives the dialog's lines the same "label: value" shape as figureTexts. Each widget named
// closingDetail is read with its first QLabel child as the label and its last as the value.
QStringList dialogTexts(QDialog* dialog)
{
    QStringList texts;
    for (QWidget* line : dialog->findChildren<QWidget*>(QStringLiteral("closingDetail"))) {
        const QList<QLabel*> labels = line->findChildren<QLabel*>();
        texts << labels.first()->text() + QStringLiteral(": ") + labels.last()->text();
    }
    return texts;
}

void storeMonthlyClosing(FinancialFixture& f, const QString& id, const QString& start, const QString& end)
{
    // Writes a MONTHLY closing for BRANCH-001 with revenue 150000 and hpp 90000 on the row, plus
    // snapshot text holding the count, quantity, discount and cash keys. The page test below still
    // expects the cash figures as Rp0, while the count and quantity come from this snapshot.
    f.execute(QStringLiteral("INSERT INTO closings (id, branch_id, period_type, period_start, period_end, revenue, "
                             "hpp, actor_id, created_at, snapshot) VALUES (?, 'BRANCH-001', 'MONTHLY', ?, ?, "
                             "150000, 90000, 'USR-001', '2023-11-01T22:00:00.000', ?)"),
              {id, start, end,
               QStringLiteral(R"({"transaction_count":12,"quantity":30.5,"discount":2500,"expected_cash":80000,)"
                              R"("physical_cash":79000,"cash_variance":-1000})")});
}

// <build>/screenshots/closing-report-<name>-<language>-<width>.png
void saveReportShot(FinancialFixture& f, const QString& name)
{
    // Flushes posted layout requests several times, so requests raised while earlier ones were
    // handled are also processed before the window is captured.
    for (int pass = 0; pass < 6; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    // Saves next to the test executable; mkpath creates the folder when missing and succeeds when
    // it already exists.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // The file name carries the shot name, the current language code and the window width, e.g.
    // closing-report-dialog-en-640.png.
    windowPicture(&f.window).save(folder + QStringLiteral("/closing-report-%1-%2-%3.png")
                                               .arg(name, AppLocale::instance().languageCode())
                                               .arg(f.window.width()));
}

}  // namespace

// What the closing report shows of a closing row and its snapshot.
class ClosingReportRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void eachFigureComesFromTheRowThenTheSnapshotThenZero_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QByteArray>("snapshot");
        QTest::addColumn<QStringList>("figures");
        // With empty row and snapshot every figure still appears: counts show "0" and money shows
        // "Rp0".
        QTest::newRow("nothing at all") << QByteArray("{}") << QByteArray("{}")
                                        << QStringList{"Transaksi: 0",   "Qty barang: 0",
                                                       "Omzet: Rp0",     "Diskon: Rp0",
                                                       "Retur: Rp0",     "Pajak: Rp0",
                                                       "HPP: Rp0",       "Laba kotor: Rp0",
                                                       "Biaya: Rp0",     "Kas seharusnya: Rp0",
                                                       "Kas fisik: Rp0", "Selisih kas: Rp0"};
        // Row values beat snapshot values: revenue text "150000" beats 1, hpp 90000 beats
        // cost_of_goods 1, and counted_cash 5000 beats physical_cash 1. The row's transactions 4
        // loses to the snapshot's transaction_count 9. Money is grouped with dots, 2500.6 rounds
        // to Rp2.501, and a negative variance shows as -Rp1.000.
        QTest::newRow("the row wins, second keys and snapshot names fill in")
            << QByteArray(R"({"transactions":4,"revenue":"150000","discounts":2500.6,"taxes":1000,"hpp":90000,)"
                          R"("counted_cash":5000})")
            << QByteArray(R"({"revenue":1,"transaction_count":9,"quantity":7.5,"returns":"300","cost_of_goods":1,)"
                          R"("gross_profit":55000,"expenses":700,"expected_cash":6000,"physical_cash":1,)"
                          R"("cash_variance":-1000})")
            << QStringList{"Transaksi: 9", "Qty barang: 7.5",         "Omzet: Rp150.000",   "Diskon: Rp2.501",
                           "Retur: Rp300", "Pajak: Rp1.000",          "HPP: Rp90.000",      "Laba kotor: Rp55.000",
                           "Biaya: Rp700", "Kas seharusnya: Rp6.000", "Kas fisik: Rp5.000", "Selisih kas: -Rp1.000"};
        // With no gross_profit anywhere, the profit is derived as 150000 − 90000 = Rp60.000. HPP
        // here comes from the snapshot's cost_of_goods.
        QTest::newRow("gross profit falls back to revenue less HPP")
            << QByteArray(R"({"revenue":150000})") << QByteArray(R"({"cost_of_goods":90000})")
            << QStringList{"Omzet: Rp150.000", "HPP: Rp90.000", "Laba kotor: Rp60.000"};
    }
    void eachFigureComesFromTheRowThenTheSnapshotThenZero()
    {
        QFETCH(QByteArray, row);
        QFETCH(QByteArray, snapshot);
        QFETCH(QStringList, figures);
        // Only containment is checked, so a data row lists just the figures it cares about, in any
        // order. The failure message shows the missing figure and everything shown, joined by '|'.
        const QStringList shown = figureTexts(closingReportFigures(parseJson(row), parseJson(snapshot)));
        for (const QString& figure : figures)
            QVERIFY2(shown.contains(figure), qPrintable(figure + QStringLiteral(" in ") + shown.join(u'|')));
    }

    void theSnapshotIsTextOrAnObject_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<QByteArray>("snapshot");
        // The snapshot may sit under "snapshot" or "snapshot_json", either as an object or as JSON
        // text. Text of a list, text that does not parse, and a plain number all read as an empty
        // object.
        QTest::newRow("object") << QByteArray(R"({"snapshot":{"revenue":5}})") << QByteArray(R"({"revenue":5})");
        QTest::newRow("text") << QByteArray("{\"snapshot_json\":\"{\\\"revenue\\\":5}\"}")
                              << QByteArray(R"({"revenue":5})");
        QTest::newRow("text of a list") << QByteArray(R"({"snapshot":"[1]"})") << QByteArray("{}");
        QTest::newRow("broken text") << QByteArray("{\"snapshot\":\"{\"}") << QByteArray("{}");
        QTest::newRow("a number") << QByteArray(R"({"snapshot":5})") << QByteArray("{}");
    }
    void theSnapshotIsTextOrAnObject()
    {
        QFETCH(QByteArray, row);
        QFETCH(QByteArray, snapshot);
        // Each of these rows counts as carrying a snapshot, even when what it carries reads as
        // empty.
        QVERIFY(closingRowCarriesSnapshot(parseJson(row)));
        // Both sides are compared as serialized text.
        QCOMPARE(toJsonText(closingRowSnapshot(parseJson(row))), toJsonText(parseJson(snapshot)));
    }

    void theHeaderAndTheAdjustmentNotice()
    {
        // With no id or document number the document shows "-". The period is joined with "s.d.",
        // and a row without a sync status reads "Tersinkron".
        QCOMPARE(closingReportHeader(Json{{"period_start", "2023-11-01"}, {"period_end", "2023-11-30"}},
                                     QStringLiteral("BRANCH-001")),
                 (QStringList{"Dokumen: -", "Cabang: BRANCH-001", "Periode: 2023-11-01 s.d. 2023-11-30",
                              "Status: Tersinkron"}));
        // An empty document_number falls back to the id, and the row's branch_id wins over the
        // branch passed in; only the first two header lines are compared.
        QCOMPARE(closingReportHeader(Json{{"id", "LOCAL-1"}, {"document_number", ""}, {"branch_id", "BRANCH-002"}},
                                     QStringLiteral("BRANCH-001"))
                     .mid(0, 2),
                 (QStringList{"Dokumen: LOCAL-1", "Cabang: BRANCH-002"}));
        // A count given as text "0" or as number 0 is zero, and with nothing late the notice is
        // empty.
        QCOMPARE(closingAdjustmentNotice(Json{{"late_return_count", "0"}, {"late_void_count", 0}}), QString());
        // The notice starts with a newline. Text counts are read as numbers, and the refund total
        // is formatted as Rp15.000.
        QCOMPARE(closingAdjustmentNotice(
                     Json{{"late_return_count", 2}, {"late_void_count", "1"}, {"late_refund_amount", 15000}}),
                 QStringLiteral("\nPerubahan setelah tutup: 2 retur (Rp15.000), 1 pembatalan. Angka dokumen ini "
                                "tetap seperti saat disahkan; lihat laporan terkini untuk nilai terbaru."));
    }
};

// The report dialog over the page, and the cashier's tab.
class ClosingReportPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // AppLocale is one shared instance and the screenshot test switches it, so each test restores
    // "id" for the Indonesian expectations.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void aLocalClosingsReportReadsItsStoredSnapshotAndEscCloses()
    {
        FinancialFixture f(QStringLiteral("kasir"));
        storeMonthlyClosing(f, QStringLiteral("LOCAL-M1"), QStringLiteral("2023-10-01"), QStringLiteral("2023-10-31"));
        f.open();
        // The closing inserted before open is loaded into the page state.
        QCOMPARE(f.page->state().closings.size(), 1);
        // The returned flag turns true when the report task ends; it is checked after the dialog
        // closes.
        const auto ended = startClosingTask(f.page->openClosingReport(f.page->state().closings.first()));
        QDialog* dialog = nullptr;
        EVENTUALLY_VERIFY((dialog = visibleDialog(f, QStringLiteral("closingReportDialog"))));
        const QStringList shown = dialogTexts(dialog);
        // Count, quantity and discount come from the stored snapshot text; Omzet and HPP come from
        // the row, and profit is their difference.
        for (const char* figure :
             {"Transaksi: 12", "Qty barang: 30.5", "Omzet: Rp150.000", "Diskon: Rp2.500", "HPP: Rp90.000",
              "Laba kotor: Rp60.000", "Kas seharusnya: Rp0", "Kas fisik: Rp0", "Selisih kas: Rp0"})
            QVERIFY2(shown.contains(QString::fromUtf8(figure)), figure);
        // Esc must close the dialog and end the task without queuing a print job.
        QTest::keyClick(dialog, Qt::Key_Escape);
        EVENTUALLY_VERIFY(*ended);
        QVERIFY(f.folder.platform().printing.jobs.isEmpty());
    }

    void cetakClosesTheReportAndPrintsTheClosing()
    {
        FinancialFixture f(QStringLiteral("kasir"));
        storeMonthlyClosing(f, QStringLiteral("LOCAL-M1"), QStringLiteral("2023-10-01"), QStringLiteral("2023-10-31"));
        f.open();
        auto* tab = f.page->findChild<CashierClosingTab*>();
        QVERIFY(tab);
        QListView* list = tab->list()->view();
        // The view gets focus and a current index first, so Return opens the first closing's
        // report.
        list->setFocus();
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Return);
        QDialog* dialog = nullptr;
        EVENTUALLY_VERIFY((dialog = visibleDialog(f, QStringLiteral("closingReportDialog"))));
        // Printing from the dialog queues exactly one job named "Struk tutup buku" and posts a
        // notice asking for the cashier printer.
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("closingReportPrint")), Qt::LeftButton);
        EVENTUALLY_COMPARE(f.folder.platform().printing.jobs.size(), 1);
        QCOMPARE(f.folder.platform().printing.jobs.first().jobName, QStringLiteral("Struk tutup buku"));
        EVENTUALLY_VERIFY(f.actions.notices.contains(QStringLiteral("Pilih printer kasir pada dialog cetak")));
    }

    void theCashiersCardsOpenAndPrintButNeverSync()
    {
        FinancialFixture f(QStringLiteral("kasir"));
        f.open();
        auto* tab = f.page->findChild<CashierClosingTab*>();
        QVERIFY(tab);
        // No closings are stored here, so the list is empty and the card is built straight from
        // JSON.
        QCOMPARE(tab->list()->model()->rowCount(), 0);

        const CommercialCard card = cashierClosingCard(Json{{"id", "LOCAL-9"},
                                                            {"period_type", "MONTHLY"},
                                                            {"period_start", "2023-10-01"},
                                                            {"period_end", "2023-10-31"},
                                                            {"sync_status", "pending"},
                                                            {"late_return_count", 1}});
        QCOMPARE(card.title, QStringLiteral("LOCAL-9"));
        // The subtitle stacks the period label and dates, the pending-sync text, and the
        // late-change notice. The notice shows Rp0 when no refund amount is given.
        QVERIFY(card.subtitle.startsWith(
            QStringLiteral("Bulanan · 2023-10-01 s.d. 2023-10-31\nTersimpan lokal · perlu verifikasi pemilik untuk "
                           "sinkronisasi\nPerubahan setelah tutup: 1 retur (Rp0), 0 pembatalan.")));
        // Only open and print buttons, with no sync button.
        QCOMPARE(card.buttons.size(), 2);
        QCOMPARE(card.buttons.at(0).toolTip, QStringLiteral("Buka laporan tutup buku"));
        QCOMPARE(card.buttons.at(1).toolTip, QStringLiteral("Cetak laporan tutup buku"));
        // An empty object still yields a card, titled "-".
        QCOMPARE(cashierClosingCard(Json::object()).title, QStringLiteral("-"));
    }

    void tutupBulananFirstMovesThePeriodEndToTheMonthsLastDayWithoutAReload()
    {
        FinancialFixture f(QStringLiteral("kasir"));
        f.open();
        // Old requests and notices are cleared, so only what the click causes is checked.
        f.server.clearRequests();
        f.actions.notices.clear();
        auto* monthly = f.page->findChild<QPushButton*>(QStringLiteral("cashierMonthlyClosing"));
        QTest::mouseClick(monthly, Qt::LeftButton);
        // The notice asks for a finished month end, and the period is moved to 1 to 30 November
        // with its label updated. No request reaches the closings endpoint.
        EVENTUALLY_COMPARE(
            f.actions.notices,
            QStringList{QStringLiteral("Pilih tanggal akhir bulan yang sudah selesai sebelum tutup bulanan.")});
        QCOMPARE(f.page->state().periodEnd.date(), QDate(2023, 11, 30));
        QCOMPARE(f.page->state().periodStart.date(), QDate(2023, 11, 1));
        QCOMPARE(f.page->findChild<QLabel*>(QStringLiteral("cashierPeriod"))->text(),
                 QStringLiteral("2023-11-01 – 2023-11-30"));
        QVERIFY(f.server.requestsTo(QStringLiteral("/api/v1/operations/closings")).isEmpty());
    }

    void tabReachesThePeriodButtonTheThreeButtonsAndTheList()
    {
        FinancialFixture f(QStringLiteral("kasir"));
        storeMonthlyClosing(f, QStringLiteral("LOCAL-M1"), QStringLiteral("2023-10-01"), QStringLiteral("2023-10-31"));
        f.open();
        auto* tab = f.page->findChild<CashierClosingTab*>();
        QStringList order;
        QWidget* next = f.page->findChild<QPushButton*>(QStringLiteral("cashierPeriodButton"));
        // Walks the focus chain from the period button, keeping visible tab-focusable widgets
        // inside the tab until five are found. The 100-step cap ends the walk if the chain cycles
        // first.
        for (int step = 0; step < 100 && order.size() < 5; ++step, next = next->nextInFocusChain()) {
            if ((next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(tab) && tab->isAncestorOf(next))
                order << next->objectName();
        }
        QCOMPARE(order, (QStringList{"cashierPeriodButton", "cashierDailyClosing", "cashierMonthlyClosing",
                                     "cashierExportArchive", "cashierClosingList"}));
    }
};

// Pictures of the cashier's tab and the report dialog for a person to look at.
class ClosingReportScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The theme is applied once, so every picture carries the application's styling.
    void initTestCase() { theme::applyTheme(); }
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void theCashierTabAndTheReport_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        // Four rows: id and en, each at 1366 and 640 wide, named like "en-640".
        for (const char* language : {"id", "en"}) {
            for (const int width : {1366, 640})
                QTest::addRow("%s-%d", language, width) << QString::fromLatin1(language) << width;
        }
    }
    void theCashierTabAndTheReport()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        // The language is set before the fixture is built, so the page is created in it.
        AppLocale::instance().setLanguageCode(language);
        FinancialFixture f(QStringLiteral("kasir"));
        f.window.resize(width, 768);
        storeMonthlyClosing(f, QStringLiteral("LOCAL-M1"), QStringLiteral("2023-10-01"), QStringLiteral("2023-10-31"));
        // A second, synced DAILY closing with a document number, so the list shows two different
        // kinds of row.
        f.execute(
            QStringLiteral("INSERT INTO closings (id, branch_id, period_type, period_start, period_end, revenue, "
                           "actor_id, created_at, sync_status, document_number) VALUES ('LOCAL-D1', "
                           "'BRANCH-001', 'DAILY', '2023-11-14', '2023-11-14', 50000, 'USR-001', "
                           "'2023-11-14T22:00:00.000', 'synced', 'CL-2023-0314')"));
        f.open();
        saveReportShot(f, QStringLiteral("cashier-tab"));
        QCOMPARE(f.page->findChild<CashierClosingTab*>()->list()->model()->rowCount(), 2);

        // The last closing in state gets late return figures added, so the dialog shows its
        // closingReportNotice label in the picture.
        Json row = f.page->state().closings.last();
        row["late_return_count"] = 2;
        row["late_refund_amount"] = 15000;
        const auto ended = startClosingTask(f.page->openClosingReport(row));
        QDialog* dialog = nullptr;
        EVENTUALLY_VERIFY((dialog = visibleDialog(f, QStringLiteral("closingReportDialog"))));
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("closingReportNotice")));
        saveReportShot(f, QStringLiteral("dialog"));
        // Rejecting the dialog lets the report task end before the fixture is destroyed.
        dialog->reject();
        EVENTUALLY_VERIFY(*ended);
    }
};

// Registers each test class with the project's test runner.
TESSALY_TEST(ClosingReportRulesTest)
TESSALY_TEST(ClosingReportPageTest)
TESSALY_TEST(ClosingReportScreenshotsTest)

#include "closing_report_test.moc"
