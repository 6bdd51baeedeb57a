#pragma once

#include <QString>

namespace tessaly {

// An identifier (table or column name) quoted for splicing into SQL: "name", with inner quotes doubled.
QString quoteIdentifier(const QString& identifier);

}  // namespace tessaly
