/*
 * Wraps one prepared SQLite statement from creation to release. The constructor takes a statement
 * already prepared for the same text from the connection's cache, or prepares it and rejects empty
 * or multi-statement text. The destructor resets it, then either clears its bindings and gives it
 * back to the cache or finalizes it. Callers bind parameters, then step, and read the current
 * row's columns by their storage class. remainingParts steps the rest of the result and copies
 * cells into blocks of 4096 rows. Each full block goes to the work pool to become rows and then
 * `make`'s output while stepping continues here.
 */
#include "data/database/sqlite/statement.h"

#include "core/app_error.h"
#include "core/async.h"
#include "data/database/sqlite/connection.h"
#include "data/database/sqlite/row_block.h"
#include "data/database/sqlite/sqlite_error.h"
#include "data/database/sqlite/statement_cache.h"

#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <sqlite3.h>

#include <variant>

namespace tessaly {

namespace {

// One callable built from several lambdas, so std::visit picks the lambda whose parameter matches
// the SqlValue's alternative.
template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <class... Ts>
Overloaded(Ts...) -> Overloaded<Ts...>;

}  // namespace

Statement::Statement(Connection& connection, const QString& sql) : m_connection(connection), m_sql(sql)
{
    // A cached statement was prepared and checked before for this text, so preparation and the
    // checks below are skipped.
    m_statement = connection.statementCache().take(sql);
    if (m_statement)
        return;
    const QByteArray text = sql.toUtf8();
    const char* tail = nullptr;
    // m_kept chooses the persistent-preparation hint here and the destructor's path later: back to
    // the cache, or finalized.
    m_kept = StatementCache::keeps(sql);
    // The length counts the terminating NUL; tail is left pointing just past the first statement.
    sqlite::check(connection.handle(),
                  sqlite3_prepare_v3(connection.handle(), text.constData(), static_cast<int>(text.size()) + 1,
                                     m_kept ? SQLITE_PREPARE_PERSISTENT : 0, &m_statement, &tail));
    // Text of only whitespace or comments prepares with SQLITE_OK but yields no statement.
    if (!m_statement)
        throw ArgumentError(QStringLiteral("Empty SQL statement"));
    // For "SELECT 1; SELECT 2" the tail is " SELECT 2", so this throws.
    if (!QByteArray(tail).trimmed().isEmpty()) {
        // The destructor does not run for a constructor that throws.
        sqlite3_finalize(m_statement);
        throw ArgumentError(QStringLiteral("More than one SQL statement: %1").arg(sql));
    }
}

Statement::~Statement()
{
    // Reset and finalize repeat the error of the last step, which step() has already reported. The reset ends the
    // run (and its read) at once, whether it was stepped to the end, left midway or failed.
    sqlite3_reset(m_statement);
    // A statement whose connection has closed is finalized instead of being returned to the cache.
    if (m_kept && m_connection.isOpen()) {
        // Cleared so the next user of this cached text starts with every parameter NULL.
        sqlite3_clear_bindings(m_statement);
        m_connection.statementCache().giveBack(m_sql, m_statement);
    } else {
        sqlite3_finalize(m_statement);
    }
}

void Statement::bind(int index, const SqlValue& value)
{
    const int result = std::visit(
        Overloaded{
            [&](std::nullptr_t) { return sqlite3_bind_null(m_statement, index); },
            [&](qint64 number) { return sqlite3_bind_int64(m_statement, index, number); },
            [&](double number) { return sqlite3_bind_double(m_statement, index, number); },
            [&](const QString& text) {
                const QByteArray utf8 = text.toUtf8();
                // SQLITE_TRANSIENT makes SQLite copy the bytes, since utf8 is destroyed when this
                // lambda returns.
                return sqlite3_bind_text64(m_statement, index, utf8.constData(),
                                           static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            },
            [&](const QByteArray& bytes) {
                return sqlite3_bind_blob64(m_statement, index, bytes.constData(),
                                           static_cast<sqlite3_uint64>(bytes.size()), SQLITE_TRANSIENT);
            },
        },
        value);
    sqlite::check(m_connection.handle(), result);
}

void Statement::bindUtf8(int index, QByteArrayView utf8)
{
    sqlite::check(m_connection.handle(),
                  // A null pointer would bind NULL, not the empty text.
                  sqlite3_bind_text64(m_statement, index, utf8.isNull() ? "" : utf8.data(),
                                      static_cast<sqlite3_uint64>(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8));
}

void Statement::bind(const QString& name, const SqlValue& value)
{
    // The name must carry its prefix, as ":id"; index 0 means the statement has no such parameter.
    const int index = sqlite3_bind_parameter_index(m_statement, name.toUtf8().constData());
    if (index == 0)
        throw ArgumentError(QStringLiteral("Unknown SQL parameter %1").arg(name));
    bind(index, value);
}

void Statement::bindAll(const QList<SqlValue>& values)
{
    // The count must match exactly, so a missing or extra value fails before anything is bound.
    if (values.size() != sqlite3_bind_parameter_count(m_statement))
        throw ArgumentError(QStringLiteral("%1 values for %2 SQL parameters")
                                .arg(values.size())
                                .arg(sqlite3_bind_parameter_count(m_statement)));
    for (int index = 0; index < values.size(); ++index)
        bind(index + 1, values.at(index));
}

void Statement::clearBindings()
{
    sqlite::check(m_connection.handle(), sqlite3_clear_bindings(m_statement));
}

bool Statement::step()
{
    const int result = sqlite3_step(m_statement);
    if (result == SQLITE_ROW)
        return true;
    if (result == SQLITE_DONE)
        return false;
    // Any other result, such as busy or a constraint failure, throws here; fail never returns.
    sqlite::fail(m_connection.handle(), result);
}

void Statement::reset()
{
    sqlite::check(m_connection.handle(), sqlite3_reset(m_statement));
}

int Statement::columnCount() const
{
    return sqlite3_column_count(m_statement);
}

QString Statement::columnName(int column) const
{
    return QString::fromUtf8(sqlite3_column_name(m_statement, column));
}

bool Statement::isNull(int column) const
{
    return sqlite3_column_type(m_statement, column) == SQLITE_NULL;
}

SqlValue Statement::value(int column) const
{
    // Follows the value's storage class in this row; NULL gives nullptr.
    switch (sqlite3_column_type(m_statement, column)) {
        case SQLITE_INTEGER:
            return integer(column);
        case SQLITE_FLOAT:
            return real(column);
        case SQLITE_TEXT:
            return text(column);
        case SQLITE_BLOB:
            return blob(column);
        default:
            return nullptr;
    }
}

qint64 Statement::integer(int column) const
{
    return sqlite3_column_int64(m_statement, column);
}

double Statement::real(int column) const
{
    return sqlite3_column_double(m_statement, column);
}

QString Statement::text(int column) const
{
    // Text is read before its byte count so the count is that of the UTF-8 form.
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_statement, column));
    return QString::fromUtf8(bytes, sqlite3_column_bytes(m_statement, column));
}

QByteArray Statement::blob(int column) const
{
    return blobView(column).toByteArray();
}

QByteArrayView Statement::blobView(int column) const
{
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(m_statement, column));
    // Points into SQLite's memory.
    return QByteArrayView(bytes, sqlite3_column_bytes(m_statement, column));
}

