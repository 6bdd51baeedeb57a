#pragma once

#include "core/json.h"
#include "data/database/sqlite/connection.h"

#include <QMap>
#include <QStringList>

namespace tessaly::testing {

// The seeded main branch, and the account most tests act as.
inline const QString kBranch = QStringLiteral("BRANCH-001");
inline const QString kActor = QStringLiteral("USR-001");

Json json(const char* text);

// A file's layout as PRAGMA table_info and sqlite_master give it: for each table its columns as
// "name type notnull default pk", in table order; and the names of the schema's own indexes.
struct SchemaLayout {
    QMap<QString, QStringList> tables;
    QStringList indexes;
};

SchemaLayout readLayout(Connection& connection);

// A value written in a test's row literal: text, whole number, real or null.
struct TestValue {
    TestValue(const char* text) : value(QString::fromUtf8(text)) {}
    TestValue(const QString& text) : value(text) {}
    TestValue(int number) : value(qint64(number)) {}
    TestValue(qint64 number) : value(number) {}
    TestValue(double number) : value(number) {}
    TestValue(std::nullptr_t) : value(nullptr) {}
    SqlValue value;
};

// A row literal for comparisons: row({{"id", "SKU-001"}, {"price", 12500}, {"stock", 100.0}}).
Row row(std::initializer_list<std::pair<const char*, TestValue>> entries);

// Runs one SQL script on the file at path and closes it again (fixtures of older versions).
void runScriptOn(const QString& path, const QString& sql);

}  // namespace tessaly::testing
