/*
 * Shows Qt file dialogs without blocking and hands back the user's choices as coroutine results.
 * Each public method builds its dialog through makeDialog, sets the accept and file modes, and
 * awaits the dialog's finished signal. Choices of a single path go through choose, while openFiles
 * reads every selected path itself. saveFile first asks for a path through savePath, then writes
 * the bytes there in one atomic step.
 */
#include "host/dialog_file_selector.h"

#include "core/app_error.h"
#include "core/app_locale.h"

#include <QFileDialog>
#include <QSaveFile>

#include <qcoro/qcorosignal.h>

namespace tessaly {

DialogFileSelector::DialogFileSelector(QWidget* parent, QString startFolder)
    : m_parent(parent), m_startFolder(std::move(startFolder))
{
}

QFileDialog* DialogFileSelector::makeDialog(const QString& title, const QStringList& nameFilters) const
{
    // Without a folder of its own a dialog would open in the program's working folder.
    auto* dialog = new QFileDialog(m_parent, title, m_startFolder);
    // An empty filter list leaves the dialog with no name filter of its own.
    if (!nameFilters.isEmpty())
        dialog->setNameFilters(nameFilters);
    return dialog;
}

QCoro::Task<std::optional<QString>> DialogFileSelector::choose(QFileDialog* dialog)
{
    // open() returns at once with the dialog modal to its parent; the coroutine then suspends
    // until finished reports Accepted or Rejected.
    dialog->open();
    auto finished = qCoro(dialog, &QFileDialog::finished);
    const int result = co_await std::move(finished);
    // The selection is read before deleteLater, which removes the dialog only once control is back
    // in the event loop.
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    // A cancel gives nothing even when a path was selected, and so does an accept with nothing
    // selected.
    if (result != QDialog::Accepted || chosen.isEmpty())
        co_return std::nullopt;
    co_return chosen.first();
}

QCoro::Task<std::optional<QString>> DialogFileSelector::openFile(QString title, QStringList nameFilters)
{
    QFileDialog* dialog = makeDialog(title, nameFilters);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    co_return co_await choose(dialog);
}

QCoro::Task<QStringList> DialogFileSelector::openFiles(QString title, QStringList nameFilters)
{
    QFileDialog* dialog = makeDialog(title, nameFilters);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->open();
    auto finished = qCoro(dialog, &QFileDialog::finished);
    const int result = co_await std::move(finished);
    const QStringList chosen = dialog->selectedFiles();
    dialog->deleteLater();
    // A cancelled dialog gives an empty list, the same as an accepted one with nothing selected.
    co_return result == QDialog::Accepted ? chosen : QStringList();
}

QCoro::Task<std::optional<QString>> DialogFileSelector::saveFile(QString title, QString suggestedName, QByteArray bytes,
                                                                 QStringList nameFilters)
{
    // A cancelled save dialog ends the call with nothing before any file is touched.
    auto asking = savePath(title, suggestedName, nameFilters);
    const std::optional<QString> path = co_await std::move(asking);
    if (!path)
        co_return std::nullopt;

    QSaveFile file(*path);
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // open, a short write or a failed commit leaves an existing file unchanged.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    // The message names the chosen path and QSaveFile's own error text.
    if (!written)
        throw StateError(tx(QStringLiteral("Gagal menyimpan file "), QStringLiteral("Could not save the file ")) +
                         *path + QStringLiteral(": ") + file.errorString());
    co_return path;
}

QCoro::Task<std::optional<QString>> DialogFileSelector::savePath(QString title, QString suggestedName,
                                                                 QStringList nameFilters)
{
    QFileDialog* dialog = makeDialog(title, nameFilters);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The suggested name is filled into the dialog's name field, and the user can change it.
    dialog->selectFile(suggestedName);
    co_return co_await choose(dialog);
}

QCoro::Task<std::optional<QString>> DialogFileSelector::selectFolder(QString title)
{
    QFileDialog* dialog = makeDialog(title, {});
    // Directory mode with ShowDirsOnly lets only a folder be chosen; the accept mode stays at the
    // dialog's default of open.
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    co_return co_await choose(dialog);
}

}  // namespace tessaly
