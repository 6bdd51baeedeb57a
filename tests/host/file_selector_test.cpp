#include "core/app_error.h"
#include "host/dialog_file_selector.h"
#include "support/await_task.h"
#include "support/test_registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace tessaly;

namespace {

// Hands the first file dialog that shows to `answer`, as a user would act on it.
void whenFileDialogShows(std::function<void(QFileDialog&)> answer)
{
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
                poll->deleteLater();
                answer(*dialog);
                return;
            }
        }
    });
    poll->start(10);
}

std::function<void(QFileDialog&)> choosing(const QString& path)
{
    return [path](QFileDialog& dialog) {
        dialog.selectFile(path);
        static_cast<QDialog&>(dialog).accept();  // as the dialog's own button does
    };
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class FileSelectorTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void savesTheBytesWhereTheUserChose()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("laporan.csv"));
        const QByteArray bytes("\xEF\xBB\xBFtanggal,total\r\n2024-05-01,15000");
        QString suggested;
        QString title;
        whenFileDialogShows([&suggested, &title, path](QFileDialog& dialog) {
            suggested = dialog.selectedFiles().value(0);
            title = dialog.windowTitle();
            QCOMPARE(dialog.acceptMode(), QFileDialog::AcceptSave);
            choosing(path)(dialog);
        });

        DialogFileSelector selector;
        const std::optional<QString> saved = testing::awaitTask(
            selector.saveFile(QStringLiteral("Simpan laporan"), QStringLiteral("laporan-2024-05-01.csv"), bytes, {}));

        QCOMPARE(saved, std::optional<QString>(path));
        QCOMPARE(readAll(path), bytes);
        QCOMPARE(title, QStringLiteral("Simpan laporan"));
        QVERIFY(suggested.endsWith(QStringLiteral("/laporan-2024-05-01.csv")));
    }

    void cancellingSavesNothing()
    {
        QTemporaryDir folder;
        whenFileDialogShows([](QFileDialog& dialog) { dialog.reject(); });
        DialogFileSelector selector;
        const std::optional<QString> saved = testing::awaitTask(selector.saveFile(
            QStringLiteral("Simpan laporan"), folder.filePath(QStringLiteral("x.csv")), QByteArray("a"), {}));
        QVERIFY(!saved);
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("x.csv"))));
    }

    void reportsAFileThatCannotBeWritten()
    {
        QTemporaryDir folder;
        // A file where the path needs a folder: no permission setting lets anyone write below it.
        QFile blocker(folder.filePath(QStringLiteral("bukan-folder")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QString path = blocker.fileName() + QStringLiteral("/struk.pdf");
        whenFileDialogShows(choosing(path));

        DialogFileSelector selector;
        try {
            testing::awaitTask(selector.saveFile(QStringLiteral("Simpan PDF struk untuk dibagikan"),
                                                 QStringLiteral("struk.pdf"), QByteArray("%PDF"), {}));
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
        const auto noting = [&folders](QFileDialog& dialog) {
            folders << dialog.directory().absolutePath();
            dialog.reject();
        };
        DialogFileSelector selector(nullptr, documents.path());
        whenFileDialogShows(noting);
        testing::awaitTask(selector.openFile(QStringLiteral("Pilih logo"), {}));
        whenFileDialogShows(noting);
        testing::awaitTask(selector.saveFile(QStringLiteral("Simpan PDF"), QStringLiteral("struk.pdf"), "%PDF", {}));
        whenFileDialogShows(noting);
        testing::awaitTask(selector.selectFolder(QStringLiteral("Pilih folder")));
        QCOMPARE(folders, QStringList(3, QDir(documents.path()).absolutePath()));
    }

    void opensAnExistingFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("produk.xlsx"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QStringList filters;
        whenFileDialogShows([&filters, path](QFileDialog& dialog) {
            filters = dialog.nameFilters();
            choosing(path)(dialog);
        });

        DialogFileSelector selector;
        const std::optional<QString> chosen = testing::awaitTask(
            selector.openFile(QStringLiteral("Pilih file Excel produk"), {QStringLiteral("Excel (*.csv *.xlsx)")}));
        QCOMPARE(chosen, std::optional<QString>(path));
        QCOMPARE(filters, QStringList{QStringLiteral("Excel (*.csv *.xlsx)")});
    }
};

TESSALY_TEST(FileSelectorTest)
#include "file_selector_test.moc"
