#pragma once

#include "core/row.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace tessaly {

// The data lines of an import CSV as read rows keyed by the header's column names (trimmed, lower-cased; a
// leading byte-order mark dropped), values trimmed, blank lines skipped. Lines end at LF, CR or CR LF, also inside
// quotes. More lines, fields of a line or values than the import may hold (import_limits.h) fail with a
// FormatError as they are met.
QList<Row> readMasterCsv(const QString& text);

// The comma-separated fields of one line. A double quote switches quoting on and off anywhere and is not part of
// the field; two double quotes inside quotes give one. More than kMaxCsvFields fields fail with a FormatError.
QStringList splitCsvLine(QStringView line);

}  // namespace tessaly
