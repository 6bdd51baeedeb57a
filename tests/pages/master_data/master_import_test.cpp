/*
 * Runs the Excel import and the template download against a fixture workspace. The fake file
 * selector hands out paths, and the preview dialog is driven by clicking its buttons.
 * ImportFixture writes the file into the temp folder and queues its path as the selector's answer
 * before importExcel starts. It then waits until the preview is visible, clicks confirm or cancel,
 * and awaits the task. Most tests then read the shell's notices and count rows in the database to
 * see what was stored, queued or left untouched. Files that fail before any preview go through
 * importFailing, which has no button to press.
 */
#include "pages/master_data/master_import.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/files/import_limits.h"
#include "master_page_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kProductHeader = QStringLiteral("id,name,barcode,category,cost,price,stock,unit,min_stock\n");

struct ImportFixture : MasterPageFixture {
    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        // A failed or short write stops the run, so no test reads a partial file.
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

    // Returns null until a preview exists, which the tests use both to wait for one and to check
    // that none appeared.
    QDialog* preview() { return window.findChild<QDialog*>(QStringLiteral("importPreviewDialog")); }

    // Imports the file, pressing the preview's button (cancel when asked) once the preview shows.
    void import(const QString& type, const QString& path, bool confirm = true)
    {
        // The answer must be queued before importExcel asks for a file; assigning the list
        // discards answers left over from earlier steps.
        files().answers = {path};
        QCoro::Task<> task = importExcel(*workspace, *shell, &window, type);
        // The preview appears asynchronously, so the button is looked up only once the preview is
        // visible.
        EVENTUALLY_VERIFY(preview() && preview()->isVisible());
        preview()->findChild<QPushButton*>(confirm ? "importConfirm" : "importCancel")->click();
        awaitTask(std::move(task));
    }

    // Imports a file that fails before any preview.
    void importFailing(const QString& type, const QString& path)
    {
        files().answers = {path};
        awaitTask(importExcel(*workspace, *shell, &window, type));
    }
};

}  // namespace

class MasterImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aCleanFileIsStoredAndQueued()
    {
        ImportFixture f;
        f.open("USR-ADM", "Admin");
        // The upper-case .CSV extension is still read as CSV.
        const QString path = f.writeFile("produk.CSV", (kProductHeader + "P1,Kopi,111,Minuman,9000,15000,4,pcs,1\n"
                                                                         "P2,Teh,222,Minuman,2000,3000,2.5,pcs,0\n")
                                                           .toUtf8());
        f.import("products", path);
        QCOMPARE(f.files().calls.first().title, QStringLiteral("Pilih file Excel produk"));
        // One notice counts the stored rows, each row gets one queued sync entry whose id starts
        // with MASTER-PRODUCT-, and the shell reloads once.
        QCOMPARE(f.shell->notices, QStringList{"2 produk tersimpan lokal · menunggu sinkronisasi"});
        QCOMPARE(f.count("SELECT COUNT(*) FROM products WHERE id IN ('P1', 'P2') AND active = 1"), 2);
        QCOMPARE(f.count("SELECT COUNT(*) FROM sync_queue WHERE transaction_id LIKE 'MASTER-PRODUCT-P%'"), 2);
        QCOMPARE(f.shell->reloads, 1);
    }

    void thePreviewCountsRowsAndBlocksProblemFiles()
    {
        ImportFixture f;
        f.open("USR-ADM", "Admin");
        QString csv = QStringLiteral("id,name,phone,email\n");
        for (int row = 0; row < 200; ++row)
            csv += QStringLiteral("C%1,Nama %1,,\n").arg(row);
        // The empty id on this 202nd row makes the whole file a problem file.
        csv += QStringLiteral(",Tanpa id,,\n");
        f.files().answers = {f.writeFile("pelanggan.csv", csv.toUtf8())};
        QCoro::Task<> task = importExcel(*f.workspace, *f.shell, &f.window, "customers");
        EVENTUALLY_VERIFY(f.preview() && f.preview()->isVisible());
        QCOMPARE(f.preview()->windowTitle(), QStringLiteral("Preview impor pelanggan"));
        QCOMPARE(f.preview()->findChild<QLabel*>("importSummary")->text(),
                 QStringLiteral("200 baris valid · 1 baris bermasalah"));
        auto* confirm = f.preview()->findChild<QPushButton*>("importConfirm");
        QCOMPARE(confirm->text(), QStringLiteral("Impor 200 baris"));
        // Any problem disables the confirm button, even though its text still counts the 200 good
        // rows.
        QVERIFY(!confirm->isEnabled());
        const QAbstractItemModel* problems = f.preview()->findChild<QListView*>("importProblems")->model();
        QCOMPARE(problems->rowCount(), 1);
        QCOMPARE(problems->index(0, 0).data().toString(),
                 QStringLiteral("Baris 202\nKolom id/name wajib tersedia dan tidak boleh kosong"));
        f.preview()->findChild<QPushButton*>("importCancel")->click();
        awaitTask(std::move(task));
        // Cancelling stores none of the good rows and raises no notice.
        QCOMPARE(f.count("SELECT COUNT(*) FROM customers WHERE id LIKE 'C%'"), 0);
        QVERIFY(f.shell->notices.isEmpty());
    }

    void anUnfilledTemplateShowsNoRows()
    {
        ImportFixture f;
        f.open("USR-ADM", "Admin");
        // The save prompt is answered with no path; the fake selector still records the workbook
        // bytes offered to it, and those bytes become the file to import.
        f.files().answers = {std::nullopt, std::nullopt};
        awaitTask(downloadExcelTemplate(*f.workspace, *f.shell, "suppliers"));
        const QByteArray workbook = f.files().calls.first().bytes;
        // The untouched template still opens a preview, which is cancelled, and no notice follows.
        f.import("suppliers", f.writeFile("template.xlsx", workbook), false);
        QVERIFY(f.shell->notices.isEmpty());
    }

    void failuresEndInOneNoticeWithNothingStored_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("notice");
        // The file kind follows the extension: CSV text named .xlsx fails because it is not a zip
        // archive.
        QTest::newRow("csv named xlsx")
            << "produk.xlsx" << (kProductHeader + "P1,Kopi,1,A,1,1,1,pcs,1\n").toUtf8()
            << "Impor Excel gagal: File ini bukan workbook Excel (.xlsx): isinya bukan arsip zip. Simpan ulang "
               "sebagai .xlsx dari Excel, atau pilih file .csv.";
        // One byte over kMaxImportFileBytes is refused.
        QTest::newRow("too large") << "produk.csv" << QByteArray(kMaxImportFileBytes + 1, 'x')
                                   << "Impor Excel gagal: File impor melebihi batas 64 MB";
    }
    void failuresEndInOneNoticeWithNothingStored()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, notice);
        ImportFixture f;
        f.open("USR-ADM", "Admin");
        const qint64 before = f.count("SELECT COUNT(*) FROM sync_queue");
        f.importFailing("products", f.writeFile(name, bytes));
        QCOMPARE(f.shell->notices, QStringList{notice});
        // A failing file leaves the sync queue exactly as it was.
        QCOMPARE(f.count("SELECT COUNT(*) FROM sync_queue"), before);
    }

    void aStoreFailureStoresNothing()
    {
        ImportFixture f;
        f.open("USR-ADM", "Admin");
        // The second row takes the barcode another active product holds: the whole file is refused.
        const QString path = f.writeFile("produk.csv", (kProductHeader + "P1,Kopi,111,A,1,1,1,pcs,1\n"
                                                                         "P2,Teh,899000000001,A,1,1,1,pcs,1\n")
                                                           .toUtf8());
        // The first row alone would be valid, yet neither product is stored, so the import writes
        // all rows or none.
        f.import("products", path);
        QCOMPARE(f.shell->notices.size(), 1);
        QVERIFY2(f.shell->notices.first().startsWith("Impor Excel gagal: "), qPrintable(f.shell->notices.first()));
        QCOMPARE(f.count("SELECT COUNT(*) FROM products WHERE id IN ('P1', 'P2')"), 0);
    }

    void failureTextsLoseTheirFirstStatePrefix()
    {
        // Only one prefix is dropped: a message that itself starts with "Bad state: " keeps it,
        // and a FormatError's text comes back unchanged.
        QCOMPARE(importFailureText(StateError("x")), QStringLiteral("x"));
        QCOMPARE(importFailureText(StateError("Bad state: x")), QStringLiteral("Bad state: x"));
        QCOMPARE(importFailureText(FormatError("Isi rusak")), QStringLiteral("Isi rusak"));
    }

    void noFileChosenDoesNothing()
    {
        ImportFixture f;
        f.open("USR-ADM", "Admin");
        // A nullopt answer stands for a file dialog closed without a choice, and the import then
        // ends with no notice and no preview.
        f.files().answers = {std::nullopt};
        awaitTask(importExcel(*f.workspace, *f.shell, &f.window, "products"));
        QVERIFY(f.shell->notices.isEmpty());
        QVERIFY(!f.preview());
    }

    void templatesAreSavedUnderTheirName()
    {
        ImportFixture f;
        f.open("USR-ADM", "Admin");
        // The first save gets a path, the second gets none, and the third asks for an unknown
        // type.
        f.files().answers = {QStringLiteral("/tmp/x.xlsx"), std::nullopt};
        awaitTask(downloadExcelTemplate(*f.workspace, *f.shell, "users"));
        QCOMPARE(f.files().calls[0].title, QStringLiteral("Simpan template pengguna"));
        QCOMPARE(f.files().calls[0].suggestedName, QStringLiteral("template-users.xlsx"));
        QCOMPARE(f.shell->notices, QStringList{"Template Excel berhasil disimpan. Isi data pada sheet Data."});
        awaitTask(downloadExcelTemplate(*f.workspace, *f.shell, "products"));
        // A save closed without a path adds no notice.
        QCOMPARE(f.shell->notices.size(), 1);
        awaitTask(downloadExcelTemplate(*f.workspace, *f.shell, "branches"));
        // The unknown type fails before the selector is asked, so it was called only twice.
        QCOMPARE(f.files().calls.size(), 2);
        QCOMPARE(f.shell->notices.last(), QStringLiteral("Jenis template tidak dikenal"));
    }

    void theImportButtonNeedsTheRightToManageOperations_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("admin") << "Admin" << true;
        QTest::newRow("gudang") << "Gudang" << true;
        QTest::newRow("kasir") << "Kasir" << false;
    }
    void theImportButtonNeedsTheRightToManageOperations()
    {
        QFETCH(QString, role);
        QFETCH(bool, enabled);
        ImportFixture f;
        f.open("USR-X", role);
        // The unique_ptr deletes the returned widget when the test ends.
        std::unique_ptr<QWidget> actions(excelImportActions(*f.workspace, *f.shell, &f.window, "customers"));
        // Admin and Gudang may import and Kasir may not; only the import button's enabled state is
        // checked.
        QCOMPARE(actions->findChild<QPushButton*>("excelImportButton")->isEnabled(), enabled);
        QCOMPARE(actions->findChild<QPushButton*>("excelImportButton")->text(), QStringLiteral("Impor Excel"));
        QCOMPARE(actions->findChild<QPushButton*>("excelTemplateButton")->text(), QStringLiteral("Template Excel"));
    }
};

TESSALY_TEST(MasterImportTest)

#include "master_import_test.moc"
