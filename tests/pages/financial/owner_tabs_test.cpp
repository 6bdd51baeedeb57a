/*
 * Tests the financial page's owner tabs at three levels. The first is the overview tab's position,
 * profit-and-loss and daily cash cards, built from scripted report replies. The second is the
 * functions that turn alerts, overdue receivables and closings into cards and text. The third is
 * the control tab's metrics, lists, dialogs and product pictures on an opened page. The fixture
 * tests script endpoint replies, open the page and read widgets by object name, while the rule
 * tests call the functions directly with parsed JSON. Amounts read as rupiah with dot thousands
 * separators, and a figure the data does not give reads Belum tersedia.
 */
#include "book_closing_support.h"
#include "financial_fixture.h"
#include "owner_tab_helpers.h"

#include "core/app_locale.h"
#include "pages/financial/control_tab.h"
#include "pages/financial/finance_product_photos.h"
#include "pages/financial/owner_control_rules.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QDialog>
#include <QImage>
#include <QTemporaryDir>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

Json parsed(const char* text)
{
    return Json::parse(text);
}

// Builds count product rows numbered from 1. With count 2 and prefix "P" the rows are P1, "Produk
// 1", quantity 1, revenue 1000, and P2, "Produk 2", quantity 2, revenue 2000.
QList<Json> numberedRows(int count, const char* prefix)
{
    QList<Json> rows;
    for (int i = 1; i <= count; ++i)
        rows.append(Json{{"product_id", QStringLiteral("%1%2").arg(QLatin1String(prefix)).arg(i).toStdString()},
                         {"name", QStringLiteral("Produk %1").arg(i).toStdString()},
                         {"quantity", i},
                         {"revenue", 1000 * i}});
    return rows;
}

// Wraps the rows in a JSON array so they can be set as a dashboard field.
Json arrayOf(const QList<Json>& rows)
{
    Json list = Json::array();
    for (const Json& row : rows)
        list.push_back(row);
    return list;
}

}  // namespace

class OwnerOverviewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the position reply, the text expected on the first card and the expected
    // cash-difference warning; an empty warning means the line must stay hidden.
    void positionCardsAndTheCashDifference_data()
    {
        QTest::addColumn<QString>("position");
        QTest::addColumn<QString>("cashCard");
        QTest::addColumn<QString>("warning");
        // A difference of 0.4, given as a string, shows no warning, so a fraction under one rupiah
        // counts as no difference.
        QTest::newRow("a fraction below a rupiah") << R"({"cash_difference":"0.4","drawer_cash":0})"
                                                   << "Rp0"
                                                   << "";
        QTest::newRow("no difference") << R"({"cash_difference":0,"drawer_cash":250000})"
                                       << "Rp250.000"
                                       << "";
        QTest::newRow("short") << R"({"cash_difference":-2500,"drawer_cash":1000})"
                               << "Rp1.000"
                               << "-Rp2.500";
        // A null drawer_cash falls back to the cash key.
        QTest::newRow("drawer cash null falls to cash") << R"({"drawer_cash":null,"cash":1500000})"
                                                        << "Rp1.500.000"
                                                        << "";
        // An empty reply leaves the card unavailable rather than showing Rp0.
        QTest::newRow("nothing yet") << "{}"
                                     << "Belum tersedia"
                                     << "";
    }

    void positionCardsAndTheCashDifference()
    {
        QFETCH(QString, position);
        QFETCH(QString, cashCard);
        QFETCH(QString, warning);
        FinancialFixture f;
        f.scriptObject(QStringLiteral("/api/v1/financial/reports/position"), Json::parse(position.toStdString()));
        f.open();
        const QStringList cards = metricTexts(f, "overviewPosition");
        // Five position cards are built for every row here, whatever keys the reply has.
        QCOMPARE(cards.size(), 5);
        QCOMPARE(cards.first(), QStringLiteral("Saldo kas tunai s.d. ") + kToday + QStringLiteral(" = ") + cashCard);
        auto* line = f.page->findChild<QLabel*>(QStringLiteral("overviewCashDifference"));
        // isVisibleTo judges visibility relative to the page, so the window never has to be shown.
        QCOMPARE(line->isVisibleTo(f.page), !warning.isEmpty());
        if (!warning.isEmpty()) {
            QVERIFY(line->text().startsWith(QStringLiteral("Selisih saldo kas tunai dan Buku Besar: ") + warning +
                                            QStringLiteral(". Periksa")));
            // The warning's colour is checked through the label's palette.
            QCOMPARE(line->palette().color(QPalette::WindowText), QColor(164, 59, 32));
        }
    }

    void profitLossAndReturnReconciliation()
    {
        {
            FinancialFixture f;
            // The revenue string 1250000.75 shows as Rp1.250.000, so fractions are dropped; absent
            // keys read Belum tersedia, and the negative net profit keeps its minus sign.
            f.scriptObject(QStringLiteral("/api/v1/financial/reports/profit-loss"),
                           parsed(R"({"revenue":"1250000.75","net_profit":-1500,"sales_history_net":null})"));
            f.open();
            QCOMPARE(
                metricTexts(f, "overviewProfitLoss"),
                (QStringList{"Pendapatan = Rp1.250.000", "Harga Pokok = Belum tersedia", "Laba Kotor = Belum tersedia",
                             "Biaya Operasional = Belum tersedia", "Laba Bersih = -Rp1.500"}));
            // sales_history_net is present though null, which is enough to show the reconciliation
            // panel, with each line at Rp0.
            QVERIFY(f.page->findChild<QWidget*>(QStringLiteral("overviewReconciliation"))->isVisibleTo(f.page));
            QCOMPARE(f.page->findChild<QLabel*>(QStringLiteral("overviewReconciliationLines"))->text(),
                     QStringLiteral("Omzet bersih menurut tanggal nota (termasuk pajak): Rp0\n"
                                    "Retur nota periode ini yang dibukukan setelah periode: Rp0\n"
                                    "Retur nota periode sebelumnya yang dibukukan dalam periode ini: Rp0"));
        }
        FinancialFixture f;
        f.scriptObject(QStringLiteral("/api/v1/financial/reports/profit-loss"), parsed(R"({"revenue":5})"));
        f.open();
        // With none of the reconciliation keys in the reply, the panel stays hidden.
        QVERIFY(!f.page->findChild<QWidget*>(QStringLiteral("overviewReconciliation"))->isVisibleTo(f.page));
    }

    void dailyRowsSkipWhatIsNoObjectAndOfflineShowsTheNote()
    {
        {
            FinancialFixture f;
            f.scriptObject(QStringLiteral("/api/v1/financial/reports/cash-flow"),
                           parsed(R"({"daily":[{"date":"2023-11-02","cash_in":15000,"cash_out":"2500"},7,
                                               "x",{"date":"2023-11-01"}]})"));
            f.open();
            FinanceRowList* daily = rowList(f, "overviewDaily");
            QCOMPARE(cardTitles(daily), (QStringList{"2023-11-02", "2023-11-01"}));
            const CommercialCard first = daily->cards()->cardAt(0);
            QCOMPARE(first.subtitle, QStringLiteral("Masuk Rp15.000"));
            QCOMPARE(first.trailing, QStringLiteral("Keluar Rp2.500"));
            // While the server answers, the offline note stays hidden.
            QVERIFY(!f.page->findChild<QLabel*>(QStringLiteral("overviewOfflineNote"))->isVisibleTo(f.page));
        }
        FinancialFixture f;
        f.serverDown();
        f.open();
        // With the server down, the note shows and no daily rows are built.
        QVERIFY(f.page->findChild<QLabel*>(QStringLiteral("overviewOfflineNote"))->isVisibleTo(f.page));
        QCOMPARE(rowList(f, "overviewDaily")->cards()->rowCount(), 0);
    }
};

class OwnerControlRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Checks operationalAlertCard on its own, without a page.
    void operationalAlerts_data()
    {
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<bool>("highlighted");
        // Only the CRITICAL variance is highlighted; the −2500 short shows as Rp2.500 without its
        // sign, and the register name is joined to the title.
        QTest::newRow("cash variance short")
            << R"({"event_type":"CASH_VARIANCE","severity":"CRITICAL","cash_name":"Laci 1","variance":-2500,"message":"m"})"
            << "Selisih kas · Laci 1"
            << "Rp2.500 · Menunggu pemeriksaan" << true;
        // Without cash_name the message becomes the title, and the string variance is read as a
        // number.
        QTest::newRow("cash variance without a register name")
            << R"({"event_type":"CASH_VARIANCE","variance":"1200","message":"Kas berbeda"})"
            << "Kas berbeda"
            << "Rp1.200 · Menunggu pemeriksaan" << false;
        // Any other event type uses the message as its title and the raw event type as its
        // subtitle.
        QTest::newRow("another event") << R"({"event_type":"LOW_STOCK","severity":"WARNING","message":"Stok menipis"})"
                                       << "Stok menipis"
                                       << "LOW_STOCK" << false;
    }

    void operationalAlerts()
    {
        QFETCH(QString, alert);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        QFETCH(bool, highlighted);
        const CommercialCard card = operationalAlertCard(Json::parse(alert.toStdString()));
        QCOMPARE(card.title, title);
        QCOMPARE(card.subtitle, subtitle);
        QCOMPARE(card.highlighted, highlighted);
    }

    void overdueReceivables_data()
    {
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("lines");
        // Invoice number and customer are trimmed, and the message is ignored while an invoice
        // exists; an as-of value carrying a time of day and an offset still counts whole days,
        // here ten days late.
        QTest::newRow("ten days late")
            << R"({"invoice_number":" INV-7 ","customer_name":"Budi ","branch_name":"Pusat","due_date":"2024-03-05",
                  "as_of_date":"2024-03-15T23:30:00+07:00","outstanding":"150000","message":"ignored"})"
            << "id"
            << "Piutang jatuh tempo · INV-7"
            << QStringList{"Budi", "Pusat", "Jatuh tempo 05/03/2024", "Terlambat 10 hari", "Sisa tagihan Rp150.000"};
        // On the due day itself no late line appears, the English labels are used, and the zero
        // balance is still shown.
        QTest::newRow("in English, on its due day")
            << R"({"invoice_number":"INV-8","due_date":"2024-03-05T01:00:00Z","as_of_date":"2024-03-05","outstanding":0})"
            << "en"
            << "Overdue receivable · INV-8" << QStringList{"Due date 05/03/2024", "Outstanding Rp0"};
        // A blank customer name drops its line, and without an invoice number the message becomes
        // the first line.
        QTest::newRow("without an invoice the message leads")
            << R"({"message":"Tagihan lewat","customer_name":"  ","due_date":"2024-03-05","as_of_date":"2024-03-07"})"
            << "id"
            << "Piutang jatuh tempo" << QStringList{"Tagihan lewat", "Jatuh tempo 05/03/2024", "Terlambat 2 hari"};
        // Dates that are not in year-month-day form drop only the due and late lines.
        QTest::newRow("unreadable dates drop only their lines")
            << R"({"invoice_number":"INV-9","customer_name":"Sari","due_date":"05-03-2024","as_of_date":"kemarin",
                  "outstanding":5000})"
            << "id"
            << "Piutang jatuh tempo · INV-9" << QStringList{"Sari", "Sisa tagihan Rp5.000"};
        // A numeric as-of value drops only the late line; the due date still shows.
        QTest::newRow("an unreadable as-of date keeps the due date")
            << R"({"invoice_number":"INV-10","due_date":"2024-02-28","as_of_date":12})"
            << "id"
            << "Piutang jatuh tempo · INV-10" << QStringList{"Jatuh tempo 28/02/2024"};
    }

    void overdueReceivables()
    {
        QFETCH(QString, alert);
        QFETCH(QString, language);
        QFETCH(QString, title);
        QFETCH(QStringList, lines);
        const OverdueReceivableText text = overdueReceivableText(Json::parse(alert.toStdString()), language);
        QCOMPARE(text.title, title);
        QCOMPARE(text.lines, lines);
    }

    void overdueDialogAddsTheAmounts()
    {
        // The dialog lines add the total and the amount paid, read from a number and a string
        // alike; the card's subtitle joins customer and branch with a middle dot.
        const OverdueReceivableText text = overdueReceivableText(
            parsed(R"({"invoice_number":"INV-7","amount":200000,"paid_amount":"50000"})"), QStringLiteral("id"));
        QCOMPARE(text.dialogLines, (QStringList{"Total tagihan Rp200.000", "Sudah dibayar Rp50.000"}));
        QCOMPARE(overdueReceivableCard(parsed(R"({"invoice_number":"INV-7","customer_name":"Budi","branch_name":"X"})"),
                                       QStringLiteral("id"))
                     .subtitle,
                 QStringLiteral("Budi · X"));
    }

    // Each row gives a closing, whether a closing is running, the expected title and button names,
    // and the sync button's expected enabled state and tooltip.
    void closingRowsOfferSyncOnlyWhenPending_data()
    {
        QTest::addColumn<QString>("closing");
        QTest::addColumn<bool>("busy");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("buttons");
        QTest::addColumn<bool>("syncEnabled");
        QTest::addColumn<QString>("sendUnavailable");
        QTest::addColumn<QString>("syncTip");
        // A synced closing gets no sync button.
        QTest::newRow("server closing") << R"({"id":"C-1","document_number":"TB-1","sync_status":"synced"})" << false
                                        << "TB-1" << QStringList{"closingOpen", "closingPrint"} << false << ""
                                        << "";
        // An empty document number falls back to the id as the title.
        QTest::newRow("pending local closing")
            << R"({"id":"LOCAL-1","document_number":"","sync_status":"pending"})" << false << "LOCAL-1"
            << QStringList{"closingOpen", "closingSync", "closingPrint"} << true << ""
            << "Sinkronkan tutup buku";
        // A running closing disables sync but keeps the usual tooltip.
        QTest::newRow("pending while a closing runs")
            << R"({"id":"LOCAL-2","sync_status":"pending"})" << true << "LOCAL-2"
            << QStringList{"closingOpen", "closingSync", "closingPrint"} << false << ""
            << "Sinkronkan tutup buku";
        // When sending is unavailable, the given reason disables sync and becomes its tooltip.
        QTest::newRow("pending without a central server")
            << R"({"id":"LOCAL-3","sync_status":"pending"})" << false << "LOCAL-3"
            << QStringList{"closingOpen", "closingSync", "closingPrint"} << false << "Perlu server pusat"
            << "Perlu server pusat";
        // With neither a document number nor an id, the title is a dash.
        QTest::newRow("no id") << R"({"period_type":"DAILY"})" << false << "-"
                               << QStringList{"closingOpen", "closingPrint"} << false << ""
                               << "";
    }

    void closingRowsOfferSyncOnlyWhenPending()
    {
        QFETCH(QString, closing);
        QFETCH(bool, busy);
        QFETCH(QString, title);
        QFETCH(QStringList, buttons);
        QFETCH(bool, syncEnabled);
        QFETCH(QString, sendUnavailable);
        QFETCH(QString, syncTip);
        const CommercialCard card =
            closingRowCard(Json::parse(closing.toStdString()), busy, QStringLiteral("id"), sendUnavailable);
        QCOMPARE(card.title, title);
        QStringList names;
        for (const CommercialCardButton& button : card.buttons) {
            names << button.name;
            // The state checks run only for a sync button, and only when the card has one.
            if (button.name == QLatin1String("closingSync")) {
                QCOMPARE(button.enabled, syncEnabled);
                QCOMPARE(button.toolTip, syncTip);
            }
        }
        // Comparing the whole name list checks both which buttons exist and their order: open,
        // then sync when pending, then print.
        QCOMPARE(names, buttons);
    }

    void aClosingRowSaysWhatChangedAfterTheClosing()
    {
        // Late counts may arrive as strings, as the void count does here.
        const Json late = Json::parse(R"({"period_type":"DAILY","period_start":"2024-05-01","period_end":"2024-05-01",
            "late_return_count":2,"late_refund_amount":150000,"late_void_count":"1"})");
        const QString subtitle = closingRowCard(late, false, QStringLiteral("id")).subtitle;
        QVERIFY2(subtitle.startsWith(QStringLiteral("DAILY · 2024-05-01 s.d. 2024-05-01 · ")), qPrintable(subtitle));
        QVERIFY2(
            subtitle.endsWith(QStringLiteral(
                "\nPerubahan setelah tutup: 2 retur (Rp150.000), 1 pembatalan. Angka dokumen ini tetap seperti saat "
                "disahkan; lihat laporan terkini untuk nilai terbaru.")),
            qPrintable(subtitle));
        // With no late changes, no second line is added.
        QVERIFY(!closingRowCard(Json{{"late_return_count", 0}}, false, QStringLiteral("id")).subtitle.contains('\n'));
    }

    void listsKeepOnlyObjects()
    {
        // The limit of 2 keeps two of the three objects; the number, string and null are dropped.
        QCOMPARE(financeObjectRows(parsed(R"([{"a":1},2,"x",null,{"b":2},{"c":3}])"), 2).size(), 2);
        // A lone object and a null value both give no rows, so only an array yields rows.
        QCOMPARE(financeObjectRows(parsed(R"({"a":1})")).size(), 0);
        QCOMPARE(financeObjectRows(Json()).size(), 0);
    }
};

class OwnerControlTabTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Resets the language, which localDataLeavesTheServerFiguresUnavailable switches to English.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void dashboardCardsAndLists()
    {
        FinancialFixture f;
        // The dashboard mixes a null card fee, a bad payment entry and more product rows than the
        // lists show.
        Json dashboard = parsed(R"({"revenue":1250000,"voided_transactions":3,"merchant_card_fees":null,
                                    "payment_summary":[{"payment_method":"Tunai","transactions":12,"amount":300000},
                                                       "bad"]})");
        dashboard["product_summary"] = arrayOf(numberedRows(15, "P"));
        dashboard["slow_products"] = arrayOf(numberedRows(8, "S"));
        f.scriptObject(QStringLiteral("/api/v1/operations/owner-dashboard"), dashboard);
        f.open();
        f.page->setCurrentTab(9);
        const QStringList cards = metricTexts(f, "controlMetrics");
        // Nine metric cards, with the null card fee shown as unavailable.
        QCOMPARE(cards.size(), 9);
        QCOMPARE(cards.at(0), QStringLiteral("Omzet tersinkron = Rp1.250.000"));
        QCOMPARE(cards.at(3), QStringLiteral("MDR Kartu = Belum tersedia"));
        QCOMPARE(cards.at(8), QStringLiteral("Transaksi Batal = 3 transaksi"));
        // A change of the window's data that moves no figure keeps the cards.
        const auto* firstCard =
            f.page->findChild<QWidget*>(QStringLiteral("controlMetrics"))->findChild<FinanceMetricCard*>();
        // Emitting changed with no new figures must leave the same card widget in place, which the
        // pointer comparison proves.
        Q_EMIT f.workspace->changed();
        QCOMPARE(f.page->findChild<QWidget*>(QStringLiteral("controlMetrics"))->findChild<FinanceMetricCard*>(),
                 firstCard);
        // Fifteen best sellers are cut to ten, and eight slow sellers to five.
        QCOMPARE(rowList(f, "controlBestSellers")->cards()->rowCount(), 10);
        QCOMPARE(rowList(f, "controlSlowSellers")->cards()->rowCount(), 5);
        FinanceRowList* payments = rowList(f, "controlPayments");
        // The "bad" payment entry is skipped, leaving one row.
        QCOMPARE(payments->cards()->rowCount(), 1);
        QCOMPARE(payments->cards()->cardAt(0).subtitle, QStringLiteral("12 transaksi"));
        // Rows keep the reply's order, so P1 with quantity 1 leads; its missing average price and
        // gross profit show as Rp0.
        QCOMPARE(rowList(f, "controlBestSellers")->cards()->cardAt(0).subtitle,
                 QStringLiteral("Qty 1 · Harga rata-rata Rp0 · Laba kotor Rp0"));
        QCOMPARE(rowList(f, "controlSlowSellers")->cards()->cardAt(0).subtitle, QStringLiteral("Qty periode: 1"));
        QVERIFY(!f.page->findChild<QWidget*>(QStringLiteral("controlPaymentsEmpty"))->isVisibleTo(f.page));
        // No alerts were scripted, so the alert list shows its empty note while the payment list
        // does not.
        QVERIFY(f.page->findChild<QWidget*>(QStringLiteral("controlAlertsEmpty"))->isVisibleTo(f.page));
    }

    void localDataLeavesTheServerFiguresUnavailable()
    {
        // English is set before the page is built; the metric labels stay Indonesian, while the
        // empty note and the button text follow the language.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        FinancialFixture f;
        f.serverDown();
        f.open();
        const QStringList cards = metricTexts(f, "controlMetrics");
        // With the server down, the synced revenue reads Rp0, while the cash flow and
        // voided-transaction figures read as unavailable.
        QCOMPARE(cards.at(0), QStringLiteral("Omzet tersinkron = Rp0"));
        QCOMPARE(cards.at(4), QStringLiteral("Arus Kas Tunai = Belum tersedia"));
        QCOMPARE(cards.at(8), QStringLiteral("Transaksi Batal = Belum tersedia"));
        QCOMPARE(f.page->findChild<FinanceEmpty*>(QStringLiteral("controlBestSellersEmpty"))->message(),
                 QStringLiteral("No products sold in this period."));
        QCOMPARE(f.page->findChild<QPushButton*>(QStringLiteral("controlDailyClosing"))->text(),
                 QStringLiteral("Daily Closing"));
    }

    void anOverdueReceivableOpensItsDialogAndTheReceivables()
    {
        FinancialFixture f;
        // The plain string in the alert list is skipped, leaving the overdue receivable as the
        // only card.
        f.scriptList(QStringLiteral("/api/v1/operations/alerts"),
                     {Json("not an alert"),
                      parsed(R"({"event_type":"RECEIVABLE_OVERDUE","invoice_number":"INV-7","due_date":"2024-03-05",
                                 "as_of_date":"2024-03-15","amount":200000})")});
        f.open();
        f.page->setCurrentTab(9);
        FinanceRowList* alerts = rowList(f, "controlAlerts");
        QCOMPARE(cardTitles(alerts), QStringList{"Piutang jatuh tempo · INV-7"});
        clickRowButton(alerts, 0, QStringLiteral("overdueOpen"));
        QDialog* dialog = shownQuestion(f, QStringLiteral("overdueReceivable"));
        // The alert has no customer or branch, so the dialog holds just the due date, the ten days
        // late and the total.
        QCOMPARE(questionText(dialog),
                 QStringLiteral("Jatuh tempo 05/03/2024\nTerlambat 10 hari\nTotal tagihan Rp200.000"));
        // Confirming moves the page to tab 3 once the answer has been handled, hence the eventual
        // comparison.
        answer(dialog, true);
        EVENTUALLY_COMPARE(f.page->currentTab(), 3);
    }

    void closingRowsAndButtonsCallTheirActions()
    {
        FinancialFixture f;
        f.scriptList(QStringLiteral("/api/v1/operations/closings"),
                     {parsed(R"({"id":"C-1","branch_id":"BRANCH-001","document_number":"TB-1","period_type":"DAILY",
                                 "period_start":"2023-11-14","period_end":"2023-11-14"})")});
        f.open();
        f.page->setCurrentTab(9);
        FinanceRowList* closings = rowList(f, "controlClosings");
        QCOMPARE(cardTitles(closings), QStringList{"TB-1"});
        // Without a sync_status, the subtitle still ends in Tersinkron.
        QCOMPARE(closings->cards()->cardAt(0).subtitle,
                 QStringLiteral("DAILY · 2023-11-14 s.d. 2023-11-14 · Tersinkron"));
        clickRowButton(closings, 0, QStringLiteral("closingPrint"));
        // A server closing this device has no record of prints nothing when the server's receipt cannot be had.
        EVENTUALLY_COMPARE(
            f.actions.notices,
            QStringList{QStringLiteral("Cetak struk tutup buku gagal: Dokumen tutup lokal tidak ditemukan")});
        f.page->findChild<QPushButton*>(QStringLiteral("controlExport"))->click();
        QDialog* exportChoice = nullptr;
        // The export button opens a choice dialog; rejecting it must close it again.
        EVENTUALLY_VERIFY((exportChoice = visibleDialog(f, QStringLiteral("reportExportDialog"))));
        exportChoice->reject();
        EVENTUALLY_VERIFY(!visibleDialog(f, QStringLiteral("reportExportDialog")));
        QCOMPARE(f.page->findChild<QPushButton*>(QStringLiteral("controlDailyClosing"))->property("role").toString(),
                 QStringLiteral("primary"));
    }

    void productPicturesAreDecodedOnceAndMissingFilesFallBack()
    {
        // Writes a real 120 by 60 picture into a temporary folder; the second product points at a
        // file that does not exist.
        QTemporaryDir folder;
        const QString picture = folder.filePath(QStringLiteral("kopi.png"));
        QImage wide(120, 60, QImage::Format_RGB32);
        wide.fill(Qt::red);
        QVERIFY(wide.save(picture));
        FinancialFixture f;
        Product withPicture;
        withPicture.id = QStringLiteral("P1");
        withPicture.name = QStringLiteral("Kopi");
        withPicture.imagePath = picture;
        Product missing;
        missing.id = QStringLiteral("P-X");
        missing.name = QStringLiteral("Produk 2");
        missing.imagePath = folder.filePath(QStringLiteral("gone.png"));
        // The products go into the workspace so the dashboard rows can find their pictures.
        f.workspace->update([&](WorkspaceData& data) { data.productList = {withPicture, missing}; });
        Json dashboard = Json::object();
        // The first row finds its product by id, the second by name.
        dashboard["product_summary"] = arrayOf(numberedRows(2, "P"));
        f.scriptObject(QStringLiteral("/api/v1/operations/owner-dashboard"), dashboard);
        f.open();
        auto* control = f.page->findChild<ControlTab*>();
        FinanceRowList* best = rowList(f, "controlBestSellers");
        // Asking for a card starts its picture's decoding; the missing file ends as no picture.
        EVENTUALLY_VERIFY(!best->cards()->cardAt(0).picture.isNull() && best->cards()->cardAt(1).picture.isNull() &&
                          control->photos()->decodedCount() == 2);
        // The wide picture comes out as a 44 by 44 square.
        QCOMPARE(best->cards()->cardAt(0).picture.size(), QSize(44, 44));
        // After a reload, asking for both cards again must decode neither picture a second time,
        // so the count stays at 2, the missing file included.
        awaitTask(f.page->load());
        for (int row = 0; row < 2; ++row)
            best->cards()->cardAt(row);
        QCOMPARE(control->photos()->decodedCount(), 2);
    }
};

TESSALY_TEST(OwnerOverviewTest)
TESSALY_TEST(OwnerControlRulesTest)
TESSALY_TEST(OwnerControlTabTest)
#include "owner_tabs_test.moc"
