/*
 * Drives the spreadsheet import and the template download of the master-data pages, and builds
 * their two header buttons. importExcel chains four steps: a file choice, readAndCheck on the
 * thread pool behind a progress dialog, the preview from runImportPreview, and MasterDataImport's
 * offline store. After each await it checks that the window still exists. Progress crosses back
 * from the pool through a QObject relay owned by readAndCheck, so the dialog is touched only on
 * its own thread. ExcelImportActions wires its buttons to runAction and re-evaluates the import
 * right on every workspace change, and failures become notices through importFailureText.
 */
#include "pages/master_data/master_import.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/clock.h"
#include "data/database/local_database.h"
#include "data/database/master_data_import.h"
#include "data/files/import_file.h"
#include "data/files/master_template_service.h"
#include "pages/master_data/import_preview_dialog.h"
#include "pages/master_data/import_row_check.h"
#include "pages/master_data/master_work_dialog.h"
#include "platform/file_selector.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

#include <exception>
#include <memory>
#include <optional>

namespace tessaly {

namespace {

// Reads and checks the file on the thread pool; the dialog hears how many rows are checked.
QCoro::Task<ImportCheck> readAndCheck(QString path, QString type, QPointer<MasterWorkDialog> dialog)
{
    // Reading the file also runs on the pool, and any exception it throws surfaces at this await.
    auto reading = runOffThread([path] { return readImportFile(path); });
    const QList<Row> rows = co_await std::move(reading);
    // The relay lives in this coroutine on the calling thread, and queued calls posted to it run
    // there. Once it is destroyed after checking ends, any calls still pending are dropped.
    const auto relay = std::make_unique<QObject>();
    QObject* context = relay.get();
    const qsizetype total = rows.size();
    // rows is captured by reference; it stays alive in this frame until checking has finished.
    auto checking = runOffThread([type, &rows, context, dialog, total] {
        return checkImportRows(type, rows, [context, dialog, total](qsizetype done) {
            // The callback runs on the pool thread that calls checkImportRows, so it posts to the
            // relay instead of touching the dialog.
            QMetaObject::invokeMethod(
                context,
                [dialog, done, total] {
                    // The dialog may have been closed and deleted in the meantime; the QPointer
                    // then reads null and the update is skipped.
                    if (dialog)
                        dialog->showProgress(done, total);
                },
                Qt::QueuedConnection);
        });
    });
    co_return co_await std::move(checking);
}

// The dialog is accepted before deleteLater, so anything waiting on it sees it finish. A null
// pointer means the dialog is already gone.
void closeDialog(const QPointer<MasterWorkDialog>& dialog)
{
    if (!dialog)
        return;
    dialog->accept();
    dialog->deleteLater();
}

class ExcelImportActions final : public QWidget {
public:
    ExcelImportActions(Workspace& workspace, ShellActions& shell, const QString& type, std::function<bool()> mayImport,
                       std::function<QCoro::Task<>()> runImport)
    {
        setObjectName(QStringLiteral("excelImportActions"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(theme::kGrid);
        m_template = new QPushButton(iconNamed(QStringLiteral("download"), theme::kPrimary), QString());
        m_template->setObjectName(QStringLiteral("excelTemplateButton"));
        theme::setRole(m_template, "outlined");
        m_import = new QPushButton(iconNamed(QStringLiteral("upload"), theme::kPrimary), QString());
        m_import->setObjectName(QStringLiteral("excelImportButton"));
        // The import button's state is set once here and again on every Workspace::changed, since
        // the right can change while the page stays open.
        m_import->setEnabled(mayImport());
        row->addWidget(m_template);
        row->addWidget(m_import);
        // workspace and shell are captured by reference and must outlive these buttons.
        connect(m_template, &QPushButton::clicked, this, [&workspace, &shell, type] {
            runAction(QStringLiteral("save the Excel template"), downloadExcelTemplate(workspace, shell, type));
        });
        connect(m_import, &QPushButton::clicked, this,
                [runImport] { runAction(QStringLiteral("import Excel"), runImport()); });
        connect(&workspace, &Workspace::changed, this, [this, mayImport] { m_import->setEnabled(mayImport()); });
        retranslate();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QWidget::changeEvent(event);
    }

private:
    QPushButton* m_template;
    QPushButton* m_import;

    void retranslate()
    {
        m_template->setText(tx(QStringLiteral("Template Excel"), QStringLiteral("Excel template")));
        m_import->setText(tx(QStringLiteral("Impor Excel"), QStringLiteral("Import Excel")));
    }
};

}  // namespace

QCoro::Task<> importExcel(Workspace& workspace, ShellActions& shell, QWidget* window, QString type)
{
    const QString word = importTypeWord(type);
    // window may be destroyed while any await is pending. shown then turns null, and every later
    // step returns without touching the window.
    QPointer<QWidget> shown(window);
    FileSelector* selector = workspace.plugins().fileSelector;
    auto choosing =
        selector->openFile(QStringLiteral("Pilih file Excel ") + word, {QStringLiteral("Excel / CSV (*.xlsx *.csv)")});
    const std::optional<QString> path = co_await std::move(choosing);
    // A cancelled file choice gives no path and ends the import without a notice.
    if (!path || !shown)
        co_return;

    std::optional<QString> failure;
    QPointer<MasterWorkDialog> progress = new MasterWorkDialog(window, QStringLiteral("Impor Excel"));
    progress->showBusy(tx(QStringLiteral("Membaca file…"), QStringLiteral("Reading the file…")));
    progress->open();
    try {
        auto preparing = readAndCheck(*path, type, progress);
        const ImportCheck check = co_await std::move(preparing);
        // The reading dialog is closed before the preview opens over the same window.
        closeDialog(progress);
        if (!shown)
            co_return;
        auto previewing = runImportPreview(window, type, check);
        const bool confirmed = co_await std::move(previewing);
        // If the user declines the preview or the window is gone, the import ends here with
        // nothing stored.
        if (!confirmed || !shown)
            co_return;

        // A fresh busy dialog covers the storing step. progress now points at it, so the cleanup
        // below closes this one.
        progress = new MasterWorkDialog(window, QStringLiteral("Impor Excel"));
        progress->showBusy(
            tx(QStringLiteral("Menyimpan %1 baris…"), QStringLiteral("Saving %1 rows…")).arg(check.goodRows.size()));
        progress->open();
        MasterDataImport importing(workspace.database());
        const WorkspaceData& data = workspace.data();
        auto storing =
            importing.importMasterRowsOffline(data.signedInUserId, data.activeBranchId, check.goodRows, type);
        // stored is the count the store reports, and the notice uses it rather than
        // goodRows.size().
        const int stored = co_await std::move(storing);
        closeDialog(progress);
        if (!shown)
            co_return;
        shell.notify(QStringLiteral("%1 %2 tersimpan lokal · menunggu sinkronisasi").arg(stored).arg(word));
        auto reloading = shell.reload();
        co_await std::move(reloading);
    } catch (const std::exception& error) {
        failure = importFailureText(error);
    }
    // Closes whichever progress dialog was still open when an exception cut the steps short.
    closeDialog(progress);
    // A failure that happens after the window is gone is dropped without a notice.
    if (failure && shown)
        shell.notify(QStringLiteral("Impor Excel gagal: ") + *failure);
}

QCoro::Task<> downloadExcelTemplate(Workspace& workspace, ShellActions& shell, QString type)
{
    std::optional<QString> failure;
    try {
        // The template is built using the current time from the workspace clock.
        const QByteArray bytes = MasterTemplateService::build(type, workspace.clock().now());
        FileSelector* selector = workspace.plugins().fileSelector;
        auto saving =
            selector->saveFile(QStringLiteral("Simpan template ") + importTypeWord(type),
                               QStringLiteral("template-%1.xlsx").arg(type), bytes, {QStringLiteral("Excel (*.xlsx)")});
        const std::optional<QString> saved = co_await std::move(saving);
        // A cancelled save gives no path and no notice.
        if (saved)
            shell.notify(QStringLiteral("Template Excel berhasil disimpan. Isi data pada sheet Data."));
    } catch (const std::exception& error) {
        failure = importFailureText(error);
    }
    // Unlike the import, a template failure is shown as the bare error text, without a prefix.
    if (failure)
        shell.notify(*failure);
}

QString importFailureText(const std::exception& error)
{
    static const QString kStatePrefix = QStringLiteral("Bad state: ");
    QString text = errorText(error);
    // Only the first occurrence is removed, so "Error: Bad state: no sheet" becomes "Error: no
    // sheet".
    const qsizetype at = text.indexOf(kStatePrefix);
    if (at >= 0)
        text.remove(at, kStatePrefix.size());
    return text;
}

QWidget* excelImportActions(Workspace& workspace, ShellActions& shell, QWidget* window, const QString& type)
{
    // The import lambda gets this guarded pointer. An import started after the window is gone
    // therefore receives null and ends after the file choice.
    QPointer<QWidget> dialogWindow(window);
    return excelImportActions(
        workspace, shell, type, [&workspace] { return workspace.canManageOperations(); },
        [&workspace, &shell, dialogWindow, type] { return importExcel(workspace, shell, dialogWindow, type); });
}

QWidget* excelImportActions(Workspace& workspace, ShellActions& shell, const QString& type,
                            std::function<bool()> mayImport, std::function<QCoro::Task<>()> runImport)
{
    return new ExcelImportActions(workspace, shell, type, std::move(mayImport), std::move(runImport));
}

}  // namespace tessaly
