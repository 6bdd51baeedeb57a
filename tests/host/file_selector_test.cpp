/*
 * Drives DialogFileSelector through QFileDialog instances answered in code. A handler is
 * registered with whenFileDialogShows before the selector opens its dialog, and choosing(path) or
 * reject() stands in for the user. Each test waits on the selector's task with awaitTask. It then
 * checks the returned path, the file on disk, and what the dialog was set up with. Saving writes
 * the given bytes to the chosen path and yields that path, cancelling yields an empty optional,
 * and a write that fails throws StateError naming the path.
 */
#include "core/app_error.h"
#include "host/dialog_file_selector.h"
#include "support/await_task.h"
#include "support/file_bytes.h"
#include "support/file_dialog_answers.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

class FileSelectorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savesTheBytesWhereTheUserChose()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("laporan.csv"));
        // The bytes start with a UTF-8 byte order mark and use CRLF, so the later comparison shows
        // they are written without any conversion.
        const QByteArray bytes("\xEF\xBB\xBFtanggal,total\r\n2024-05-01,15000");
        QString suggested;
        QString title;
        // The handler copies the title and pre-filled selection while the dialog still exists,
        // then answers it as the user would.
        whenFileDialogShows([&suggested, &title, path](QFileDialog& dialog) {
            suggested = dialog.selectedFiles().value(0);
            title = dialog.windowTitle();
            QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
            choosing(path)(dialog);
        });

        DialogFileSelector selector;
        const std::optional<QString> saved = awaitTask(
            selector.saveFile(QStringLiteral("Simpan laporan"), QStringLiteral("laporan-2024-05-01.csv"), bytes, {}));

        QCOMPARE(saved, std::optional<QString>(path));
        QCOMPARE(readFileBytes(path), bytes);
        QCOMPARE(title, QStringLiteral("Simpan laporan"));
        // The suggested name comes back as the dialog's first selected file, resolved against a
        // folder, so only its ending is compared.
        QVERIFY(suggested.endsWith(QStringLiteral("/laporan-2024-05-01.csv")));
    }

    // The caller's bytes are a temporary, gone long before the user answers: the selector writes its own copy.
    void savesBytesTheCallerNoLongerHolds()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("diagnostik.json"));
        const QString report = QStringLiteral("{\n  \"application\": \"Tessaly POS\"\n}");
        whenFileDialogShows(choosing(path));

        DialogFileSelector selector;
        // report.toUtf8() is a temporary that dies at the end of this statement, and the task is
        // awaited only on the next line.
        auto saving = selector.saveFile(QStringLiteral("Simpan laporan diagnostik"), QStringLiteral("diagnostik.json"),
                                        report.toUtf8(), {QStringLiteral("JSON (*.json)")});
        QCOMPARE(awaitTask(std::move(saving)), std::optional<QString>(path));
        QCOMPARE(readFileBytes(path), report.toUtf8());
    }

    void cancellingSavesNothing()
    {
        QTemporaryDir folder;
        // Rejecting is the user pressing cancel.
        whenFileDialogShows([](QFileDialog& dialog) { dialog.reject(); });
        DialogFileSelector selector;
        const std::optional<QString> saved = awaitTask(selector.saveFile(
            QStringLiteral("Simpan laporan"), folder.filePath(QStringLiteral("x.csv")), QByteArray("a"), {}));
        QVERIFY(!saved);
        // The suggested name here is a full path inside the folder, so its absence shows that
        // cancelling wrote nothing there either.
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("x.csv"))));
    }

    void reportsAFileThatCannotBeWritten()
    {
        QTemporaryDir folder;
        // The dialog accepts this path, but writing to it must fail.
        const QString path = unwritablePath(folder.path(), QStringLiteral("struk.pdf"));
        whenFileDialogShows(choosing(path));

        DialogFileSelector selector;
        try {
            awaitTask(selector.saveFile(QStringLiteral("Simpan PDF struk untuk dibagikan"), QStringLiteral("struk.pdf"),
                                        QByteArray("%PDF"), {}));
            // Reached only if awaitTask returned without throwing.
            QFAIL("a failed write was reported as saved");
        } catch (const StateError& error) {
            QVERIFY(error.message().contains(path));
        }
    }

    // Not the program's working folder: a shop's files are in the user's documents.
    void dialogsOpenInTheStartFolder()
    {
        QTemporaryDir documents;
        QStringList folders;
        // Records the folder each dialog opened in and cancels, so every call ends without a file
        // chosen.
        const auto noting = [&folders](QFileDialog& dialog) {
            folders << dialog.directory().absolutePath();
            dialog.reject();
        };
        // The second argument is the folder every dialog should start in.
        DialogFileSelector selector(nullptr, documents.path());
        whenFileDialogShows(noting);
        awaitTask(selector.openFile(QStringLiteral("Pilih logo"), {}));
        whenFileDialogShows(noting);
        awaitTask(selector.saveFile(QStringLiteral("Simpan PDF"), QStringLiteral("struk.pdf"), "%PDF", {}));
        whenFileDialogShows(noting);
        awaitTask(selector.selectFolder(QStringLiteral("Pilih folder")));
        // Open, save and folder dialogs must all have started there. Both sides go through
        // absolutePath so that equal folders compare equal as text.
        QCOMPARE(folders, QStringList(3, QDir(documents.path()).absolutePath()));
    }

    void opensAnExistingFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("produk.xlsx"));
        // Created empty so the open dialog has an existing file to accept.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QStringList filters;
        whenFileDialogShows([&filters, path](QFileDialog& dialog) {
            filters = dialog.nameFilters();
            choosing(path)(dialog);
        });

        DialogFileSelector selector;
        const std::optional<QString> chosen = awaitTask(
            selector.openFile(QStringLiteral("Pilih file Excel produk"), {QStringLiteral("Excel (*.csv *.xlsx)")}));
        QCOMPARE(chosen, std::optional<QString>(path));
        // The name filters reach the dialog unchanged.
        QCOMPARE(filters, QStringList{QStringLiteral("Excel (*.csv *.xlsx)")});
    }
};

TESSALY_TEST(FileSelectorTest)
#include "file_selector_test.moc"
