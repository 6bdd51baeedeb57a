#pragma once

#include "core/row.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace tessaly {

// Reads the first sheet tab of an XLSX workbook into read rows keyed by the header's column names (trimmed,
// lower-cased; columns with an empty header left out), values trimmed, blank rows skipped. Only the workbook,
// its relationships, the shared strings and that sheet are inflated, each within its cap (import_limits.h).
class OfflineXlsxService {
public:
    // Fails with a FormatError: the zip library's text for bytes that are no zip archive, the XML reader's text for
    // a part that is no well-formed XML, "Workbook Excel tidak valid", "Sheet Excel tidak ditemukan", "Referensi
    // sheet Excel tidak valid", "File sheet Excel tidak ditemukan", "Isi sheet Excel tidak ditemukan", "Excel harus
    // berisi header dan minimal satu baris data", or a size refusal.
    QList<Row> readRows(const QByteArray& bytes) const;

    // The 0-based column of a cell reference ("A1" 0, "AA3" 26), -1 without leading letters. A run of letters
    // beyond the sheet's last column gives kMaxSheetColumns.
    static int columnIndex(QStringView reference);
    // The path with empty and "." segments dropped and each ".." removing the segment before it.
    static QString normalizePath(const QString& path);
};

}  // namespace tessaly
