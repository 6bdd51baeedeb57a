/*
 * Encodes values as quoted CSV cells and writes export files through QSaveFile, so the path holds
 * either the finished file or what it held before. csvCell routes each JSON kind to its text.
 * Numbers skip the formula guard that text and booleans pass through. writeInBlocks streams the
 * head, the encoded blocks and the tail, and checks for cancellation between blocks and before
 * committing. A failed write or commit becomes a StateError that names the path.
 */
#include "data/files/report_export_service.h"

#include "core/app_error.h"
#include "core/text_format.h"

#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessaly {

namespace {

QString quotedCsvText(QString text)
{
    // Each double quote is doubled before enclosing, so the text `a"b` becomes `"a""b"`.
    text.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + text + QLatin1Char('"');
}

bool looksLikeFormula(const QString& text)
{
    // Only the first character that is not a blank decides: "  -5" counts as a formula, while
    // empty or all-blank text does not.
    for (const QChar character : text) {
        if (character.isSpace())
            continue;
        return character == QLatin1Char('=') || character == QLatin1Char('+') || character == QLatin1Char('-') ||
               character == QLatin1Char('@');
    }
    return false;
}

[[noreturn]] void throwUnwritable(const QString& path, const QSaveFile& file)
{
    throw StateError(QStringLiteral("File tidak dapat ditulis: ") + path + QStringLiteral(" (") + file.errorString() +
                     QStringLiteral(")"));
}

void writeAll(QSaveFile& file, const QString& path, const QByteArray& bytes)
{
    // A short write throws, and the QSaveFile is left uncommitted, so the target path is not
    // replaced.
    if (file.write(bytes) != bytes.size())
        throwUnwritable(path, file);
}

}  // namespace

QString ReportExportService::csvCell(const Json& value)
{
    if (value.is_null())
        return quotedCsvText(QString());
    // Unsigned is tested before integer because nlohmann reports unsigned values as integers too,
    // and reading one above the qint64 range as signed would change it.
    if (value.is_number_float())
        return quotedCsvText(shortestDecimal(value.get<double>()));
    if (value.is_number_unsigned())
        return quotedCsvText(QString::number(value.get<quint64>()));
    if (value.is_number_integer())
        return quotedCsvText(QString::number(value.get<qint64>()));
    // Strings and booleans go through the text overload, so they get the formula guard and numbers
    // do not.
    if (value.is_string())
        return csvCell(fromStdString(value.get_ref<const std::string&>()));
    if (value.is_boolean())
        return csvCell(value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false"));
    // Arrays and objects are written as their JSON text.
    return csvCell(toJsonText(value));
}

QString ReportExportService::csvCell(const QString& text)
{
    return quotedCsvText(looksLikeFormula(text) ? QLatin1Char('\'') + text : text);
}

QString ReportExportService::csvLine(const QStringList& encodedCells)
{
    return encodedCells.join(QLatin1Char(','));
}

const QByteArray& ReportExportService::csvLineBreak()
{
    static const QByteArray lineBreak("\r\n");
    return lineBreak;
}

const QByteArray& ReportExportService::byteOrderMark()
{
    // The UTF-8 byte-order mark.
    static const QByteArray mark("\xEF\xBB\xBF");
    return mark;
}

bool ReportExportService::writeInBlocks(const QString& path, const QByteArray& head, qint64 count, qint64 blockSize,
                                        const std::function<QByteArray(qint64 begin, qint64 end)>& encode,
                                        const QByteArray& tail, ExportProgress& progress)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throwUnwritable(path, file);
    writeAll(file, path, head);
    // With count 250 and blockSize 100, the blocks are [0,100), [100,200) and [200,250), and done
    // becomes 100, 200 and then 250.
    for (qint64 begin = 0; begin < count; begin += blockSize) {
        if (progress.cancelled.load()) {
            file.cancelWriting();
            return false;
        }
        const qint64 end = std::min(count, begin + blockSize);
        writeAll(file, path, encode(begin, end));
        progress.done.store(end);
    }
    writeAll(file, path, tail);
    // Cancellation is checked again after the tail, so a cancel that arrives during the last block
    // still discards the file.
    if (progress.cancelled.load()) {
        file.cancelWriting();
        return false;
    }
    // commit is what puts the finished file in place of the path.
    if (!file.commit())
        throwUnwritable(path, file);
    return true;
}

void ReportExportService::writeWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throwUnwritable(path, file);
    writeAll(file, path, bytes);
    if (!file.commit())
        throwUnwritable(path, file);
}

}  // namespace tessaly
