#include "core/json.h"

#include "core/app_error.h"

#include <nlohmann/json.hpp>

namespace tessaly {

Json parseJson(const QByteArray& utf8)
{
    try {
        return Json::parse(utf8.cbegin(), utf8.cend());
    } catch (const nlohmann::json::exception& error) {
        throw FormatError(QStringLiteral("JSON tidak valid: ") + QString::fromUtf8(error.what()));
    }
}

Json parseJson(const QString& text)
{
    return parseJson(text.toUtf8());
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
