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

// How deep lists and objects may nest in parsed text. No form of this system comes near it; deeper text is refused
// before it is parsed, so that nothing that copies, prints or walks a value recurses over a depth a sender chose.
inline constexpr int kMaxJsonDepth = 64;

// Parses UTF-8 JSON text. Empty, cut or malformed JSON, malformed UTF-8 and nesting deeper than kMaxJsonDepth are a
// FormatError that says so in Indonesian; the parser's own text goes to the log.
Json parseJson(const QByteArray& utf8);
Json parseJson(const QString& text);

// Whether the bytes are one JSON text of any depth, without building it.
bool isJsonText(const QByteArray& utf8);

// Compact JSON text, as JSON.stringify writes it (reals keep their decimal point: 2.0).
QString toJsonText(const Json& value);
QByteArray toJsonBytes(const Json& value);

std::string toStdString(const QString& text);
QString fromStdString(const std::string& utf8);

}  // namespace tessaly
