#pragma once

#include <QString>

#include <optional>

namespace tessaly {

class Connection;

// Reads and writes of the settings table on an open connection, for bodies that run inside their own
// transaction. A key without a row is "not set" (nullopt), which differs from a row holding an empty text.
std::optional<QString> readSetting(Connection& connection, const QString& key);
// Inserts the row or replaces the value of an existing key.
void writeSetting(Connection& connection, const QString& key, const QString& value);

}  // namespace tessaly
