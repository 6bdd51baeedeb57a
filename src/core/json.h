#pragma once

#include <QByteArray>
#include <QString>

#include <nlohmann/json_fwd.hpp>

#include <string>

namespace tessaly {

// JSON that keeps the order in which keys were inserted and the difference between 2 and 2.0: the forms shared
// with the central server and stored in the database depend on both. Files that build or read values include
// <nlohmann/json.hpp>; headers only need this one.
using Json = nlohmann::ordered_json;

// Parses UTF-8 JSON text. Malformed JSON or malformed UTF-8 is a FormatError.
Json parseJson(const QByteArray& utf8);
Json parseJson(const QString& text);

// Compact JSON text, as JSON.stringify writes it (reals keep their decimal point: 2.0).
QString toJsonText(const Json& value);
QByteArray toJsonBytes(const Json& value);

std::string toStdString(const QString& text);
QString fromStdString(const std::string& utf8);

}  // namespace tessaly
