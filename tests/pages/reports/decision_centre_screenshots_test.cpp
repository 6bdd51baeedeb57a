/*
 * Saves pictures of the insights page and the report export dialog in Indonesian and English at
 * several widths, for a person to look at. Every test is skipped unless TESSALY_SCREENSHOTS is
 * set. For each language and width, thePage takes four pictures from one fixture in turn: empty,
 * central, local and error. Each picture is the scroll area's whole content, so long pages come
 * out full. cleanup restores Indonesian, so the next test starts from the default language.
 */
#include "core/app_locale.h"
#include "decision_centre_fixture.h"
#include "pages/reports/report_export_dialog.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDir>
#include <QScrollArea>

namespace tessaly {

using namespace tessaly::testing;

namespace {

QString insightShotFolder()
{
    // mkpath also succeeds when the folder already exists, so every call can make sure of it.
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

QString insightShotLanguage()
{
    // Only two language tags appear in file names: "en" for English, and "id" otherwise.
    return AppLocale::instance().isEnglish() ? QStringLiteral("en") : QStringLiteral("id");
}

// The whole page, not only what its scroll view shows, as <build>/screenshots/insights-<name>-<lang>-<width>.png.
void shootInsights(DecisionFixture& fixture, const QString& name)
{
    // Settles pending layouts, so the content widget has its final size before it is drawn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QWidget* content = fixture.page->findChild<QScrollArea*>(QStringLiteral("decisionScroll"))->widget();
    // The three strings fill %1 to %3 and the width fills %4; for example, name "central" at width
    // 700 in English saves insights-central-en-700.png.
    content->grab().save(QStringLiteral("%1/insights-%2-%3-%4.png")
                             .arg(insightShotFolder(), name, insightShotLanguage())
                             .arg(fixture.page->width()));
}

// A full set of insights, with camelCase and snake_case keys mixed, one lowercase severity, a long
// payment method name and a branch with no name, so the pictures show how the page lays out such
// data.
Json centralInsights()
{
    return parseJson(QStringLiteral(R"({
        "generatedAt": "2024-03-05T02:30:00Z",
        "period": {"start": "2024-02-05", "end": "2024-03-05"},
        "scorecard": {"transactions": 1284, "revenue": 48250000, "average_ticket": 37578.6, "gross_margin": 23.456,
                      "out_of_stock": 4, "receivables": 3500000},
        "recommendedActions": [
            {"severity": "CRITICAL", "title": "Stok habis untuk 4 SKU terlaris", "nextStep": "Buat pesanan pembelian hari ini."},
            {"severity": "HIGH", "title": "Piutang jatuh tempo meningkat", "nextStep": "Tagih pelanggan dengan saldo terbesar."},
            {"severity": "medium", "title": "Penjualan sore menurun", "nextStep": "Tinjau promosi jam sibuk."}],
        "inventoryRisks": [{"product_name": "Gula Pasir 1 kg", "branch_id": "BR-1", "quantity": 3,
                            "suggested_minimum_replenishment": 24}],
        "topProducts": [{"productName": "Kopi Susu Gula Aren", "totalSold": 312, "totalRevenue": 5616000},
                        {"product_name": "Roti Tawar", "total_sold": 120, "revenue": 1800000}],
        "branchPerformance": [{"branch_name": "Cabang Utama", "branch_id": "BR-1", "transactions": 1000,
                               "revenue": 40000000},
                              {"branch_id": "BR-2", "transactions": 284, "revenue": 8250000}],
        "salesTrend": [{"date": "2024-02-28", "revenue": 1500000}, {"date": "2024-02-29", "revenue": 2100000},
                       {"date": "2024-03-01", "revenue": 1800000}, {"date": "2024-03-02", "revenue": 2600000},
                       {"date": "2024-03-03", "revenue": 900000}, {"date": "2024-03-04", "revenue": 2400000}],
        "paymentMethods": [{"payment_method": "Tunai", "total_amount": 30000000},
                           {"payment_method": "QRIS dengan nama metode yang panjang", "total_amount": 12000000},
                           {"payment_method": "Kartu", "total_amount": 6250000}]
    })"));
}

}  // namespace

class DecisionCentreScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The app theme is applied once for all tests, so the pictures use the app's own look.
    void initTestCase() { theme::applyTheme(); }

    void init()
    {
        if (qEnvironmentVariableIsEmpty("TESSALY_SCREENSHOTS"))
            QSKIP("TESSALY_SCREENSHOTS not set");
    }

    // Runs after each test, including skipped ones, and puts the language back to Indonesian.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void thePage_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        // Six rows: two languages, each at three widths.
        for (const char* language : {"id", "en"}) {
            for (int width : {1366, 700, 480})
                QTest::addRow("%s-%d", language, width) << QString::fromLatin1(language) << width;
        }
    }

    void thePage()
    {
        QFETCH(QString, language);
        QFETCH(int, width);
        AppLocale::instance().setLanguageCode(language);
        DecisionFixture fixture(QStringLiteral("Pemilik"), width);
        shootInsights(fixture, QStringLiteral("empty"));
        fixture.show(centralInsights());
        // Marks the server as reachable after the central insights are shown.
        fixture.workspace->update([](WorkspaceData& data) { data.serverReachable = true; });
        shootInsights(fixture, QStringLiteral("central"));
        // Waits for the workspace's own insights load to finish before the picture saved as
        // "local".
        awaitTask(fixture.workspace->loadDecisionInsights());
        shootInsights(fixture, QStringLiteral("local"));
        fixture.workspace->update([](WorkspaceData& data) {
            // An error of two lines, so the picture shows how a long, wrapped error looks.
            data.decisionError = QStringLiteral(
                "Server menolak insight (HTTP 500)\nAnalisis lokal juga tidak "
                "tersedia: database disk image is malformed");
        });
        shootInsights(fixture, QStringLiteral("error"));
    }

    void theExportDialog_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QSize>("window");
        for (const char* language : {"id", "en"}) {
            // Four rows: two languages, each with a wide and a narrow window size.
            for (QSize size : {QSize(1366, 768), QSize(700, 520)})
                QTest::addRow("%s-%d", language, size.width()) << QString::fromLatin1(language) << size;
        }
    }

    void theExportDialog()
    {
        QFETCH(QString, language);
        QFETCH(QSize, window);
        // The host is shown at the row's window size and serves as the dialog's parent.
        QWidget host;
        host.resize(window);
        host.show();
        ReportExportDialogInputs inputs;
        inputs.branchLabel = QStringLiteral("Cabang Utama");
        inputs.start = QDate(2024, 3, 1);
        inputs.end = QDate(2024, 3, 5);
        inputs.languageCode = language;
        // Two customers are offered as a filter choice, so the dialog shows a filled filter list.
        inputs.filterOptions.insert(
            QStringLiteral("customerIds"),
            {{QStringLiteral("C1"), QStringLiteral("Bu Rina")}, {QStringLiteral("C2"), QStringLiteral("Pak Budi")}});
        inputs.options.initialReport = QStringLiteral("sales");
        ReportExportDialog dialog(&host, inputs);
        dialog.show();
        // Settles pending layouts, so the picture shows the dialog at its final size.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        dialog.grab().save(
            QStringLiteral("%1/export-dialog-%2-%3.png").arg(insightShotFolder(), language).arg(window.width()));
    }
};

// Registers the test class with the project's test runner.
TESSALY_TEST(DecisionCentreScreenshotsTest)

}  // namespace tessaly

#include "decision_centre_screenshots_test.moc"
