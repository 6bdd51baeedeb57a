#include "data/database/sqlite/row_block.h"

#include <sqlite3.h>

namespace tessaly {

namespace {

// Only plain ASCII is compared: it has as many UTF-16 units as UTF-8 bytes.
bool sameAsciiText(const QString& text, const char* bytes, qsizetype size)
{
    if (text.size() != size)
        return false;
    for (qsizetype i = 0; i < size; ++i) {
        const auto byte = static_cast<uchar>(bytes[i]);
        if (byte >= 0x80 || text.at(i).unicode() != byte)
            return false;
    }
    return true;
}

}  // namespace

RowBlock::RowBlock(QStringList names, QList<qsizetype> places, int firstColumn)
    : m_names(std::move(names)), m_places(std::move(places)), m_firstColumn(firstColumn)
{
}

void RowBlock::capture(sqlite3_stmt* statement)
{
    for (qsizetype i = 0; i < m_places.size(); ++i) {
        const int column = m_firstColumn + static_cast<int>(i);
        Cell cell{};
        cell.storageClass = sqlite3_column_type(statement, column);
        switch (cell.storageClass) {
            case SQLITE_INTEGER:
                cell.integer = sqlite3_column_int64(statement, column);
                break;
            case SQLITE_FLOAT:
                cell.real = sqlite3_column_double(statement, column);
                break;
            case SQLITE_TEXT:
            case SQLITE_BLOB: {
                const void* bytes = cell.storageClass == SQLITE_TEXT ? sqlite3_column_text(statement, column)
                                                                     : sqlite3_column_blob(statement, column);
                cell.offset = m_bytes.size();
                cell.size = sqlite3_column_bytes(statement, column);
                m_bytes.append(static_cast<const char*>(bytes), cell.size);
                break;
            }
            default:
                break;
        }
        m_cells.push_back(cell);
    }
    ++m_rowCount;
}

QList<Row> RowBlock::rows() const
{
    QList<Row> rows;
    rows.reserve(m_rowCount);
    // An empty text reads as an empty, not a null, string.
    QList<QString> lastTexts(m_places.size(), QStringLiteral(""));
    auto cell = m_cells.cbegin();
    for (qsizetype row = 0; row < m_rowCount; ++row) {
        QList<SqlValue> values(m_names.size());
        for (qsizetype i = 0; i < m_places.size(); ++i, ++cell) {
            SqlValue& value = values[m_places.at(i)];
            switch (cell->storageClass) {
                case SQLITE_INTEGER:
                    value = cell->integer;
                    break;
                case SQLITE_FLOAT:
                    value = cell->real;
                    break;
                case SQLITE_TEXT: {
                    const char* bytes = m_bytes.constData() + cell->offset;
                    QString& last = lastTexts[i];
                    if (!sameAsciiText(last, bytes, cell->size))
                        last = QString::fromUtf8(bytes, cell->size);
                    value = last;
                    break;
                }
                case SQLITE_BLOB:
                    value = QByteArray(m_bytes.constData() + cell->offset, cell->size);
                    break;
                default:
                    value = nullptr;
                    break;
            }
        }
        rows.append(Row(m_names, std::move(values)));
    }
    return rows;
}

}  // namespace tessaly
