#pragma once

#include <QtGlobal>

namespace tessaly {

// Bounds on what an import file may make the program hold, so that a hostile or broken file is refused with a
// message instead of filling memory.

// A chosen CSV or XLSX file is read whole; larger files are refused before reading.
inline constexpr qint64 kMaxImportFileBytes = 64LL * 1024 * 1024;
// The inflated size of each workbook part the reader opens, counted as it inflates: the workbook and its
// relationships are small index parts, held whole; the shared strings and the sheet hold the data and are read as
// they inflate.
inline constexpr qint64 kMaxWorkbookIndexPartBytes = 4LL * 1024 * 1024;
inline constexpr qint64 kMaxSharedStringsBytes = 128LL * 1024 * 1024;
inline constexpr qint64 kMaxSheetBytes = 256LL * 1024 * 1024;
// SpreadsheetML's own grid: columns A to XFD and 1,048,576 rows.
inline constexpr int kMaxSheetColumns = 16384;
inline constexpr int kMaxSheetRows = 1048576;
// Data rows times header columns of one file: each is a value the import holds.
inline constexpr qint64 kMaxImportCells = 5'000'000;
// What a file may make before its values are counted, each refused past its bound as it is read: a workbook's
// shared strings (no file holds more distinct texts than values) and its cell elements (a row has no more than the
// grid's columns; the sheet no more than its values, a header and blank cells allowed for twice over); a CSV's lines
// (blank ones too) and the fields of one line, as a sheet's grid bounds them.
inline constexpr qint64 kMaxSharedStrings = kMaxImportCells;
// The shared strings' texts as held, in UTF-8; and Excel's own bound on the text of one cell.
inline constexpr qint64 kMaxSharedStringsTextBytes = 64LL * 1024 * 1024;
inline constexpr qsizetype kMaxCellCharacters = 32767;
inline constexpr qint64 kMaxSheetCells = 2 * kMaxImportCells;
inline constexpr qint64 kMaxCsvLines = kMaxSheetRows;
inline constexpr qint64 kMaxCsvFields = kMaxSheetColumns;

}  // namespace tessaly
