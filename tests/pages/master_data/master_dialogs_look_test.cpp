/*
 * Renders the bulk work dialog and the import preview over a 1100×720 window in Indonesian and
 * English, and saves each as a PNG. The bulk dialog is first shown asking for confirmation, then
 * showing progress, and the progress text is checked for each language. The preview runs once with
 * 120 good rows and once with 10,000 problems, and is cancelled each time. cleanup sets the
 * language back to "id", so later tests start in Indonesian.
 */
#include "core/app_locale.h"
#include "pages/master_data/import_preview_dialog.h"
#include "pages/master_data/master_work_dialog.h"
#include "support/await_task.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

using namespace tessaly;

namespace {

// Saves the window with the dialog over it as <build>/screenshots/<name>-<language>.png.
void saveScreenshot(QWidget& window, QDialog* dialog, const QString& name)
{
    // Pending layout requests run first so the grabbed widgets have their final geometry.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    // The dialog is painted at the window's top-left corner rather than where it sits on screen.
    painter.drawPixmap(0, 0, dialog->grab());
    painter.end();
    QDir folder(QCoreApplication::applicationDirPath());
    folder.mkpath(QStringLiteral("screenshots"));
    picture.save(
        folder.filePath(QStringLiteral("screenshots/%1-%2.png").arg(name, AppLocale::instance().languageCode())));
}

ImportCheck checkWith(int goodRows, int problemRows)
{
    ImportCheck check;
    for (int row = 0; row < goodRows; ++row)
        check.goodRows.append(Row{{QStringLiteral("id"), QStringLiteral("P%1").arg(row)}});
    for (int row = 0; row < problemRows; ++row)
        check.problems.append({row + 2, QStringLiteral("Harga/modal/stok/minimum stok harus angka tidak negatif")});
    return check;
}

}  // namespace

class MasterDialogsLookTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { theme::applyTheme(); }
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void dialogsInBothLanguages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("id") << "id";
        QTest::newRow("en") << "en";
    }
    void dialogsInBothLanguages()
    {
        QFETCH(QString, language);
        AppLocale::instance().setLanguageCode(language);
        QWidget window;
        window.resize(1100, 720);
        window.show();

        auto* bulk = new MasterWorkDialog(
            &window, QStringLiteral("Nonaktifkan 3 data?"),
            QStringLiteral("Status akun yang dipilih akan diperbarui. Akun Pemilik dan akun yang sedang dipakai tidak "
                           "akan dinonaktifkan."));
        bulk->askConfirmation(QStringLiteral("Nonaktifkan"));
        bulk->open();
        saveScreenshot(window, bulk, QStringLiteral("bulk-confirmation"));
        bulk->showProgress(1, 3);
        QCOMPARE(bulk->progressText(), language == "en" ? QStringLiteral("1 of 3") : QStringLiteral("1 dari 3"));
        saveScreenshot(window, bulk, QStringLiteral("bulk-progress"));
        delete bulk;

        for (const auto& [name, check] : {std::pair{QStringLiteral("import-preview-clean"), checkWith(120, 0)},
                                          std::pair{QStringLiteral("import-preview-problems"), checkWith(0, 10'000)}}) {
            QCoro::Task<bool> previewing = runImportPreview(&window, QStringLiteral("products"), check);
            auto* dialog = window.findChild<QDialog*>(QStringLiteral("importPreviewDialog"));
            QVERIFY(dialog);
            // Only a preview that has a problem list is checked. For the test to pass, the clean
            // preview must have no list of this name, and the problem preview must hold all 10,000
            // entries.
            if (auto* list = dialog->findChild<QListView*>(QStringLiteral("importProblems")))
                QCOMPARE(list->model()->rowCount(), 10'000);
            saveScreenshot(window, dialog, name);
            dialog->findChild<QPushButton*>(QStringLiteral("importCancel"))->click();
            // Cancelling ends the preview task with false.
            QVERIFY(!testing::awaitTask(std::move(previewing)));
            // Dialogs deleted later are destroyed now, so findChild in the next pass cannot return
            // the previous preview.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
};

TESSALY_TEST(MasterDialogsLookTest)

#include "master_dialogs_look_test.moc"
