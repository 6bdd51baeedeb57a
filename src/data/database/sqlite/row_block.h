#pragma once

#include "core/row.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <vector>

struct sqlite3_stmt;

namespace tessaly {

// The cells of some rows of a statement, copied as they are so that the statement can read on, to be made into
// Rows later, on any thread.
class RowBlock {
public:
    // `names` are the row's distinct column names; `places` gives, for each result column from `firstColumn` on,
    // the place of its name among them.
    RowBlock(QStringList names, QList<qsizetype> places, int firstColumn);

    // Copies the cells of the statement's current row.
    void capture(sqlite3_stmt* statement);
    qsizetype rowCount() const { return m_rowCount; }

    // The captured rows in order. They share the column names; a block of many rows is held column by column
    // (ColumnarRows), the rows of a short one share a column's text while it repeats from row to row and each short
    // text (a branch, a status, a method) wherever it repeats. So long results take little memory.
    QList<Row> rows() const;

private:
    // Small, as a long result's cells wait here until the pool makes their rows.
    struct Cell {
        union {
            qint64 integer;
            double real;
            // Where a text's or blob's bytes start within m_bytes.
            qsizetype offset;
        };
        int storageClass;
        int size;
    };

    CellView viewOf(const Cell& cell) const;

    QStringList m_names;
    QList<qsizetype> m_places;
    int m_firstColumn;
    QByteArray m_bytes;
    std::vector<Cell> m_cells;
    qsizetype m_rowCount = 0;
};

}  // namespace tessaly
