#include "data/files/import_file.h"

#include "core/app_error.h"
#include "data/files/import_limits.h"
#include "data/files/master_csv.h"
#include "data/files/offline_xlsx_service.h"

#include <QFile>
#include <QFileInfo>

namespace tessaly {

QList<Row> readImportFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FormatError(QStringLiteral("File tidak dapat dibaca: ") + file.errorString());
    if (file.size() > kMaxImportFileBytes)
        throw FormatError(QStringLiteral("File impor melebihi batas 64 MB"));
    // The size is read again while reading: a file that grows meanwhile is still held to the cap.
    const QByteArray bytes = file.read(kMaxImportFileBytes + 1);
    if (bytes.size() > kMaxImportFileBytes)
        throw FormatError(QStringLiteral("File impor melebihi batas 64 MB"));
    if (QFileInfo(path).suffix().toLower() == QLatin1String("csv"))
        return readMasterCsv(QString::fromUtf8(bytes));
    return OfflineXlsxService().readRows(bytes);
}

}  // namespace tessaly