Statement::RowShape Statement::rowShape(int firstColumn) const
{
    RowShape shape;
    // For columns id, name, id from column 0: names [id, name], places [0, 1, 0].
    for (int column = firstColumn; column < columnCount(); ++column) {
        const QString name = columnName(column);
        qsizetype place = shape.names.indexOf(name);
        if (place < 0) {
            place = shape.names.size();
            shape.names.append(name);
        }
        shape.places.append(place);
    }
    return shape;
}

QList<Row> Statement::remainingRows(int firstColumn, const std::function<void()>& onEachRow)
{
    // Each block's rows are wrapped as a shared QList<Row> behind void, so joined<Row> can cast
    // them back.
    const QList<std::shared_ptr<void>> parts = remainingParts(firstColumn, onEachRow, [](QList<Row> rows) {
        return std::shared_ptr<void>(std::make_shared<QList<Row>>(std::move(rows)));
    });
    return joined<Row>(parts);
}

QList<std::shared_ptr<void>> Statement::remainingParts(int firstColumn, const std::function<void()>& onEachRow,
                                                       const std::function<std::shared_ptr<void>(QList<Row>)>& make)
{
    // Enough rows that handing a block to the pool costs little beside making it.
    constexpr qsizetype kBlockRows = 4096;
    // An empty result makes no block and returns no parts, so joined gives an empty list.
    if (!step())
        return {};
    // Names are read once a row is there: the first step may prepare the statement anew for a changed schema.
    const RowShape shape = rowShape(firstColumn);
    const auto newBlock = [&shape, firstColumn] { return RowBlock(shape.names, shape.places, firstColumn); };
    QList<QFuture<std::shared_ptr<void>>> madeBlocks;
    RowBlock block = newBlock();
    do {
        if (onEachRow)
            onEachRow();
        block.capture(m_statement);
        // The full block is moved into the pool task and replaced by an empty one of the same
        // shape, so stepping goes on without waiting.
        if (block.rowCount() == kBlockRows) {
            madeBlocks.append(
                QtConcurrent::run(workPool(), [full = std::exchange(block, newBlock()), make] { return make(full.rows()); }));
        }
    } while (step());
    QList<std::shared_ptr<void>> parts;
    parts.reserve(madeBlocks.size() + 1);
    // takeResult waits for each block in posting order, which keeps the parts in step order.
    for (QFuture<std::shared_ptr<void>>& made : madeBlocks)
        parts.append(made.takeResult());
    // The last block holds 0 to 4095 rows; for 8192 rows it is empty after two pool blocks.
    parts.append(make(block.rows()));
    return parts;
}

}  // namespace tessaly
