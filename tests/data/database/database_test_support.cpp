#include "database_test_support.h"

#include "data/database/sqlite/sql_identifier.h"
#include "support/await_task.h"

#include <nlohmann/json.hpp>

namespace tessaly::testing {

namespace {

// Formats one table_info value for the layout string: null as NULL, whole numbers as digits,
// anything else as its text.
QString textOf(const SqlValue& value)
{
    if (std::holds_alternative<std::nullptr_t>(value))
        return QStringLiteral("NULL");
    if (const auto* number = std::get_if<qint64>(&value))
        return QString::number(*number);
    return std::get<QString>(value);
}

}  // namespace

// Each entry's TestValue already holds the SqlValue, so the literal compares directly with rows
// read from the database.
Row row(std::initializer_list<std::pair<const char*, TestValue>> entries)
{
    Row result;
    for (const auto& [column, value] : entries)
        result.set(QString::fromUtf8(column), value.value);
    return result;
}

SchemaLayout readLayout(Connection& connection)
{
    SchemaLayout layout;
    const QList<Row> tables = connection.query(QStringLiteral(
        "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite_%' ORDER BY name"));
    for (const Row& table : tables) {
        const QString name = table.text(QStringLiteral("name"));
        QStringList columns;
        for (const Row& column : connection.query(QStringLiteral("PRAGMA table_info(%1)").arg(quoteIdentifier(name)))) {
            QStringList fields;
            for (const char* field : {"name", "type", "notnull", "dflt_value", "pk"})
                fields.append(textOf(column.value(QLatin1String(field))));
            columns.append(fields.join(QLatin1Char(' ')));
        }
        layout.tables.insert(name, columns);
    }
    for (const Row& index : connection.query(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'index' AND name NOT LIKE 'sqlite_%' ORDER BY name")))
        layout.indexes.append(index.text(QStringLiteral("name")));
    return layout;
}

// Uses its own connection and waits for the script task to finish before closing, so the file is
// not closed while the script is still running.
void runScriptOn(const QString& path, const QString& sql)
{
    const auto connection = Connection::open(path);
    auto running = connection->run([sql](Connection& c) { c.executeScript(sql); });
    awaitTask(std::move(running));
    connection->close();
}

Json json(const char* text)
{
    return parseJson(QByteArray(text));
}

}  // namespace tessaly::testing
