/*
 * Renders the customer, supplier and branch record pages and their edit dialogs in both languages
 * and saves each as a PNG screenshot, and skips everything unless TESSALY_SCREENSHOTS is set.
 * ShopFixture seeds sample customers, suppliers, receivables and branches before opening the
 * workspace, and each data row builds a fresh fixture after switching the locale. The page test
 * walks list and card modes at several widths and waits for loading rows to clear before grabbing.
 * The dialog test starts a dialog coroutine, captures the whole window, then cancels and awaits
 * the task; cleanup restores the "id" locale between rows.
 */
#include "core/app_locale.h"
#include "pages/master_data/branch_dialog.h"
#include "pages/master_data/branch_page.h"
#include "pages/master_data/customer_dialog.h"
#include "pages/master_data/customer_page.h"
#include "pages/master_data/supplier_dialog.h"
#include "pages/master_data/supplier_page.h"
#include "record_page_fixture.h"
#include "support/await_task.h"
#include "support/event_wait.h"
#include "support/test_registry.h"
#include "support/window_picture.h"
#include "ui/lists/collection_delegate.h"
#include "ui/lists/collection_view.h"
#include "ui/lists/master_list.h"
#include "ui/theme/theme.h"

#include <QDialog>
#include <QDir>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Writes the shot into a screenshots folder beside the test executable and appends the current
// language code to the name, so the "id" and "en" shots of one view land in separate files; mkpath
// creates the folder on first use, and the result of save is not checked.
void saveShot(const QPixmap& picture, const QString& name)
{
    QDir folder(QCoreApplication::applicationDirPath());
    folder.mkpath(QStringLiteral("screenshots"));
    picture.save(
        folder.filePath(QStringLiteral("screenshots/%1-%2.png").arg(name, AppLocale::instance().languageCode())));
}

// Rows are chosen to stress layout: one customer with every field filled, one with empty contact
// fields, and one with a long name and address; the receivables give the first customer and the
// first supplier open balances. BRANCH-001 is updated rather than inserted, and open runs last so
// it comes after every row is written.
struct ShopFixture : RecordPageFixture {
    ShopFixture()
    {
        sql("INSERT INTO customers (id, name, phone, email, address, points) VALUES "
            "('4f0c1c8e-6a51-4a1e-9d0f-3c2b1a0e9d87', 'Budi Santoso', '081234567890', 'budi@contoh.id', "
            "'Jl. Gatot Subroto No. 12, Denpasar', 120), "
            "('9a1d2c3b-0000-4000-8000-00000000a001', 'Ani Wijaya', '', '', '', 0), "
            "('C-LONG', 'Koperasi Karyawan Sejahtera Bersama Makmur', '0361-222333', 'koperasi@contoh.id', "
            "'Kompleks Pertokoan Sanur Blok C No. 7-9, Denpasar Selatan', 45)");
        sql("INSERT INTO suppliers (id, name, phone, address, email, tax_id) VALUES "
            "('SUP-123456', 'PT Sumber Pangan Nusantara', '021-5550123', 'Kawasan Industri Pulogadung, Jakarta', "
            "'order@sumberpangan.co.id', '01.234.567.8-901.000'), "
            "('SUP-654321', 'CV Kopi Kintamani', '0366-31234', '', '', '')");
        sql("INSERT INTO receivables (id, party_type, party_id, source_type, source_id, amount, paid, status, "
            "created_at) VALUES ('R1', 'CUSTOMER', '4f0c1c8e-6a51-4a1e-9d0f-3c2b1a0e9d87', 'SALE', 'T1', 250000, "
            "50000, 'open', '2025-01-01T08:00:00.000'), ('R2', 'SUPPLIER', 'SUP-123456', 'PURCHASE', 'P1', "
            "1750000, 0, 'open', '2025-01-01T08:00:00.000')");
        sql("INSERT INTO branches (id, name, address, phone, time_zone) VALUES "
            "('BR-702311', 'Cabang Makassar', 'Jl. Somba Opu No. 5, Makassar', '0411-888777', 'Asia/Makassar'), "
            "('BR-702399', 'Cabang Jayapura', '', '0967-555111', 'Asia/Jayapura')");
        sql("UPDATE branches SET address = 'Jl. Teuku Umar No. 1, Denpasar', phone = '0361-123456' "
            "WHERE id = 'BRANCH-001'");
        open("USR-ADM", "Admin");
    }
};

using PageMaker = std::function<QWidget*(Workspace&, ShellActions&)>;

}  // namespace

class RecordPagesScreenshotsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // Skipping in init skips every data row of both tests, so the suite passes without writing
        // files when the variable is unset.
        if (qEnvironmentVariableIsEmpty("TESSALY_SCREENSHOTS"))
            QSKIP("TESSALY_SCREENSHOTS not set");
        theme::applyTheme();
    }
    // AppLocale is a process-wide singleton that the tests change, so each row resets it to "id"
    // for whatever runs next.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void pages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("page");
        // Six rows per test, one per page (or dialog) and language, named like "customers-en".
        for (const char* language : {"id", "en"})
            for (const char* page : {"customers", "suppliers", "branches"})
                QTest::addRow("%s-%s", page, language) << QString::fromLatin1(language) << QString::fromLatin1(page);
    }
    void pages()
    {
        QFETCH(QString, language);
        QFETCH(QString, page);
        AppLocale::instance().setLanguageCode(language);
        ShopFixture f;
        // The list or card choice is stored per page in the workspace before the page is built,
        // and the page is rebuilt inside the loop so it reads the setting.
        for (const bool listMode : {true, false}) {
            f.workspace->setListView(page, listMode);
            // 1249 and 1250 sit on either side of the width at which list rows start showing
            // cells, as checked below; 560 is shot only in card mode.
            for (const int width : {1249, 1250, 560}) {
                if (width == 560 && listMode)
                    continue;
                std::unique_ptr<QWidget> shown;
                if (page == "customers")
                    shown = std::make_unique<CustomerPage>(*f.workspace, *f.forms);
                else if (page == "suppliers")
                    shown = std::make_unique<SupplierPage>(*f.workspace, *f.forms);
                else
                    shown = std::make_unique<BranchPage>(*f.workspace, *f.forms);
                shown->resize(width, 760);
                shown->show();
                auto* list = shown->findChild<MasterList*>();
                // Customer and supplier lists first show a row whose last subtitle line starts
                // with "Memuat" until their data arrives; the test waits until row 0 no longer
                // does. Branch pages are grabbed without this wait.
                if (page != "branches")
                    runEventsUntil([list] {
                        return !list->model()
                                    ->data(list->model()->index(0), CollectionModel::RowRole)
                                    .value<CollectionRow>()
                                    .subtitle.last()
                                    .startsWith("Memuat");
                    });
                // Flushing pending layout requests and then the remaining events lets the grab
                // reflect the final geometry at this width.
                QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
                QCoreApplication::processEvents();
                if (listMode)
                    QCOMPARE(list->view()->delegate()->showsCells(), width >= 1250);
                // Produces names like "customers-list-1250", to which saveShot adds the language.
                saveShot(shown->grab(), QStringLiteral("%1-%2-%3").arg(page, listMode ? "list" : "cards").arg(width));
            }
        }
    }

    void dialogs_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("dialog");
        for (const char* language : {"id", "en"})
            for (const char* dialog : {"customer", "supplier", "branch"})
                QTest::addRow("%s-%s", dialog, language)
                    << QString::fromLatin1(language) << QString::fromLatin1(dialog);
    }
    void dialogs()
    {
        QFETCH(QString, language);
        QFETCH(QString, dialog);
        AppLocale::instance().setLanguageCode(language);
        ShopFixture f;
        f.window.resize(1250, 800);
        f.window.show();
        FormShell shell(&f.window);
        const WorkspaceData& data = f.workspace->data();
        // Customer and supplier dialogs open on the last seeded record and the branch dialog on
        // the first; the coroutine stays suspended while the dialog is shown, which is why the
        // dialog can be found right after.
        QCoro::Task<> task =
            dialog == "customer"   ? runCustomerDialog(*f.workspace, shell, &f.window, data.customerList.last())
            : dialog == "supplier" ? runSupplierDialog(*f.workspace, shell, &f.window, data.supplierList.last())
                                   : runBranchDialog(*f.workspace, shell, &f.window, data.branchList.first());
        auto* form = f.window.findChild<QDialog*>("formDialog");
        QVERIFY(form);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        saveShot(windowPicture(&f.window), QStringLiteral("%1-dialog").arg(dialog));
        // Cancelling ends the dialog so the task can finish; awaitTask drives it to completion
        // before the fixture is destroyed.
        form->findChild<QPushButton*>("formCancel")->click();
        awaitTask(std::move(task));
    }
};

TESSALY_TEST(RecordPagesScreenshotsTest)

#include "record_pages_screenshots_test.moc"
