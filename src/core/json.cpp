/*
 * Wraps nlohmann's ordered JSON for the rest of the program. parseJson checks the bytes itself
 * before the parser sees them: input that is all blank is refused, and so is input nested too
 * deeply. Every parser exception becomes a FormatError whose Indonesian reason depends on where
 * the parser stopped, and the parser's own message goes to the warning log. The QString overload
 * goes through UTF-8. The remaining functions carry text between Qt and standard strings as UTF-8
 * and write values compactly.
 */
#include "core/json.h"

#include "core/app_error.h"

#include <QDebug>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessaly {

namespace {

bool isJsonWhitespace(char byte)
{
    // These are the four bytes JSON allows between tokens. An empty array also passes all_of, so
    // empty input is refused as blank too.
    return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r';
}

// Whether the lists and objects of the text nest deeper than kMaxJsonDepth. One pass over the bytes, brackets inside
// strings not counted; the parser judges everything else.
bool nestsTooDeep(const QByteArray& utf8)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (const char byte : utf8) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (byte == '\\')
                escaped = true;
            else if (byte == '"')
                inString = false;
        } else if (byte == '"') {
            inString = true;
        } else if (byte == '[' || byte == '{') {
            // Depth is counted on opening: with kMaxJsonDepth at 64, the 65th unclosed bracket
            // returns at once without reading further.
            if (++depth > kMaxJsonDepth)
                return true;
        } else if (byte == ']' || byte == '}') {
            --depth;
        }
    }
    return false;
}

[[noreturn]] void refuse(const QString& reason)
{
    throw FormatError(QStringLiteral("JSON tidak valid: ") + reason);
}

}  // namespace

Json parseJson(const QByteArray& utf8)
{
    if (std::all_of(utf8.cbegin(), utf8.cend(), isJsonWhitespace))
        refuse(QStringLiteral("datanya kosong"));
    if (nestsTooDeep(utf8))
        refuse(QStringLiteral("susunannya bertingkat lebih dari %1 lapis").arg(kMaxJsonDepth));
    try {
        return Json::parse(utf8.cbegin(), utf8.cend());
    } catch (const nlohmann::json::parse_error& error) {
        qWarning().noquote() << "JSON refused:" << error.what();
        // A stop past the last byte means the input ran out before the value was complete.
        if (error.byte > size_t(utf8.size()))
            refuse(QStringLiteral("datanya terpotong sebelum selesai"));
        refuse(QStringLiteral("datanya rusak pada byte ke-%1").arg(qulonglong(error.byte)));
    } catch (const nlohmann::json::exception& error) {
        qWarning().noquote() << "JSON refused:" << error.what();
        refuse(QStringLiteral("datanya rusak"));
    }
}

Json parseJson(const QString& text)
{
    return parseJson(text.toUtf8());
}

bool isJsonText(const QByteArray& utf8)
{
    // There is no blank check, no depth check and no exception here: malformed bytes simply give
    // false.
    return Json::accept(utf8.cbegin(), utf8.cend());
}

QByteArray toJsonBytes(const Json& value)
{
    const std::string text = value.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

QString toJsonText(const Json& value)
{
    return QString::fromUtf8(toJsonBytes(value));
}

std::string toStdString(const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    return std::string(utf8.constData(), static_cast<size_t>(utf8.size()));
}

QString fromStdString(const std::string& utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

}  // namespace tessaly
