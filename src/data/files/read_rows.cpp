/*
 * Turns a header line into a column layout, turns lines of fields into rows through that layout,
 * and counts the cells an import makes against kMaxImportCells.
 */
#include "data/files/read_rows.h"

#include "core/app_error.h"
#include "data/files/import_limits.h"

#include <QHash>

namespace tessaly {

ReadRowLayout::ReadRowLayout(const QStringList& headerCells, bool skipEmptyNames)
{
    // Maps each column name to its slot in m_columns, so that a repeated name finds the slot it
    // already has.
    QHash<QString, qsizetype> slotOf;
    for (qsizetype position = 0; position < headerCells.size(); ++position) {
        const QString name = headerCells[position].trimmed().toLower();
        if (skipEmptyNames && name.isEmpty())
            continue;
        const auto found = slotOf.constFind(name);
        // A repeated name keeps its first slot but reads from the later position: the header "A,
        // a, B" gives the columns a and b, and a reads field 1.
        if (found != slotOf.cend()) {
            m_positions[*found] = position;
            continue;
        }
        slotOf.insert(name, m_columns.size());
        m_columns.append(name);
        m_positions.append(position);
    }
}

Row ReadRowLayout::rowOf(const QStringList& fields) const
{
    QList<SqlValue> values;
    values.reserve(m_columns.size());
    for (const qsizetype position : m_positions)
        values.append(position < fields.size() ? fields[position].trimmed() : QString());
    return Row(m_columns, std::move(values));
}

void ImportCellBudget::addRow()
{
    // A row counts at least one cell, so even a layout with no columns reaches the cap after
    // enough rows.
    m_cells += qMax<qsizetype>(m_columnsPerRow, 1);
    if (m_cells > kMaxImportCells)
        throw FormatError(QStringLiteral("File impor terlalu besar: lebih dari 5.000.000 sel data"));
}

}  // namespace tessaly
