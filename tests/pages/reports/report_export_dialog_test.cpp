/*
 * Tests report export at two levels: ReportExportStateTest drives ReportExportState directly, and
 * ReportExportDialogTest opens ReportExportDialog over a shown window and works it through clicks,
 * keys and child widgets found by object name. The state decides which reports are offered, which
 * report id follows from grouping and detail, which filter keys apply and how many ids may be
 * chosen. The dialog reflects that state and hands back a ReportExportChoice once it is accepted.
 * ReportListModel and the filter list models are also run under QAbstractItemModelTester.
 */
#include "pages/reports/report_export_dialog.h"
#include "pages/reports/report_export_catalogue.h"
#include "pages/reports/report_export_models.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPalette>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace tessaly::testing {

namespace {

const QDate kExportStart(2024, 3, 1);
const QDate kExportEnd(2024, 3, 5);

// The period is 2024-03-01 to 2024-03-05, and today is set to the period end, which is why
// latestDate equals kExportEnd.
ReportExportState exportState(bool cashier, std::optional<QString> initial = std::nullopt)
{
    return ReportExportState({kExportStart, kExportEnd, cashier, std::move(initial), {}, kExportEnd});
}

using ExportFilters = QList<std::pair<QString, QStringList>>;

// Ids are prefix plus 1..count, named "Nama <prefix> <n>"; for example namedIds("C", 3) gives C1,
// C2 and C3.
QList<std::pair<QString, QString>> namedIds(const QString& prefix, int count)
{
    QList<std::pair<QString, QString>> names;
    for (int index = 1; index <= count; ++index)
        names.append({prefix + QString::number(index), QStringLiteral("Nama %1 %2").arg(prefix).arg(index)});
    return names;
}

// A dialog over a window of the given size.
struct ExportDialogFixture {
    // Declared before dialog, so the dialog is destroyed first, while its parent window still
    // exists.
    QWidget window;
    std::unique_ptr<ReportExportDialog> dialog;

    ExportDialogFixture(bool cashier, QSize windowSize = {1366, 768}, ReportFilterOptions options = {},
                        const QString& language = QStringLiteral("id"))
    {
        window.resize(windowSize);
        window.show();
        ReportExportDialogInputs inputs;
        inputs.branchLabel = QStringLiteral("Cabang Utama");
        inputs.start = kExportStart;
        inputs.end = kExportEnd;
        inputs.cashier = cashier;
        inputs.languageCode = language;
        inputs.filterOptions = std::move(options);
        inputs.today = kExportEnd;
        dialog = std::make_unique<ReportExportDialog>(&window, std::move(inputs));
        // open() shows the dialog without blocking, so the test can go on driving it.
        dialog->open();
    }

    template <typename T>
    T* child(const QString& name) const
    {
        return dialog->findChild<T*>(name);
    }
    // Returns an empty string when the label is missing or hidden, so comparing with an empty
    // string checks that it is absent.
    QString text(const QString& name) const
    {
        auto* label = child<QLabel>(name);
        return label && label->isVisibleTo(dialog.get()) ? label->text() : QString();
    }
    void selectInList(const QString& id)
    {
        auto* list = child<QListView>(QStringLiteral("reportList"));
        // Assumes the list's model is a ReportListModel, whose rowOf maps a report id to its row.
        auto* model = static_cast<ReportListModel*>(list->model());
        list->setCurrentIndex(model->index(model->rowOf(id)));
    }
};

}  // namespace

class ReportExportStateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A cashier starts on "sales" with detail on but no form to change it. Picking closing-daily
    // turns detail off, and the choice carries that report.
    void aCashierHasTwoReports()
    {
        ReportExportState state = exportState(true);
        QCOMPARE(state.offeredReports(), (QStringList{"sales", "closing-daily"}));
        QCOMPARE(state.selectedReport(), QStringLiteral("sales"));
        QVERIFY(state.detail());
        QVERIFY(!state.hasDetailForm());
        QCOMPARE(state.filterKeysInForce(), (QStringList{"productIds", "customerIds"}));
        QVERIFY(state.selectReport(QStringLiteral("closing-daily")));
        QVERIFY(!state.detail());
        QCOMPARE(state.choice(QStringLiteral("pdf")).report, QStringLiteral("closing-daily"));
    }

    // The summary is the starting report and "sales" is not offered. The default choice has no
    // filters and covers the whole period.
    void everyoneElseStartsOnTheSalesSummary()
    {
        const ReportExportState state = exportState(false);
        QCOMPARE(state.offeredReports().size(), 17);
        QVERIFY(!state.offeredReports().contains(QStringLiteral("sales")));
        QCOMPARE(state.choice(QStringLiteral("xlsx")),
                 (ReportExportChoice{
                     QStringLiteral("sales-summary"), QStringLiteral("xlsx"), {}, {kExportStart, kExportEnd}}));
    }

    // Grouping by customers picks the customer summary. Turning detail on switches to the customer
    // detail report and keeps the chosen C1. Clearing the grouping returns to "sales", and the
    // chosen ids drop out of the choice.
    void groupingAndDetailDecideTheReport()
    {
        ReportExportState state = exportState(false);
        state.setGrouping(QStringLiteral("customerIds"));
        QCOMPARE(state.report(), QStringLiteral("sales-by-customer-summary"));
        QCOMPARE(state.filterKeysInForce(), QStringList{"customerIds"});
        QVERIFY(state.setChosen(QStringLiteral("customerIds"), QStringLiteral("C1"), true));
        state.setDetail(true);
        QCOMPARE(state.choice(QStringLiteral("xlsx")).report, QStringLiteral("sales-by-customer"));
        QCOMPARE(state.choice(QStringLiteral("xlsx")).filters, (ExportFilters{{"customerIds", {"C1"}}}));

        state.setGrouping(std::nullopt);
        QCOMPARE(state.report(), QStringLiteral("sales"));
        QVERIFY(state.filterKeysInForce().isEmpty());
        QVERIFY(state.choice(QStringLiteral("xlsx")).filters.isEmpty());
    }

    // An initial id naming a detail report selects its summary with detail on. An offered id is
    // taken as it is, and an unknown id falls back to sales-summary.
    void initialReports_data()
    {
        QTest::addColumn<QString>("initial");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("detail");
        QTest::newRow("detail id") << "purchases"
                                   << "purchases-summary" << true;
        QTest::newRow("offered id") << "cash"
                                    << "cash" << false;
        QTest::newRow("unknown id") << "nothing"
                                    << "sales-summary" << false;
    }

    void initialReports()
    {
        QFETCH(QString, initial);
        QFETCH(QString, selected);
        QFETCH(bool, detail);
        const ReportExportState state = exportState(false, initial);
        QCOMPARE(state.selectedReport(), selected);
        QCOMPARE(state.detail(), detail);
    }

    // Setting a year on the yearly closing makes the range run from January 1 to December 31 of
    // that year.
    void theYearlyClosingTakesItsWholeYear()
    {
        ReportExportState state = exportState(false);
        state.selectReport(QStringLiteral("closing-yearly"));
        state.setReportYear(2022);
        QCOMPARE(state.choice(QStringLiteral("pdf")).range.start, QDate(2022, 1, 1));
        QCOMPARE(state.choice(QStringLiteral("pdf")).range.end, QDate(2022, 12, 31));
        QCOMPARE(state.earliestDate(), QDate(2020, 1, 1));
        QCOMPARE(state.latestDate(), kExportEnd);
    }

    // A start after the end moves the end to match. Moving the start back again leaves the end
    // where it was.
    void aStartAfterTheEndMovesTheEnd()
    {
        ReportExportState state = exportState(false);
        state.setStart(QDate(2024, 3, 9));
        QCOMPARE(state.period().end, QDate(2024, 3, 9));
        state.setStart(QDate(2024, 3, 2));
        QCOMPARE(state.period().end, QDate(2024, 3, 9));
    }

    // The cap of 50 counts all keys together: 30 products plus 20 customers fill it, and the 51st
    // is refused. Unchecking one product frees a slot for C99.
    void atMostFiftyIdsAreChosen()
    {
        ReportExportState state = exportState(true);
        for (int index = 0; index < 30; ++index)
            QVERIFY(state.setChosen(QStringLiteral("productIds"), QStringLiteral("P%1").arg(index), true));
        for (int index = 0; index < 20; ++index)
            QVERIFY(state.setChosen(QStringLiteral("customerIds"), QStringLiteral("C%1").arg(index), true));
        QVERIFY(!state.setChosen(QStringLiteral("customerIds"), QStringLiteral("C99"), true));
        QVERIFY(state.setChosen(QStringLiteral("productIds"), QStringLiteral("P0"), false));
        QVERIFY(state.setChosen(QStringLiteral("customerIds"), QStringLiteral("C99"), true));
        QCOMPARE(state.chosenCount(), 50);
    }
};

class ReportExportDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // At 1366×768 the layout is wide. Return in the report list accepts the dialog and downloads
    // as xlsx.
    void enterDownloadsTheSalesSummaryAsExcel()
    {
        ExportDialogFixture fixture(false);
        QVERIFY(fixture.dialog->isWideLayout());
        QCOMPARE(fixture.text(QStringLiteral("reportTitle")), QStringLiteral("Penjualan"));
        QTest::keyClick(fixture.child<QListView>(QStringLiteral("reportList")), Qt::Key_Return);
        QCOMPARE(fixture.dialog->result(), int(QDialog::Accepted));
        QVERIFY(fixture.dialog->choice());
        QCOMPARE(fixture.dialog->choice()->report, QStringLiteral("sales-summary"));
        QCOMPARE(fixture.dialog->choice()->format, QStringLiteral("xlsx"));
    }

    void escapeCancels()
    {
        ExportDialogFixture fixture(false);
        QTest::keyClick(fixture.dialog.get(), Qt::Key_Escape);
        QCOMPARE(fixture.dialog->result(), int(QDialog::Rejected));
        QVERIFY(!fixture.dialog->choice());
    }

    // Worst case: the selection is painted in the same colour as the radio circles. The background
    // is sampled near the row's right edge. Pixels in the left 28 px whose red, green and blue
    // differences add up to more than 90 are counted, and more than 20 such pixels means the
    // circle still stands out.
    void theChosenReportKeepsItsRadioCircle()
    {
        ExportDialogFixture fixture(false);
        auto* list = fixture.child<QListView>(QStringLiteral("reportList"));
        // The program's palette marks a selection in the primary colour, the colour of the radio circles.
        QPalette primary = list->palette();
        primary.setColor(QPalette::Highlight, theme::kPrimary);
        list->setPalette(primary);
        const QRect row = list->visualRect(list->currentIndex());
        const QImage picture = list->viewport()->grab(row).toImage();
        const QColor ground = picture.pixelColor(picture.width() - 2, picture.height() / 2);
        int circle = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < std::min(28, picture.width()); ++x) {
                const QColor shown = picture.pixelColor(x, y);
                circle += std::abs(shown.red() - ground.red()) + std::abs(shown.green() - ground.green()) +
                                      std::abs(shown.blue() - ground.blue()) >
                                  90
                              ? 1
                              : 0;
            }
        }
        QVERIFY2(circle > 20, qPrintable(QString::number(circle)));
    }

    // One step down from sales-summary must select sales-returns, and the title must follow.
    void arrowsMoveInTheReportList()
    {
        ExportDialogFixture fixture(false);
        auto* list = fixture.child<QListView>(QStringLiteral("reportList"));
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(fixture.dialog->state().selectedReport(), QStringLiteral("sales-returns"));
        QCOMPARE(fixture.text(QStringLiteral("reportTitle")), QStringLiteral("Retur Penjualan"));
    }

    // The customer chip shows only the customer filter list. Space on row 1 checks the second id,
    // C2, which must survive turning detail on and exporting as PDF.
    void theCustomerGroupingKeepsItsChoiceWithDetail()
    {
        ExportDialogFixture fixture(false, {1366, 768},
                                    {{QStringLiteral("customerIds"), namedIds(QStringLiteral("C"), 3)}});
        fixture.child<QPushButton>(QStringLiteral("groupingChip_customerIds"))->click();
        auto* list = fixture.child<QListView>(QStringLiteral("filterList_customerIds"));
        QVERIFY(list);
        QVERIFY(!fixture.child<QListView>(QStringLiteral("filterList_productIds")));
        list->setFocus();
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(fixture.text(QStringLiteral("filterChosenLine")), QStringLiteral("1 dipilih"));
        QCOMPARE(fixture.dialog->state().report(), QStringLiteral("sales-by-customer-summary"));
        fixture.child<QCheckBox>(QStringLiteral("reportDetail"))->click();
        fixture.child<QPushButton>(QStringLiteral("reportExportPdf"))->click();
        QCOMPARE(fixture.dialog->choice()->report, QStringLiteral("sales-by-customer"));
        QCOMPARE(fixture.dialog->choice()->filters, (ExportFilters{{"customerIds", {"C2"}}}));
    }

    // Fifty checks made through the model fill the cap. Unchecked rows then become disabled,
    // checked ones stay enabled, and unchecking row 3 enables them again.
    void unchosenRowsAreDisabledAtFifty()
    {
        ExportDialogFixture fixture(true, {1366, 768},
                                    {{QStringLiteral("productIds"), namedIds(QStringLiteral("P"), 60)}});
        auto* list = fixture.child<QListView>(QStringLiteral("filterList_productIds"));
        QAbstractItemModel* model = list->model();
        QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int row = 0; row < 50; ++row)
            QVERIFY(model->setData(model->index(row, 0), Qt::Checked, Qt::CheckStateRole));
        QVERIFY(!(model->flags(model->index(55, 0)) & Qt::ItemIsEnabled));
        QVERIFY(model->flags(model->index(3, 0)) & Qt::ItemIsEnabled);
        QVERIFY(model->setData(model->index(3, 0), Qt::Unchecked, Qt::CheckStateRole));
        QVERIFY(model->flags(model->index(55, 0)) & Qt::ItemIsEnabled);
        QCOMPARE(fixture.text(QStringLiteral("filterChosenLine")), QStringLiteral("49 dipilih"));
        QVERIFY(fixture.child<QLabel>(QStringLiteral("productFilterNote"))->isVisibleTo(fixture.dialog.get()));
        // The cashier's detail report has no "Detail" box and its customer list was not given.
        QVERIFY(!fixture.child<QCheckBox>(QStringLiteral("reportDetail")));
        QCOMPARE(fixture.text(QStringLiteral("filterUnavailable_customerIds")),
                 QStringLiteral("Daftar belum tersedia"));
    }

    // The search text is expected to be trimmed and matched without regard to case. "p 11" matches
    // "Nama P 11" and "Nama P 110" to "Nama P 119", which makes 11 rows.
    void theFilterSearchNarrowsTheList()
    {
        ExportDialogFixture fixture(true, {1366, 768},
                                    {{QStringLiteral("productIds"), namedIds(QStringLiteral("P"), 120)}});
        auto* search = fixture.child<QLineEdit>(QStringLiteral("filterSearch"));
        QCOMPARE(search->placeholderText(), QStringLiteral("Cari nama untuk difilter"));
        search->setText(QStringLiteral("  p 11"));
        auto* list = fixture.child<QListView>(QStringLiteral("filterList_productIds"));
        QCOMPARE(list->model()->rowCount(), 11);
        search->setText(QStringLiteral("tidak ada"));
        QCOMPARE(fixture.text(QStringLiteral("filterNoMatch_productIds")), QStringLiteral("Nama tidak ditemukan"));
    }

    // Receivables without detail use current balances, so the dialog shows no start date button,
    // yet the choice still carries the period start.
    void receivablesWithoutDetailShowCurrentBalances()
    {
        ExportDialogFixture fixture(false, {1366, 768}, {}, QStringLiteral("en"));
        fixture.selectInList(QStringLiteral("receivables-by-customer"));
        QCOMPARE(fixture.text(QStringLiteral("reportBranchLine")), QStringLiteral("Cabang Utama · Current balances"));
        QVERIFY(!fixture.child<QPushButton>(QStringLiteral("reportStartDate")));
        QCOMPARE(fixture.text(QStringLiteral("reportDetailLine")), QStringLiteral("Unduhan berisi rekap"));
        fixture.child<QPushButton>(QStringLiteral("reportExportExcel"))->click();
        QCOMPARE(fixture.dialog->choice()->range.start, kExportStart);
    }

    void aSearchThatHidesTheSelectedReportDisablesTheDownloads_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<bool>("noneMatch");
        QTest::newRow("other reports") << "kas" << false;
        QTest::newRow("nothing") << "zzz" << true;
    }

    // At 700×500 the layout is narrow. Any search that hides the selected report disables both
    // downloads and shows the hint. "kas" still matches other reports, so the no-match text stays
    // empty. Clearing the search enables the downloads again.
    void aSearchThatHidesTheSelectedReportDisablesTheDownloads()
    {
        QFETCH(QString, search);
        QFETCH(bool, noneMatch);
        ExportDialogFixture fixture(false, {700, 500});
        QVERIFY(!fixture.dialog->isWideLayout());
        fixture.child<QLineEdit>(QStringLiteral("reportSearch"))->setText(search);
        QVERIFY(!fixture.child<QPushButton>(QStringLiteral("reportExportExcel"))->isEnabled());
        QVERIFY(!fixture.child<QPushButton>(QStringLiteral("reportExportPdf"))->isEnabled());
        QCOMPARE(fixture.text(QStringLiteral("reportNotInSearch")),
                 QStringLiteral("Pilih jenis laporan dari hasil pencarian."));
        QCOMPARE(fixture.text(QStringLiteral("noMatchingReports")).isEmpty(), !noneMatch);
        fixture.child<QLineEdit>(QStringLiteral("reportSearch"))->clear();
        QVERIFY(fixture.child<QPushButton>(QStringLiteral("reportExportExcel"))->isEnabled());
    }

    // The 17 reports come with 4 heading rows. Row 0 is a heading with no item flags, so it cannot
    // be selected, and report rows expose their id through ReportIdRole.
    void theReportListIsAModel()
    {
        const ReportExportState state = exportState(false);
        ReportListModel model(state);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(model.rowCount(), 17 + 4);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("Penjualan & pembelian"));
        QCOMPARE(model.flags(model.index(0, 0)), Qt::NoItemFlags);
        QCOMPARE(model.index(1, 0).data(ReportListModel::ReportIdRole).toString(), QStringLiteral("sales-summary"));
    }
};

TESSALY_TEST(ReportExportStateTest)
TESSALY_TEST(ReportExportDialogTest)

}  // namespace tessaly::testing

#include "report_export_dialog_test.moc"
