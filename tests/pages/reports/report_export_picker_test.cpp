/*
 * Runs openReportExportPicker end to end against a scripted fake server and a fake file selector.
 * The fixture stores a server URL and a device link, then builds a signed-in workspace with one
 * active branch and two customers, and shows a host window. Each test scripts the report
 * endpoint's answer and runs the export while a callback works the dialog found under that window.
 * It then checks the requests the server recorded, the calls the file selector received and the
 * notices the recording actions kept.
 */
#include "pages/reports/report_export_picker.h"
#include "data/database/settings_store.h"
#include "pages/reports/report_export_dialog.h"
#include "pages/reports/report_export_models.h"
#include "reports_page_fixture.h"
#include "support/eventually.h"
#include "support/fake_central_server.h"
#include "support/test_registry.h"

#include <QCheckBox>
#include <QListView>

#include <chrono>

namespace tessaly::testing {

namespace {

using namespace std::chrono_literals;

// Prefix of every report download path; the tests append an endpoint name and match it against
// requestsTo.
const QString kReportsPath = QStringLiteral("/api/v1/operations/reports/");

// The reports page's export on a linked installation signed in on the fake server, "now" 10:00 on 5 March 2024.
struct PickerFixture {
    FakeCentralServer server;
    TempDataFolder folder;
    // A fixed "now" keeps derived dates predictable: with no applied range the export asks for
    // 2024-03-01 to 2024-03-05.
    FakeClock clock{parseIso(QStringLiteral("2024-03-05T10:00:00"))};
    // Built from folder and clock, so it must stay declared after both; members are constructed in
    // declaration order.
    LocalDatabase database{folder.platform().services, clock};
    // Expiries are one hour and 48 hours after the fixed now.
    std::shared_ptr<CloudSession> session;
    // Held by pointer because it can only be built in the constructor body, after the URL and
    // device link are stored in the database.
    std::unique_ptr<Workspace> workspace;
    RecordingActions actions;
    QWidget window;

    PickerFixture()
    {
        server.trustInThisProcess();
        SettingsStore settings(database);
        // awaitTask blocks until the URL is written, so the workspace built below reads it.
        awaitTask(settings.saveServerUrl(server.baseUrl().toString()));
        awaitTask(saveDeviceLink(database));
        session = std::make_shared<CloudSession>(clock, QStringLiteral("access-1"), QStringLiteral("refresh-1"),
                                                 clock.now() + 1h, clock.now() + 48h);
        const Cashier user{QStringLiteral("USR-001"), QStringLiteral("Andi"), {}, QStringLiteral("Pemilik"), true};
        workspace = std::make_unique<Workspace>(WorkspaceInputs{
            database, CompanyProfile{}, awaitTask(readDeviceRecord(database)), AuthenticatedUser{user, session}, clock,
            folder.platform().services, folder.platform().plugins(), [] {}, [] {}});
        // BR-1 becomes the download's branchId. Customer ids come from the list size plus one, so
        // the second customer is C2, the id the first test expects in customerIds.
        workspace->update([](WorkspaceData& data) {
            data.activeBranchId = QStringLiteral("BR-1");
            Branch branch;
            branch.id = QStringLiteral("BR-1");
            branch.name = QStringLiteral("Cabang Utama");
            data.branchList = {branch};
            for (const char* name : {"Bu Rina", "Pak Budi"}) {
                Customer customer;
                customer.id = QStringLiteral("C%1").arg(data.customerList.size() + 1);
                customer.name = QString::fromUtf8(name);
                data.customerList.append(customer);
            }
        });
        // The expense-category list fails with 500, so its filter shows the unavailable label. The
        // first test also checks that this failure adds no notice.
        server.script("GET", QStringLiteral("/api/v1/financial/expense-categories"), FakeAnswer::json(500, "{}"));
        window.resize(1366, 768);
        window.show();
    }

    FakeFileSelector& files() { return folder.platform().fileSelector; }

    // Runs the export; `choose` works the dialog once it is open.
    void runExport(std::optional<ReportPeriod> range, const std::function<void(ReportExportDialog&)>& choose)
    {
        QCoro::Task<> task = openReportExportPicker(*workspace, actions, &window, range);
        ReportExportDialog* dialog = nullptr;
        // Assigning inside the check keeps the found pointer once the poll succeeds.
        EVENTUALLY_VERIFY((dialog = window.findChild<ReportExportDialog*>()));
        choose(*dialog);
        awaitTask(std::move(task));
    }

