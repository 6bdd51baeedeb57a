#pragma once

#include "core/row.h"

#include <QList>
#include <QString>

namespace tessaly {

// The read rows of a chosen import file: a file named .csv (any case) as UTF-8 text, malformed sequences
// replaced, through readMasterCsv; any other as an XLSX workbook. A file larger than kMaxImportFileBytes is
// refused before it is read; every failure is an AppError with the text for the user.
QList<Row> readImportFile(const QString& path);

}  // namespace tessaly
