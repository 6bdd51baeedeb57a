#pragma once

#include "core/row.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <utility>

struct sqlite3_stmt;

namespace tessaly {

class Connection;

// One prepared statement (RAII sqlite3_stmt). Parameters are 1-based by position, or by name with their prefix
// (":id"). Column reads follow the storage class of the value, never the declared column type. A statement that
// reads or changes rows comes from the connection's cache when its text ran before, and goes back to it, reset and
// with its bindings cleared, when this object ends.
class Statement {
public:
    // Prepares exactly one statement; text after it is an ArgumentError.
    Statement(Connection& connection, const QString& sql);
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    void bind(int index, const SqlValue& value);
    void bind(const QString& name, const SqlValue& value);
    // Binds text that is already UTF-8, without converting it.
    void bindUtf8(int index, QByteArrayView utf8);
    // Binds the values to the parameters 1, 2, ... in order.
    void bindAll(const QList<SqlValue>& values);
    void clearBindings();

    // Runs to the next row: true when a row is ready, false when the statement is done.
    bool step();
    // Makes the statement ready to run again (bindings stay).
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    bool isNull(int column) const;
    SqlValue value(int column) const;
    qint64 integer(int column) const;
    double real(int column) const;
    QString text(int column) const;
    QByteArray blob(int column) const;
    // The column's bytes without a copy; valid until the next step() or reset().
    QByteArrayView blobView(int column) const;
    // Steps through the remaining rows and returns them with their columns in SELECT order, from the given column
    // on; a name the SELECT repeats keeps its first place and its last value. onEachRow runs at every row before
    // it is taken (to read the columns before firstColumn). This thread only copies the cells; the rows of a long
    // result are made on the global pool meanwhile, a block at a time (see RowBlock).
    QList<Row> remainingRows(int firstColumn = 0, const std::function<void()>& onEachRow = {});
    // As remainingRows, but each block's rows are made into records by `make` on the pool and let go there, so a
    // long result is never held whole as rows beside its records.
    template <typename T>
    QList<T> remainingRecords(T (*make)(const Row&))
    {
        const QList<std::shared_ptr<void>> parts = remainingParts(0, {}, [make](QList<Row> rows) {
            auto records = std::make_shared<QList<T>>();
            records->reserve(rows.size());
            for (const Row& row : std::as_const(rows))
                records->append(make(row));
            return std::shared_ptr<void>(std::move(records));
        });
        return joined<T>(parts);
    }

private:
    // Steps through the remaining rows as remainingRows says and returns, in order, what `make` made of each
    // block's rows: on the pool for every full block, here for the last.
    QList<std::shared_ptr<void>> remainingParts(int firstColumn, const std::function<void()>& onEachRow,
                                                const std::function<std::shared_ptr<void>(QList<Row>)>& make);
    // The lists of `parts` (each a QList<T>) moved into one.
    template <typename T>
    static QList<T> joined(const QList<std::shared_ptr<void>>& parts)
    {
        qsizetype size = 0;
        for (const std::shared_ptr<void>& part : parts)
            size += static_cast<const QList<T>*>(part.get())->size();
        QList<T> all;
        all.reserve(size);
        for (const std::shared_ptr<void>& part : parts)
            all.append(std::move(*static_cast<QList<T>*>(part.get())));
        return all;
    }

    // The row's distinct column names, and for each result column from `firstColumn` on the place of its name
    // among them.
    struct RowShape {
        QStringList names;
        QList<qsizetype> places;
    };
    RowShape rowShape(int firstColumn) const;

    Connection& m_connection;
    QString m_sql;
    sqlite3_stmt* m_statement = nullptr;
    // Whether the statement goes back to the connection's cache.
    bool m_kept = true;
};

}  // namespace tessaly
