/*
 * Tests the reports page's central report card, its open-balances panel and its CSV and PDF
 * exports, each through a PageFixture built for one role and driven by updating that fixture's
 * workspace data. Helpers build server-side sale and balance JSON, read an exported file back and
 * wait on the page's exportEnded signal. OnShow lets a test act at the moment the export progress
 * row appears, so a run can be cancelled while it is still writing. The fake file selector is
 * primed with `answers` before an export, and its recorded `calls` are inspected afterwards.
 */
#include "core/app_locale.h"
#include "core/text_format.h"
#include "pages/reports/central_report_card.h"
#include "pages/reports/open_balances_panel.h"
#include "reports_page_fixture.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace tessaly {

using namespace tessaly::testing;

namespace {

// Builds `count` central sales, newest first, with ids from REMOTE-<count> down to REMOTE-0001
// (zero-padded to four digits), all at the same moment and each totalling 1000. Only REMOTE-0001
// is VOIDED, so the net turnover is 1000 * (count - 1); for count 21 that is 20000.
QList<Json> centralSales(int count)
{
    QList<Json> rows;
    for (int i = count; i > 0; --i) {
        rows.append(Json{{"id", QStringLiteral("REMOTE-%1").arg(i, 4, 10, QLatin1Char('0')).toStdString()},
                         {"occurred_at", "2024-03-01T03:00:00"},
                         {"branch_id", "BRANCH-002"},
                         {"terminal_id", "POS-002"},
                         {"status", i == 1 ? "VOIDED" : "COMPLETED"},
                         {"total", 1000}});
    }
    return rows;
}

// Builds a remote_only server balance. The open amount the panel shows is amount minus paid: Ani's
// 5000 - 2000 gives the 3000 checked in the balances test.
Json balance(const char* type, const char* name, qint64 amount, qint64 paid)
{
    return Json{{"party_type", type}, {"party_name", name}, {"amount", amount}, {"paid", paid}, {"remote_only", true}};
}

// An unopenable or missing file reads as empty bytes, so a later startsWith check fails cleanly
// instead of the helper throwing.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Runs the export and waits until it has ended.
void runExport(PageFixture& fixture, bool pdf)
{
    // The spy is attached before the export starts, so an exportEnded emitted while the task is
    // still running is caught.
    QSignalSpy ended(fixture.page.get(), &ReportsPage::exportEnded);
    awaitTask(pdf ? fixture.page->exportReportPdf() : fixture.page->exportReportCsv());
    // The cancellation and failure tests use this helper too, so exportEnded must fire however the
    // export ends: saved, cancelled or failed.
    QVERIFY(!ended.isEmpty());
}

// Runs `act` the moment `watched` is shown: for the export row, before the first block is written.
class OnShow final : public QObject {
public:
    // Installs itself as an event filter on `watched`. The OnShow object must therefore stay alive
    // for the whole export, which the tests ensure by keeping it as a local until the test
    // returns.
    OnShow(QWidget* watched, std::function<void()> act) : m_act(std::move(act)) { watched->installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Acts on every Show event, not only the first. Returning false lets the widget go on
        // handling the event normally.
        if (event->type() == QEvent::Show)
            m_act();
        return false;
    }

private:
    std::function<void()> m_act;
};

}  // namespace

