#pragma once

#include "core/columnar_rows.h"
#include "core/sql_cell.h"

#include <QExplicitlySharedDataPointer>
#include <QList>
#include <QStringList>
#include <QStringView>

#include <optional>
#include <utility>

namespace tessaly {

// Readable name of a value's storage class, for error texts: "null", "integer", "real", "text", "blob".
QString storageClassName(const SqlValue& value);

// Orders two values as SQLite's ORDER BY does with the binary collation: NULL first, then numbers by value, then
// texts by their UTF-8 bytes, then blobs by their bytes. Negative, zero or positive.
int compareSqlValues(const SqlValue& a, const SqlValue& b);
// Orders two texts as SQLite's binary collation does (by their UTF-8 bytes, the order of their code points).
int compareInCodePointOrder(QStringView a, QStringView b);

// A row of a table, or a row form of a record: named values in a fixed order. The order is part of the form
// (row forms are stored as JSON text elsewhere), so it is the order of insertion, or of the SELECT. The column
// names are one shared list, so the rows of one result hold their names once. A row of a long result refers to
// its place among rows held column by column until it is changed.
class Row {
public:
    Row() = default;
    Row(std::initializer_list<std::pair<QString, SqlValue>> entries);
    // The values of the given columns, which must differ from one another, in their order.
    Row(QStringList columns, const QList<SqlValue>& values);
    // As the constructor above, from values already made into cells.
    static Row ofCells(QStringList columns, QList<SqlCell> cells);
    // The row at the index of the rows, which it shares.
    static Row inColumns(QExplicitlySharedDataPointer<const ColumnarRows> rows, qsizetype index);

    bool contains(const QString& column) const { return placeOf(column) >= 0; }
    // The value of the column; null when the row has no such column.
    SqlValue value(const QString& column) const;
    // The value at a place of columns().
    SqlValue valueAt(qsizetype place) const
    {
        return m_columnar ? m_columnar->value(m_index, place) : m_cells.at(place).value();
    }
    // Replaces the value in place, or appends the column at the end.
    void set(const QString& column, SqlValue value);
    void remove(const QString& column);

    const QStringList& columns() const { return m_columns; }
    // The values in the order of columns().
    QList<SqlValue> values() const;
    qsizetype size() const { return m_columns.size(); }
    bool isEmpty() const { return m_columns.isEmpty(); }
    // Whether the two are copies of one row that neither has changed since.
    bool isSharedWith(const Row& other) const
    {
        return m_columns.isSharedWith(other.m_columns) && m_columnar == other.m_columnar &&
               (m_columnar ? m_index == other.m_index : m_cells.isSharedWith(other.m_cells));
    }

    bool isNull(const QString& column) const;

    // Strict reads: a present value of another storage class is a TypeError; a missing or null value is
    // nothing (the optional forms) or a TypeError (the required forms). Reals read integers as reals too.
    std::optional<qint64> optionalInteger(const QString& column) const;
    std::optional<double> optionalReal(const QString& column) const;
    std::optional<QString> optionalText(const QString& column) const;
    qint64 integer(const QString& column) const;
    double real(const QString& column) const;
    QString text(const QString& column) const;

    friend bool operator==(const Row& a, const Row& b);

private:
    // The place of the column among columns(); -1 when the row has none.
    qsizetype placeOf(const QString& column) const;
    // Gives a row of columnar rows cells of its own, to be changed.
    void takeCells();

    QStringList m_columns;
    // Empty while the values are read from m_columnar.
    QList<SqlCell> m_cells;
    QExplicitlySharedDataPointer<const ColumnarRows> m_columnar;
    qsizetype m_index = 0;
};

}  // namespace tessaly
