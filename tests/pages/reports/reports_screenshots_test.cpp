/*
 * Renders the reports page in Indonesian and English at a wide and a narrow width, saving one PNG
 * per page state, and writes the exported history PDF beside those images. Every test is skipped
 * unless TESSALY_SCREENSHOTS is set. `thePage` drives the states in order through
 * `fixture.workspace->update`, and each update builds on the state the earlier ones left behind.
 * `shoot` settles the layout, scrolls the named part into view and grabs the whole page. `cleanup`
 * puts the language back to "id" after each test, because `AppLocale` is a single shared instance.
 */
#include "core/app_locale.h"
#include "data/files/report_export_service.h"
#include "reports_page_fixture.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QScrollArea>
#include <QTableWidget>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// The page scrolled so that the named part is in sight, as <build>/screenshots/reports-<name>.png.
void shoot(PageFixture& fixture, const char* part, const QString& name)
{
    // Layout requests are posted events, so they are flushed first; without this, the scroll
    // target and the grab could use widget sizes from before the last update.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* scroll = fixture.page->findChild<QScrollArea*>(QStringLiteral("reportsScroll"));
    // If no child has that object name, nothing is scrolled and the page is grabbed at its current
    // scroll position.
    if (auto* widget = fixture.page->findChild<QWidget*>(QString::fromLatin1(part)))
        scroll->ensureWidgetVisible(widget, 0, 0);
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    // Any language other than English is filed under "id".
    const QString language = AppLocale::instance().isEnglish() ? QStringLiteral("en") : QStringLiteral("id");
    // The saved name also carries the language and page width, for example
    // reports-card-loading-en-1366.png.
    fixture.page->grab().save(
        QStringLiteral("%1/reports-%2-%3-%4.png").arg(folder, name, language).arg(fixture.page->width()));
}

// Ids count down from `count`, and each total is 25000 plus the index: for 21 rows, REMOTE-21 with
// 25021 comes first and REMOTE-1 with 25001 comes last. A count of zero or less gives an empty
// list.
QList<Json> centralRows(int count)
{
    QList<Json> rows;
    for (int i = count; i > 0; --i) {
        rows.append(Json{{"id", QStringLiteral("REMOTE-%1").arg(i).toStdString()},
                         {"occurred_at", "2024-03-01T03:00:00"},
                         {"branch_id", "BRANCH-002"},
                         {"terminal_id", "POS-002"},
                         {"status", "COMPLETED"},
                         {"total", 25000 + i}});
    }
    return rows;
}

}  // namespace

class ReportsScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(); }

    void init()
    {
        // Skipping in `init` skips every test function and every data row.
        if (qEnvironmentVariableIsEmpty("TESSALY_SCREENSHOTS"))
            QSKIP("TESSALY_SCREENSHOTS not set");
    }

    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void thePage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        // Four rows are made: id-1366, id-699, en-1366 and en-699.
        for (const char* language : {"id", "en"}) {
            for (int width : {1366, 699})
                QTest::addRow("%s-%d", language, width) << QString::fromLatin1(language) << width;
        }
    }

    void thePage()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        AppLocale::instance().setLanguageCode(language);
        PageFixture fixture(QStringLiteral("pemilik"));
        fixture.page->resize(width, 768);
        fixture.setRows(3);
        fixture.show();

        // The card is shot loading, then failed, then loaded with the error cleared and no rows
        // (empty), then holding 21 rows.
        fixture.workspace->update([](WorkspaceData& data) { data.loadingCentralReports = true; });
        shoot(fixture, "centralReportCard", QStringLiteral("card-loading"));
        fixture.workspace->update([](WorkspaceData& data) {
            data.loadingCentralReports = false;
            data.centralReportsLoaded = true;
            data.centralReportError =
                QStringLiteral("Laporan pusat belum dapat dimuat. Coba muat ulang; laporan lokal tetap tersedia.");
        });
        shoot(fixture, "centralReportCard", QStringLiteral("card-error"));
        fixture.workspace->update([](WorkspaceData& data) { data.centralReportError.clear(); });
        shoot(fixture, "centralReportCard", QStringLiteral("card-empty"));
        fixture.workspace->update([](WorkspaceData& data) { data.serverHistoryRows = centralRows(21); });
        shoot(fixture, "centralReportCard", QStringLiteral("card-21"));
        shoot(fixture, "reportExportRow", QStringLiteral("export-row"));

        // The progress widget is set by hand: the bar shows 400 of 1000, while its label carries
        // separate text. It is hidden after the shot so later images do not show it.
        auto* progress = fixture.page->findChild<QWidget*>(QStringLiteral("exportProgress"));
        progress->findChild<QProgressBar*>()->setRange(0, 1000);
        progress->findChild<QProgressBar*>()->setValue(400);
        progress->findChild<QLabel*>(QStringLiteral("exportProgressText"))
            ->setText(QStringLiteral("400000 dari 1000000"));
        progress->show();
        shoot(fixture, "reportExportRow", QStringLiteral("export-progress"));
        progress->hide();

        // The local empty state can appear later than `show()`, so the test waits for the
        // "openBalancesNone" label before shooting it.
        EVENTUALLY_VERIFY(!fixture.page->findChildren<QLabel*>(QStringLiteral("openBalancesNone")).isEmpty());
        shoot(fixture, "openBalancesPanel", QStringLiteral("panel-local-empty"));
        fixture.workspace->update([](WorkspaceData& data) {
            data.serverReceivables = {
                Json{{"party_type", "CUSTOMER"}, {"party_name", "Ani Lestari"}, {"amount", 150000}, {"paid", 50000}},
                Json{{"party_type", "SUPPLIER"}, {"party_name", "PT Gula Manis"}, {"amount", 700000}, {"paid", 0}}};
            data.serverBalancesBranchId = data.activeBranchId;
        });
        shoot(fixture, "openBalancesPanel", QStringLiteral("panel-server"));
    }

    // The history PDF of 30 filtered rows, as <build>/screenshots/reports-history.pdf.
    void thePdf()
    {
        PageFixture fixture(QStringLiteral("kasir"));
        fixture.workspace->update([](WorkspaceData& data) {
            data.company.name = QStringLiteral("Toko Sejahtera");
            data.company.legalName = QStringLiteral("PT Sejahtera Abadi");
            data.company.address = QStringLiteral("Jl. Merdeka 1, Bandung");
        });
        fixture.setRows(30);
        fixture.show();
        // The search text narrows the 30 rows, and `apply()` puts the filter in force before the
        // export.
        fixture.find<QLineEdit>("reportSearch")->setText(QStringLiteral("kopi"));
        fixture.apply();
        auto& files = fixture.folder.platform().fileSelector;
        // The fake file selector answers the save prompt with this name.
        files.answers = {QStringLiteral("history.pdf")};
        awaitTask(fixture.page->exportReportPdf());
        // Exactly one save request is expected, and its bytes are the PDF written below.
        QCOMPARE(files.calls.size(), 1);
        const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
        QDir().mkpath(folder);
        QFile pdf(folder + QStringLiteral("/reports-history.pdf"));
        QVERIFY(pdf.open(QIODevice::WriteOnly));
        pdf.write(files.calls.at(0).bytes);
    }
};

TESSALY_TEST(ReportsScreenshotsTest)

}  // namespace tessaly

#include "reports_screenshots_test.moc"
