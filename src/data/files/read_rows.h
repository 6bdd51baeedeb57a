#pragma once

#include "core/row.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly {

// How a file's header names the fields of its data lines: each column name once (trimmed, lower-cased), in the
// order of its first header cell, taken from the last field position that has it.
class ReadRowLayout {
public:
    // With skipEmptyNames, header cells that are empty after trimming name no column.
    ReadRowLayout(const QStringList& headerCells, bool skipEmptyNames);

    // The read row of one line's fields: each column's field trimmed, the empty text where the line is short.
    Row rowOf(const QStringList& fields) const;
    qsizetype columnCount() const { return m_columns.size(); }

private:
    QStringList m_columns;
    QList<qsizetype> m_positions;
};

// Counts the values a file's rows make and fails with a FormatError once they pass kMaxImportCells.
class ImportCellBudget {
public:
    explicit ImportCellBudget(qsizetype columnsPerRow) : m_columnsPerRow(columnsPerRow) {}
    void addRow();

private:
    qsizetype m_columnsPerRow;
    qint64 m_cells = 0;
};

}  // namespace tessaly
