#pragma once

#include "platform/file_selector.h"

#include <QPointer>
#include <QWidget>

class QFileDialog;

namespace tessaly {

// FileSelector on QFileDialog. Dialogs are opened with open() and awaited, so no nested event loop runs the
// application's timers in the middle of an action.
class DialogFileSelector final : public FileSelector {
public:
    // Dialogs are modal to the parent window when one is given, and open in the start folder (the user's
    // documents) when one is given.
    explicit DialogFileSelector(QWidget* parent = nullptr, QString startFolder = {});

    QCoro::Task<std::optional<QString>> openFile(QString title, QStringList nameFilters) override;
    QCoro::Task<QStringList> openFiles(QString title, QStringList nameFilters) override;
    // Fails with a StateError when the bytes cannot be written to the chosen path.
    QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QByteArray bytes,
                                                 QStringList nameFilters) override;
    QCoro::Task<std::optional<QString>> savePath(QString title, QString suggestedName,
                                                 QStringList nameFilters) override;
    QCoro::Task<std::optional<QString>> selectFolder(QString title) override;

private:
    QFileDialog* makeDialog(const QString& title, const QStringList& nameFilters) const;
    // Shows the dialog and gives the first chosen path; nothing when cancelled. The dialog is deleted.
    static QCoro::Task<std::optional<QString>> choose(QFileDialog* dialog);

    QPointer<QWidget> m_parent;
    QString m_startFolder;
};

}  // namespace tessaly
