#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

// The platform's file dialogs. Each answer is the chosen path, or nothing when the user cancelled.
class FileSelector {
public:
    virtual ~FileSelector() = default;

    // nameFilters as Qt writes them: "Excel (*.xlsx)".
    virtual QCoro::Task<std::optional<QString>> openFile(QString title, QStringList nameFilters) = 0;
    // Several existing files at once, in the order the dialog gives them; empty when the user cancelled.
    virtual QCoro::Task<QStringList> openFiles(QString title, QStringList nameFilters) = 0;
    // Asks where to save and writes the bytes there.
    virtual QCoro::Task<std::optional<QString>> saveFile(QString title, QString suggestedName, QByteArray bytes,
                                                         QStringList nameFilters) = 0;
    // Asks where to save and gives the path without writing anything, for a file the caller writes itself.
    virtual QCoro::Task<std::optional<QString>> savePath(QString title, QString suggestedName,
                                                         QStringList nameFilters) = 0;
    virtual QCoro::Task<std::optional<QString>> selectFolder(QString title) = 0;
};

}  // namespace tessaly