    static void selectReport(ReportExportDialog& dialog, const QString& id)
    {
        // The list is found by object name, and rowOf maps the report id to the row that becomes
        // current.
        auto* list = dialog.findChild<QListView*>(QStringLiteral("reportList"));
        auto* model = static_cast<ReportListModel*>(list->model());
        list->setCurrentIndex(model->index(model->rowOf(id)));
    }
};

void press(ReportExportDialog& dialog, const char* name)
{
    dialog.findChild<QPushButton*>(QString::fromLatin1(name))->click();
}

}  // namespace

class ReportExportPickerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theChosenReportIsDownloadedAndSaved()
    {
        PickerFixture fixture;
        fixture.server.script("GET", kReportsPath + QStringLiteral("sales-by-customer-summary"),
                              FakeAnswer::reply(200, "PDF-BYTES", "application/pdf"));
        fixture.files().answers = {QStringLiteral("/laporan/penjualan.pdf")};
        fixture.runExport(ReportPeriod{QDate(2024, 2, 1), QDate(2024, 2, 29)}, [](ReportExportDialog& dialog) {
            press(dialog, "groupingChip_customerIds");
            auto* customers = dialog.findChild<QListView*>(QStringLiteral("filterList_customerIds"));
            // Row 1 is the second customer, so the query carries customerIds=C2.
            customers->model()->setData(customers->model()->index(1, 0), Qt::Checked, Qt::CheckStateRole);
            press(dialog, "reportExportPdf");
        });

        const QList<FakeRequest> downloads = fixture.server.requestsTo(kReportsPath + "sales-by-customer-summary");
        QCOMPARE(downloads.size(), 1);
        // The whole target is compared, so the order of parameters matters as well as their
        // values.
        QCOMPARE(downloads.first().target,
                 kReportsPath + QStringLiteral("sales-by-customer-summary?customerIds=C2&format=pdf&"
                                               "startDate=2024-02-01&endDate=2024-02-29&language=id&branchId=BR-1"));
        QCOMPARE(fixture.files().calls.size(), 1);
        QCOMPARE(fixture.files().calls.first().title, QStringLiteral("Pilih lokasi penyimpanan laporan"));
        // The suggested name joins the report id with both ends of the applied range.
        QCOMPARE(fixture.files().calls.first().suggestedName,
                 QStringLiteral("tessaly-pos-sales-by-customer-summary-2024-02-01-sampai-2024-02-29.pdf"));
        QCOMPARE(fixture.files().calls.first().bytes, QByteArray("PDF-BYTES"));
        // The failed category read said nothing.
        QCOMPARE(fixture.actions.notices, QStringList{"Laporan tersimpan: /laporan/penjualan.pdf"});
    }

    void aRefusalIsANoticeAndSavesNothing()
    {
        PickerFixture fixture;
        fixture.server.script("GET", kReportsPath + QStringLiteral("expenses"),
                              FakeAnswer::json(400, R"({"message":"Periode terlalu panjang"})"));
        fixture.runExport(std::nullopt, [](ReportExportDialog& dialog) {
            PickerFixture::selectReport(dialog, QStringLiteral("expenses-summary"));
            dialog.findChild<QCheckBox*>(QStringLiteral("reportDetail"))->click();
            QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("filterUnavailable_expenseCategoryIds"))->text(),
                     QStringLiteral("Daftar belum tersedia"));
            press(dialog, "reportExportExcel");
        });
        const QList<FakeRequest> downloads = fixture.server.requestsTo(kReportsPath + "expenses");
        QCOMPARE(downloads.size(), 1);
        // Without an applied range: the first of this month to today.
        QVERIFY(downloads.first().target.contains(QStringLiteral("startDate=2024-03-01&endDate=2024-03-05")));
        QVERIFY(fixture.files().calls.isEmpty());
        QCOMPARE(fixture.actions.notices, QStringList{"Ekspor gagal: Unduh laporan gagal: Periode terlalu panjang"});
    }

    void cancellingTheSaveSaysNothing()
    {
        PickerFixture fixture;
        // With no report chosen, the export fetches sales-summary.
        fixture.server.script("GET", kReportsPath + QStringLiteral("sales-summary"),
                              FakeAnswer::reply(200, "XLSX", "application/octet-stream"));
        fixture.files().answers = {std::nullopt};
        fixture.runExport(std::nullopt, [](ReportExportDialog& dialog) { press(dialog, "reportExportExcel"); });
        QCOMPARE(fixture.files().calls.size(), 1);
        QVERIFY(fixture.actions.notices.isEmpty());
    }

    void cancellingTheDialogDownloadsNothing()
    {
        PickerFixture fixture;
        fixture.runExport(std::nullopt, [](ReportExportDialog& dialog) { press(dialog, "reportExportCancel"); });
        QVERIFY(fixture.server.requestsTo(kReportsPath + "sales-summary").isEmpty());
        QVERIFY(fixture.actions.notices.isEmpty());
    }
};

// Registers the test class with the shared test runner.
TESSALY_TEST(ReportExportPickerTest)

}  // namespace tessaly::testing

#include "report_export_picker_test.moc"