// Each private slot is one Qt Test case. A slot ending in _data supplies the rows for the test
// slot of the same name, and QFETCH reads those rows back inside the test.
class ReportsExportsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every test, so each one starts with the "id" texts even after a test has
    // switched the language.
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    // The two rows sit on either side of the preview limit: 20 sales show all 20 rows with no
    // note, while 21 sales show 20 rows and reveal the note.
    void theCardPreviewsTheNewestTwentyCentralSales_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("shown");
        QTest::addColumn<bool>("note");
        QTest::newRow("20") << 20 << 20 << false;
        QTest::newRow("21") << 21 << 20 << true;
    }

    void theCardPreviewsTheNewestTwentyCentralSales()
    {
        QFETCH(int, rows);
        QFETCH(int, shown);
        QFETCH(bool, note);
        PageFixture fixture(QStringLiteral("pemilik"));
        // The rows and the loaded flag are set in one update, so the card renders the preview
        // rather than its empty text.
        fixture.workspace->update([rows](WorkspaceData& data) {
            data.serverHistoryRows = centralSales(rows);
            data.centralReportsLoaded = true;
        });
        fixture.show();
        auto* preview = fixture.find<QTableWidget>("centralReportPreview");
        QCOMPARE(preview->rowCount(), shown);
        // Row 0 is the newest sale; its stored 03:00 is displayed as 10:00.
        QCOMPARE(preview->item(0, 0)->text(), QStringLiteral("2024-03-01 10:00:00"));
        QCOMPARE(preview->item(0, 2)->text(), QStringLiteral("POS-002"));
        QCOMPARE(fixture.find<QLabel>("centralReportPreviewNote")->isVisible(), note);
        // The voided sale counts nothing.
        QCOMPARE(fixture.text("centralReportSummary"), QString::number(rows) +
                                                           QStringLiteral(" transaksi dari server · omzet bersih ") +
                                                           formatRupiah(1000 * (rows - 1)));
        // A loaded card that has rows must keep its empty text hidden.
        QVERIFY(!fixture.find<QLabel>("centralReportEmpty")->isVisible());
    }

    // Before any load finishes the empty text stays hidden, and after a load with no rows it
    // appears. A load in progress that also carries an error hides the empty text again, shows the
    // error and disables the load button.
    void theCardSaysWhatTheLoadFound()
    {
        PageFixture fixture(QStringLiteral("akuntansi"));
        fixture.show();
        auto* empty = fixture.find<QLabel>("centralReportEmpty");
        QVERIFY(!empty->isVisible());
        fixture.workspace->update([](WorkspaceData& data) { data.centralReportsLoaded = true; });
        QVERIFY(empty->isVisible());
        QVERIFY(empty->text().startsWith(QStringLiteral("Belum ada transaksi pada server untuk perusahaan ini.")));
        QVERIFY(
            empty->text().contains(QStringLiteral("Jika transaksi ada di perangkat lain, pastikan kedua perangkat "
                                                  "terhubung ke perusahaan yang sama di server.")));

        // Loading and an error are set together, so all three checks below observe the same state.
        fixture.workspace->update([](WorkspaceData& data) {
            data.loadingCentralReports = true;
            data.centralReportError =
                QStringLiteral("Server belum merespons. Periksa koneksi internet, lalu coba lagi.");
        });
        QVERIFY(!empty->isVisible());
        QVERIFY(fixture.find<QLabel>("centralReportError")->isVisible());
        QVERIFY(!fixture.find<QPushButton>("centralReportLoad")->isEnabled());
    }

    // For the kasir role the central report card is not shown at all.
    void kasirHasNoCard()
    {
        PageFixture fixture(QStringLiteral("kasir"));
        fixture.show();
        QVERIFY(!fixture.find<CentralReportCard>("centralReportCard")->isVisible());
    }

    // Server balances are shown while the active branch equals serverBalancesBranchId. Switching
    // branch makes the panel fall back to one read of local balances, which no later redraw
    // repeats.
    void theBalancesComeFromTheServerOnlyForTheBranchTheyWereLoadedFor()
    {
        PageFixture fixture(QStringLiteral("pemilik"));
        fixture.workspace->update([](WorkspaceData& data) {
            // The third entry has no party_type. The receivables section lists two rows, the
            // CUSTOMER entry and this untyped one, while the SUPPLIER entry stays out of that
            // section.
            data.serverReceivables = {balance("CUSTOMER", "Ani", 5000, 2000), balance("SUPPLIER", "PT Gula", 7000, 0),
                                      Json{{"party_name", "Tanpa jenis"}, {"amount", 100}, {"paid", 0}}};
            data.serverBalancesBranchId = QStringLiteral("BRANCH-001");
        });
        fixture.show();
        QCOMPARE(fixture.text("openBalancesSource"), QStringLiteral("Saldo dari server · cabang aktif"));
        auto* customers = fixture.page->findChild<QWidget*>(QStringLiteral("openReceivablesSection"));
        auto* table = customers->findChild<QTableWidget*>(QStringLiteral("openBalancesTable"));
        QCOMPARE(table->rowCount(), 2);
        QCOMPARE(table->item(0, 3)->text(), formatRupiah(3000));
        QCOMPARE(table->item(1, 0)->text(), QStringLiteral("Tanpa jenis"));

        // The spy is created before the branch change so that the read the change triggers is
        // counted.
        QSignalSpy read(fixture.find<OpenBalancesPanel>("openBalancesPanel"), &OpenBalancesPanel::localBalancesRead);
        fixture.workspace->update([](WorkspaceData& data) { data.activeBranchId = QStringLiteral("BRANCH-002"); });
        // The read may end while the branch change is still being applied, before a wait would start.
        EVENTUALLY_COMPARE(read.size(), 1);
        QCOMPARE(fixture.text("openBalancesSource"),
                 QStringLiteral("Saldo lokal · muat laporan pusat untuk saldo server terkini"));
        // With no local balances, each of the two sections shows its own "none" label.
        const auto none = fixture.page->findChildren<QLabel*>(QStringLiteral("openBalancesNone"));
        QCOMPARE(none.size(), 2);
        QCOMPARE(none.at(0)->text(), QStringLiteral("Tidak ada tagihan terbuka."));

        // Typing and redrawing do not read the local balances again.
        fixture.find<QLineEdit>("reportSearch")->setText(QStringLiteral("kopi"));
        // A workspace change unrelated to the branch also causes a redraw. processEvents flushes
        // any queued work before the read count is checked again.
        fixture.workspace->update([](WorkspaceData& data) { data.pendingOutboxCount = 3; });
        QCoreApplication::processEvents();
        QCOMPARE(read.size(), 1);
    }

    // The open-in-finance button is expected to be enabled for kasir and disabled for supervisor.
    void openInFinanceFollowsThePagesRole_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("kasir") << QStringLiteral("kasir") << true;
        QTest::newRow("supervisor") << QStringLiteral("supervisor") << false;
    }

    void openInFinanceFollowsThePagesRole()
    {
        QFETCH(QString, role);
        QFETCH(bool, enabled);
        PageFixture fixture(role);
        // Writes an open SUPPLIER receivable straight into the database. Its party id matches no
        // listed party, so the table shows the id itself in the name column.
        awaitTask(fixture.database.run([](Connection& connection) {
            connection.execute(QStringLiteral(
                "INSERT INTO receivables (id, party_type, party_id, source_type, source_id, amount, paid, status, "
                "created_at) VALUES ('R1', 'SUPPLIER', 'S-GONE', 'PURCHASE', 'P1', 40000, 0, 'open', "
                "'2025-01-01T00:00:00.000')"));
        }));
        fixture.show();
        QTableWidget* table = nullptr;
        // The table appears only after the asynchronous local read, so it is polled rather than
        // looked up once. The assignment inside the macro keeps the pointer for the checks that
        // follow.
        EVENTUALLY_VERIFY((table = fixture.page->findChild<QTableWidget*>(QStringLiteral("openBalancesTable"))));
        // The table sits two widget levels below its section, which places this SUPPLIER row under
        // payables.
        QVERIFY(table->parentWidget()->parentWidget()->objectName() == QStringLiteral("openPayablesSection"));
        QCOMPARE(table->item(0, 0)->text(), QStringLiteral("S-GONE"));
        // Column 4 holds the open-in-finance button as a cell widget.
        auto* open = qobject_cast<QPushButton*>(table->cellWidget(0, 4));
        QCOMPARE(open->isEnabled(), enabled);
        if (!enabled)
            return;
        open->click();
        // The click switches the workspace's finance tab to payables and asks the shell to open
        // page 13, exactly once.
        QCOMPARE(fixture.workspace->data().financeTab, OpenBalancesPanel::kPayablesTab);
        QCOMPARE(fixture.actions.openedPages, QList<int>{13});
    }

    // Three sales of one Kopi each, streamed to the path the selector returns. The suggested file
    // name carries the fake clock's day.
    void theCsvIsStreamedToTheChosenPath()
    {
        PageFixture fixture(QStringLiteral("kasir"));
        fixture.setRows(3);
        fixture.show();
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("laporan.csv"));
        auto& files = fixture.folder.platform().fileSelector;
        // One answer is queued for the single save-path request the export makes.
        files.answers = {path};

        runExport(fixture, false);

        QCOMPARE(files.calls.size(), 1);
        QCOMPARE(files.calls.at(0).kind, QStringLiteral("savePath"));
        QCOMPARE(files.calls.at(0).suggestedName, QStringLiteral("laporan-penjualan-2024-03-05.csv"));
        const QByteArray csv = fileBytes(path);
        QVERIFY(csv.startsWith("\xEF\xBB\xBFWaktu,ID Transaksi,"));
        // The header and the three sale rows each end with CRLF. The TOTAL line that follows has
        // no break, as the endsWith check confirms.
        QCOMPARE(csv.count("\r\n"), 4);
        // The quantity 3.0 is three lines of 1, and 30000 is 3 × 10000 in both the total and paid
        // columns.
        QVERIFY(csv.endsWith(R"("TOTAL","","","","","","","","3.0","0","30000","30000","0","","")"));
        QCOMPARE(fixture.actions.notices, QStringList{QStringLiteral("Laporan tersimpan: ") + path});
    }

    // A null answer is what the selector returns for a cancelled dialog, and it gives no notice. A
    // path inside a folder that does not exist makes the write fail, which gives the failure
    // notice instead.
    void aCancelledOrFailedCsvLeavesNoFile()
    {
        PageFixture fixture(QStringLiteral("kasir"));
        fixture.setRows(2);
        fixture.show();
        auto& files = fixture.folder.platform().fileSelector;
        files.answers = {std::nullopt};
        runExport(fixture, false);
        QVERIFY(fixture.actions.notices.isEmpty());

        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("missing/laporan.csv"));
        files.answers = {path};
        runExport(fixture, false);
        QCOMPARE(fixture.actions.notices,
                 QStringList{QStringLiteral("Ekspor CSV gagal. Pilih folder yang dapat ditulis.")});
        // Neither a partial file nor the missing subfolder may be left behind.
        QVERIFY(QDir(folder.path()).isEmpty());
    }

    void aRunningCsvCancelledByBatalOrEscLeavesNoFile_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Batal") << false;
        QTest::newRow("Esc") << true;
    }

    // The run is cancelled while it is in progress, once with the Batal button and once with Esc,
    // and either way no file may remain.
    void aRunningCsvCancelledByBatalOrEscLeavesNoFile()
    {
        QFETCH(bool, escape);
        PageFixture fixture(QStringLiteral("kasir"));
        fixture.setRows(3);
        fixture.show();
        // Esc reaches the page's shortcut only in the active window.
        fixture.page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(fixture.page.get()));
        QTemporaryDir folder;
        fixture.folder.platform().fileSelector.answers = {folder.filePath(QStringLiteral("laporan.csv"))};
        auto* cancel = fixture.find<QPushButton>("exportCancel");
        // The cancel happens inside the export run when the progress row appears, so runExport
        // returns only after the page has handled it.
        const OnShow cancelling(fixture.find<QWidget>("exportProgress"), [&] {
            QVERIFY(cancel->isVisible());
            QCOMPARE(cancel->text(), QStringLiteral("Batal"));
            if (escape)
                QTest::keyClick(cancel, Qt::Key_Escape);
            else
                cancel->click();
        });

        runExport(fixture, false);

        // A cancelled run gives no notice, leaves the folder empty and hides the progress row
        // again.
        QVERIFY(fixture.actions.notices.isEmpty());
        QVERIFY(QDir(folder.path()).isEmpty());
        QVERIFY(!fixture.find<QWidget>("exportProgress")->isVisible());
    }

    // An owner without a cloud link gets a notice and the device's own history in the PDF. Under
    // "en", the suggested name uses the English base name while both notices and the dialog title
    // stay in Indonesian.
    void anOwnerWithoutACloudLinkExportsTheDevicesHistory()
    {
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        PageFixture fixture(QStringLiteral("pemilik"));
        fixture.setRows(30);
        fixture.show();
        auto& files = fixture.folder.platform().fileSelector;
        // The PDF bytes are checked from the recorded selector call below, not read back from this
        // path.
        files.answers = {QStringLiteral("/tmp/sales-report.pdf")};

        runExport(fixture, true);

        QCOMPARE(fixture.actions.notices,
                 (QStringList{QStringLiteral("Laporan server belum tersedia; mengekspor data perangkat."),
                              QStringLiteral("Laporan tersimpan: /tmp/sales-report.pdf")}));
        QCOMPARE(files.calls.size(), 1);
        QCOMPARE(files.calls.at(0).title, QStringLiteral("Simpan laporan"));
        QCOMPARE(files.calls.at(0).suggestedName, QStringLiteral("sales-report-2024-03-05.pdf"));
        const QByteArray& pdf = files.calls.at(0).bytes;
        QVERIFY(pdf.startsWith("%PDF"));
        // /FontFile2 is the PDF key for an embedded TrueType font program.
        QVERIFY(pdf.contains("/FontFile2"));
        // Falling back to device data must not mark the central reports as loaded.
        QVERIFY(!fixture.workspace->data().centralReportsLoaded);
    }
};

TESSALY_TEST(ReportsExportsTest)

}  // namespace tessaly

#include "reports_exports_test.moc"
