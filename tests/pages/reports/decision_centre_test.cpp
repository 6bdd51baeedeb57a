/*
 * Exercises the decision centre at two levels: DecisionValuesTest checks the free functions that
 * turn scorecard keys, action titles, severities and branch names into shown text, and
 * DecisionCentrePageTest drives the whole page through DecisionFixture. Page tests either load
 * insights through the workspace or hand a Json map to fixture.show. They then find widgets by
 * object name with fixture.one and fixture.all and compare their text, geometry or chart data.
 * Both classes are registered with TESSALY_TEST and depend on the moc file included at the end.
 */
#include "decision_centre_fixture.h"
#include "pages/reports/decision_centre_chart.h"
#include "pages/reports/decision_centre_values.h"
#include "pages/reports/metric_card.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/icons/icon.h"

#include <QChart>
#include <QChartView>
#include <QKeyEvent>

namespace tessaly::testing {

namespace {

// Builds count daily rows dated from 2024-03-01 upward, all with the same revenue; the day is
// zero-padded to two digits, so trendDays(3, 0) gives 2024-03-01, -02 and -03. Only counts up to
// 31 give real March dates.
Json trendDays(int count, qint64 revenue)
{
    Json days = Json::array();
    for (int day = 1; day <= count; ++day)
        days.push_back({{"date", toStdString(QStringLiteral("2024-03-%1").arg(day, 2, 10, QLatin1Char('0')))},
                        {"revenue", revenue}});
    return days;
}

// Keeps list order; the tests use it to ask whether any label under a widget shows a given string.
QStringList textsOf(const QList<QLabel*>& labels)
{
    QStringList texts;
    for (const QLabel* label : labels)
        texts << label->text();
    return texts;
}

}  // namespace

class DecisionValuesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The value column is raw JSON text that values() parses, so quoted entries arrive as JSON
    // strings and "null" as a JSON null.
    void values_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("shown");
        QTest::newRow("margin") << "gross_margin"
                                << "12.5"
                                << "Margin Kotor"
                                << "12.50%";
        QTest::newRow("count") << "transactions"
                               << "7"
                               << "Transaksi"
                               << "7";
        // Money is expected rounded to whole rupiah with dots between thousands: 1500000.4 shows
        // as Rp1.500.000.
        QTest::newRow("money") << "revenue"
                               << "1500000.4"
                               << "Pendapatan"
                               << "Rp1.500.000";
        // A money value given as a JSON string is still formatted, with the minus sign before the
        // Rp prefix.
        QTest::newRow("money as text") << "cash_on_hand"
                                       << "\"-2500\""
                                       << "Kas Aktif"
                                       << "-Rp2.500";
        // An unknown key is expected to show its underscores as spaces, and its number with two
        // decimals.
        QTest::newRow("unknown key") << "net_items"
                                     << "2.5"
                                     << "net items"
                                     << "2.50";
        QTest::newRow("text") << "void_rate"
                              << "\"tinggi\""
                              << "Rasio Void"
                              << "tinggi";
        QTest::newRow("null") << "low_stock"
                              << "null"
                              << "Stok Menipis"
                              << "-";
    }

    // Every key, known or not, must also map to an icon that hasIcon accepts.
    void values()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, label);
        QFETCH(QString, shown);
        QCOMPARE(decisionLabel(key), label);
        QCOMPARE(decisionValue(key, parseJson(value)), shown);
        QVERIFY(hasIcon(decisionIcon(key)));
    }

    // The "no sales" title is upper case, so titles are expected to match without regard to case.
    // A title with no known words falls back to page 7.
    void actionTargets_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("label");
        QTest::newRow("no sales") << "Belum ada TRANSAKSI" << 0 << "Buka Penjualan";
        QTest::newRow("stock") << "Stok menipis" << 1 << "Buka Produk & Stok";
        QTest::newRow("sku") << "SKU tanpa harga" << 1 << "Buka Produk & Stok";
        QTest::newRow("cash") << "Kas kurang" << 13 << "Buka Keuangan";
        QTest::newRow("discount") << "Diskon perlu ditinjau" << 12 << "Buka Komersial";
        QTest::newRow("other") << "Transaksi naik" << 7 << "Buka Laporan";
    }

    void actionTargets()
    {
        QFETCH(QString, title);
        QFETCH(int, page);
        QFETCH(QString, label);
        // The second argument decides whether a page may be opened. When it allows all pages, the
        // expected page and label come back. When it refuses only the expected page, the result
        // must be empty, so no other page is offered in its place.
        QCOMPARE(decisionActionTarget(title, [](int) { return true; }), (DecisionActionTarget{page, label}));
        QVERIFY(!decisionActionTarget(title, [page](int asked) { return asked != page; }));
    }

    // Severity labels are expected to match upper-case codes only: lower-case "critical" gets the
    // Info label and the same colour as LOW.
    void severities()
    {
        QCOMPARE(decisionSeverityLabel(QStringLiteral("CRITICAL")), QStringLiteral("Kritis"));
        QCOMPARE(decisionSeverityLabel(QStringLiteral("critical")), QStringLiteral("Info"));
        QCOMPARE(decisionSeverityColour(QStringLiteral("critical")), decisionSeverityColour(QStringLiteral("LOW")));
        QVERIFY(decisionSeverityColour(QStringLiteral("CRITICAL")) != decisionSeverityColour(QStringLiteral("HIGH")));
    }

    // Names get a "Cabang " prefix unless they already begin with that whole word in any case.
    // "Cabangsari" still gets the prefix because the word runs on.
    void branchTexts_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain name") << "Utama"
                                    << "Cabang Utama";
        QTest::newRow("named cabang") << "Cabang Utama"
                                      << "Cabang Utama";
        QTest::newRow("lower case") << "cabang timur"
                                    << "cabang timur";
        QTest::newRow("word only") << "Cabang"
                                   << "Cabang";
        QTest::newRow("longer word") << "Cabangsari"
                                     << "Cabang Cabangsari";
        QTest::newRow("id") << "BR-1"
                            << "Cabang BR-1";
    }

    void branchTexts()
    {
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QCOMPARE(decisionBranchText(name), shown);
    }
};

class DecisionCentrePageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Flushing posted LayoutRequest events lays the page out before its widgets are looked up and
    // measured.
    void aLocalPeriodWithoutSales()
    {
        DecisionFixture fixture;
        awaitTask(fixture.workspace->loadDecisionInsights());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);

        QStringList values;
        for (const MetricCard* card : fixture.all<MetricCard>(QString()))
            values << card->value();
        QCOMPARE(values, (QStringList{"0", "Rp0", "Rp0", "Rp0"}));
        QCOMPARE(fixture.one<QLabel>(QStringLiteral("decisionSourceLine"))->text(),
                 QStringLiteral("Mode offline · data hanya dari perangkat dan cabang ini"));
        QVERIFY(!fixture.one(QStringLiteral("decisionError")));
        QCOMPARE(fixture.all(QStringLiteral("decisionAction")).size(), 1);
        QCOMPARE(fixture.one<QLabel>(QStringLiteral("decisionActionChip"))->text(), QStringLiteral("Info"));
        QCOMPARE(fixture.one<QLabel>(QStringLiteral("decisionActionTarget"))->text(), QStringLiteral("Buka Penjualan"));
        QVERIFY(!fixture.one(QStringLiteral("decisionCharts")));
        QVERIFY(!fixture.one(QStringLiteral("decisionRisksHeading")));
        QVERIFY(!fixture.one(QStringLiteral("decisionBranchesHeading")));
        QCOMPARE(fixture.one<QLabel>(QStringLiteral("decisionPeriodLine"))->text(),
                 QStringLiteral("2024-02-05 – 2024-03-05 · Cabang Utama · PEMILIK"));

        // Enter on the action opens its page.
        QWidget* action = fixture.one(QStringLiteral("decisionAction"));
        // Return on the action widget is expected to report page 0 to the fixture's action
        // recorder.
        QTest::keyClick(action, Qt::Key_Return);
        QCOMPARE(fixture.actions.openedPages, QList<int>{0});
    }

    // The role "kasir" may not open the discount action's page. The card then has no target label,
    // and pressing Return records no page.
    void anActionTheRoleMayNotFollowDoesNotReact()
    {
        DecisionFixture fixture(QStringLiteral("kasir"));
        fixture.show(Json{{"recommendedActions", {{{"severity", "critical"}, {"title", "Diskon perlu ditinjau"}}}}});
        QVERIFY(!fixture.one(QStringLiteral("decisionActionTarget")));
        QCOMPARE(fixture.one<QLabel>(QStringLiteral("decisionActionChip"))->text(), QStringLiteral("Info"));
        QCOMPARE(fixture.one(QStringLiteral("decisionActionFlag"))->property("flagColour").value<QColor>(),
                 decisionSeverityColour(QStringLiteral("INFO")));
        QTest::keyClick(fixture.one(QStringLiteral("decisionAction")), Qt::Key_Return);
        QVERIFY(fixture.actions.openedPages.isEmpty());
    }

    // Twenty days keep only the last fourteen, so the first one shown is day 20 - 14 + 1 = 7.
    // Exactly fourteen days keep all of them, with a different subtitle.
    void theTrendShowsAtMostFourteenDays_data()
    {
        QTest::addColumn<int>("days");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("firstShown");
        QTest::newRow("twenty") << 20 << "14 hari terakhir dari periode"
                                << "2024-03-07";
        QTest::newRow("fourteen") << 14 << "Per hari dalam periode"
                                  << "2024-03-01";
    }

    void theTrendShowsAtMostFourteenDays()
    {
        QFETCH(int, days);
        QFETCH(QString, subtitle);
        QFETCH(QString, firstShown);
        DecisionFixture fixture;
        fixture.show(Json{{"salesTrend", trendDays(days, 0)}});
        auto* trend = fixture.one<DecisionChartCard>(QStringLiteral("decisionTrendChart"));
        QVERIFY(trend);
        // Both rows must yield exactly 14 rows.
        QCOMPARE(trend->rowLabels().size(), 14);
        QCOMPARE(trend->rowLabels().first(), firstShown);
        QVERIFY(textsOf(trend->findChildren<QLabel*>()).contains(subtitle));
        // All-zero revenues: empty bars and Rp0.
        QCOMPARE(trend->barShares(), QList<double>(14, 0.0));
        QCOMPARE(trend->rowAmounts(), QStringList(14, QStringLiteral("Rp0")));
        // The accessible name joins the date and the amount with a single space.
        QCOMPARE(trend->rowAccessibleNames().first(), firstShown + QStringLiteral(" Rp0"));
        // No payment rows: the payment card says so.
        auto* payments = fixture.one<DecisionChartCard>(QStringLiteral("decisionPaymentChart"));
        QCOMPARE(payments->findChild<QLabel*>(QStringLiteral("decisionChartEmpty"))->text(),
                 QStringLiteral("Belum ada data pada periode ini."));
    }

    // The expected line names the branch word once, with the greeting after the dot.
    void theWelcomeNamesTheBranchOnce()
    {
        DecisionFixture fixture;
        QCOMPARE(fixture.one<QLabel>(QStringLiteral("decisionBranchLine"))->text(),
                 QStringLiteral("Cabang Utama · Pilih pekerjaan untuk memulai."));
    }

    void chartRowsShowLabelsAndAmountsWhole_data()
    {
        QTest::addColumn<int>("width");
        QTest::newRow("wide") << 1366;
        QTest::newRow("stacked") << 700;
        QTest::newRow("narrow") << 420;
    }

    // At each width, the payment rows must show whole amounts, full tooltips and labels aligned
    // with their bar.
    void chartRowsShowLabelsAndAmountsWhole()
    {
        QFETCH(int, width);
        DecisionFixture fixture(QStringLiteral("Pemilik"), width);
        // The third label is long enough to be cut, which tests the elided case.
        const QStringList labels{"Tunai", "QRIS", "Transfer bank dengan nama yang panjang"};
        const QStringList amounts{"Rp1.234.567.890", "Rp75.000", "Rp0"};
        fixture.show(Json{{"paymentMethods",
                           {{{"payment_method", "Tunai"}, {"total_amount", 1234567890}},
                            {{"payment_method", "QRIS"}, {"total_amount", 75000}},
                            {{"payment_method", toStdString(labels.last())}, {"total_amount", 0}}}}});
        auto* payments = fixture.one<DecisionChartCard>(QStringLiteral("decisionPaymentChart"));
        const QList<QLabel*> shownLabels = payments->findChildren<QLabel*>(QStringLiteral("decisionChartLabel"));
        const QList<QLabel*> shownAmounts = payments->findChildren<QLabel*>(QStringLiteral("decisionChartAmount"));
        auto* bars = payments->findChild<QChartView*>(QStringLiteral("decisionChartView"));
        QCOMPARE(shownLabels.size(), 3);
        QCOMPARE(shownAmounts.size(), 3);
        QVERIFY(bars);
        // Waits until the plot area fills the whole chart view, so the geometry checks below run
        // after the chart has settled.
        EVENTUALLY_COMPARE(bars->chart()->plotArea(), QRectF(bars->rect()));
        for (int row = 0; row < 3; ++row) {
            const QLabel* label = shownLabels.at(row);
            const QLabel* amount = shownAmounts.at(row);
            // Short labels whole, a long one cut at its 90 px with the whole text at hand.
            if (row < 2)
                QCOMPARE(label->text(), labels.at(row));
            else
                QVERIFY(label->text().endsWith(QChar(0x2026)) && label->text().size() > 10);
            QCOMPARE(label->toolTip(), labels.at(row));
            QCOMPARE(label->accessibleName(), labels.at(row) + QLatin1Char(' ') + amounts.at(row));
            // Amounts whole, inside the card, level with their label and their bar.
            QCOMPARE(amount->text(), amounts.at(row));
            // The label must be at least as wide as its text, so no digit is cut off.
            QVERIFY(amount->width() >= amount->fontMetrics().horizontalAdvance(amounts.at(row)));
            QVERIFY(payments->rect().contains(amount->mapTo(payments, amount->rect().bottomRight())));
            QCOMPARE(amount->geometry().center().y(), label->geometry().center().y());
            // Rows split the bar view into equal thirds. For example, row 2 starts at the view's
            // top plus 2 × height / 3.
            QCOMPARE(label->geometry().top(), bars->geometry().top() + row * bars->height() / 3);
            QVERIFY(label->geometry().right() < bars->geometry().left());
            QVERIFY(bars->geometry().right() < amount->geometry().left());
        }
    }

    // The largest total sets the full share of 1.0. The text "75000.6" counts as a number: its
    // amount rounds to Rp75.001, while its share uses the unrounded 75000.6 / 300000. A null
    // method shows "-", and a total of "x" counts as Rp0.
    void barsFollowTheLargestValue()
    {
        DecisionFixture fixture;
        fixture.show(Json{{"paymentMethods",
                           {{{"payment_method", "CASH"}, {"total_amount", 300000}},
                            {{"payment_method", "QRIS"}, {"total_amount", "75000.6"}},
                            {{"payment_method", nullptr}, {"total_amount", "x"}}}}});
        auto* payments = fixture.one<DecisionChartCard>(QStringLiteral("decisionPaymentChart"));
        QCOMPARE(payments->rowLabels(), (QStringList{"CASH", "QRIS", "-"}));
        QCOMPARE(payments->rowAmounts(), (QStringList{"Rp300.000", "Rp75.001", "Rp0"}));
        QCOMPARE(payments->barShares().at(0), 1.0);
        QVERIFY(qAbs(payments->barShares().at(1) - 75000.6 / 300000) < 1e-9);
    }

    // Compares the chart section by pointer. A workspace update that leaves the insights unchanged
    // must keep the same widget, and a map with four trend days instead of three must replace it.
    void aRedrawWithTheSameMapKeepsItsCharts()
    {
        DecisionFixture fixture;
        const Json insights{{"salesTrend", trendDays(3, 1000)}, {"scorecard", {{"transactions", 2}}}};
        fixture.show(insights);
        QWidget* charts = fixture.page->chartSection();
        QVERIFY(charts);
        fixture.workspace->update([](WorkspaceData& data) { data.serverReachable = true; });
        QCOMPARE(fixture.page->chartSection(), charts);
        fixture.show(Json{{"salesTrend", trendDays(4, 1000)}});
        QVERIFY(fixture.page->chartSection() != charts);
    }

    void chartsStandSideBySideFromTheirBreakpoint_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("sideBySide");
        QTest::newRow("wide") << 1366 << true;
        QTest::newRow("narrow") << 700 << false;
    }

    // Wide windows must put the trend and payment cards on one row, and narrow ones must stack
    // them; the check waits for the layout to settle.
    void chartsStandSideBySideFromTheirBreakpoint()
    {
        QFETCH(int, width);
        QFETCH(bool, sideBySide);
        DecisionFixture fixture(QStringLiteral("Pemilik"), width);
        fixture.show(Json{{"salesTrend", trendDays(3, 1000)}});
        auto* trend = fixture.one(QStringLiteral("decisionTrendChart"));
        auto* payments = fixture.one(QStringLiteral("decisionPaymentChart"));
        EVENTUALLY_COMPARE(trend->y() == payments->y(), sideBySide);
    }

    // With no insights the empty card shows. Setting decisionError replaces it with the error
    // label, which keeps the message's own line breaks and adds a retry hint on a new line.
    void errorAndEmptyCards()
    {
        DecisionFixture fixture;
        QVERIFY(fixture.one(QStringLiteral("decisionEmpty")));
        fixture.workspace->update([](WorkspaceData& data) { data.decisionError = QStringLiteral("a\nb"); });
        QVERIFY(!fixture.one(QStringLiteral("decisionEmpty")));
        QCOMPARE(fixture.one<QLabel>(QStringLiteral("decisionError"))->text(),
                 QStringLiteral("a\nb\nTarik ke bawah untuk mencoba kembali."));
    }

    // Thirty rows of each list are given: risks are expected to be capped at 25 and products at
    // 10, while all 30 branches stay.
    void listsAreCapped()
    {
        DecisionFixture fixture;
        Json risks = Json::array();
        Json products = Json::array();
        Json branches = Json::array();
        for (int index = 0; index < 30; ++index) {
            risks.push_back({{"product_name", "Gula"}, {"branch_id", "BR-1"}, {"quantity", 2}});
            products.push_back({{"product_name", "Teh"}, {"total_sold", 3}, {"revenue", 1000}});
            branches.push_back({{"branch_id", "BR-9"}, {"transactions", 4}, {"revenue", 2000}});
        }
        fixture.show(Json{{"inventoryRisks", risks}, {"topProducts", products}, {"branchPerformance", branches}});
        QCOMPARE(fixture.all(QStringLiteral("decisionRisk")).size(), 25);
        QCOMPARE(fixture.all(QStringLiteral("decisionProduct")).size(), 10);
        QCOMPARE(fixture.all(QStringLiteral("decisionBranch")).size(), 30);
        QStringList riskTexts = textsOf(fixture.one(QStringLiteral("decisionRisk"))->findChildren<QLabel*>());
        QVERIFY(riskTexts.contains(QStringLiteral("Cabang Utama")));
        // A risk row without a reorder amount is expected to show "tambah 0" next to its stock.
        QVERIFY(riskTexts.contains(QStringLiteral("Stok 2 · tambah 0")));
        // No recommended actions were given, so the placeholder for no actions must be shown.
        QVERIFY(fixture.one(QStringLiteral("decisionNoActions")));
    }
};

TESSALY_TEST(DecisionValuesTest)
TESSALY_TEST(DecisionCentrePageTest)

}  // namespace tessaly::testing

#include "decision_centre_test.moc"
