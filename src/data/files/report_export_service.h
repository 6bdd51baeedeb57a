#pragma once

#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

namespace tessaly {

// How far a file written in blocks has come, read from any thread, and the request to stop it.
struct ExportProgress {
    std::atomic<qint64> done{0};
    std::atomic<bool> cancelled{false};
};

// The CSV and file rules of the report and audit exports.
class ReportExportService {
public:
    // One CSV cell: the value's text (empty for null; numbers as written, a real with a point and at least one
    // decimal), an apostrophe before a text that a spreadsheet would run as a formula (after leading blanks it
    // starts with "=", "+", "-" or "@"; numbers are exempt), every double quote doubled, the whole enclosed in
    // double quotes.
    static QString csvCell(const Json& value);
    static QString csvCell(const QString& text);
    // The cells encoded and joined by ",".
    static QString csvLine(const QStringList& encodedCells);

    // The CSV line break (CR LF) and the byte-order mark that opens a CSV file.
    static const QByteArray& csvLineBreak();
    static const QByteArray& byteOrderMark();

    // Writes `head`, then the blocks of `count` items (`encode(begin, end)` gives one block's bytes, each line
    // preceded by its line break), then `tail`, to the path through a save file: the file appears complete or not
    // at all. Runs on the calling thread (meant for the pool); adds each block's items to `progress.done` and
    // stops between blocks once `progress.cancelled` is set. False when cancelled; a StateError when the file
    // cannot be written.
    static bool writeInBlocks(const QString& path, const QByteArray& head, qint64 count, qint64 blockSize,
                              const std::function<QByteArray(qint64 begin, qint64 end)>& encode, const QByteArray& tail,
                              ExportProgress& progress);
    // The bytes written whole to the path through a save file; a StateError when that fails.
    static void writeWhole(const QString& path, const QByteArray& bytes);
};

}  // namespace tessaly
