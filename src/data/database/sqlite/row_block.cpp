#include "data/database/sqlite/row_block.h"

#include <QByteArrayView>
#include <QHash>

#include <sqlite3.h>

namespace tessaly {

namespace {

// Texts up to this many bytes are made once per block wherever they repeat: codes, ids of branches and cashiers,
// statuses, methods, short names. Longer ones (sale ids, notes) rarely repeat out of turn.
constexpr qsizetype kShortText = 24;

// Blocks of at least this many rows are held column by column; for fewer, the columns' own lists cost more than
// they save.
constexpr qsizetype kColumnarRows = 64;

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

// The texts of one block, each made once where it repeats: from the row before in its column (of any length), or
// anywhere in the block when it is short. Equal texts then share one buffer; QString copies on write, so a row that
// changes its value later changes no other row.
class SharedTexts {
public:
    explicit SharedTexts(qsizetype columns) : m_last(columns, QStringLiteral("")) {}

    const QString& text(qsizetype column, const char* bytes, qsizetype size)
    {
        QString& last = m_last[column];
        if (sameAsciiText(last, bytes, size))
            return last;
        if (size > kShortText) {
            last = QString::fromUtf8(bytes, size);
            return last;
        }
        auto found = m_short.find(QByteArrayView(bytes, size));
        if (found == m_short.end())
            found = m_short.insert(QByteArrayView(bytes, size), QString::fromUtf8(bytes, size));
        last = found.value();
        return last;
    }

private:
    // An empty text reads as an empty, not a null, string.
    QList<QString> m_last;
    // Keys point into the block's bytes, which outlive the table.
    QHash<QByteArrayView, QString> m_short;
};

}  // namespace

CellView RowBlock::viewOf(const Cell& cell) const
{
    switch (cell.storageClass) {
        case SQLITE_INTEGER:
            return {CellView::Kind::Integer, cell.integer, 0, {}};
        case SQLITE_FLOAT:
            return {CellView::Kind::Real, 0, cell.real, {}};
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            return {cell.storageClass == SQLITE_TEXT ? CellView::Kind::Text : CellView::Kind::Blob, 0, 0,
                    QByteArrayView(m_bytes.constData() + cell.offset, cell.size)};
        default:
            return {};
    }
}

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
    if (m_rowCount >= kColumnarRows) {
        // Each name's value is that of the last result column with the name.
        QList<qsizetype> sourceOf(m_names.size());
        for (qsizetype i = 0; i < m_places.size(); ++i)
            sourceOf[m_places.at(i)] = i;
        const QExplicitlySharedDataPointer<const ColumnarRows> columns(
            new ColumnarRows(m_names, m_rowCount, [this, &sourceOf](qsizetype row, qsizetype column) {
                return viewOf(m_cells[size_t(row * m_places.size() + sourceOf.at(column))]);
            }));
        for (qsizetype row = 0; row < m_rowCount; ++row)
            rows.append(Row::inColumns(columns, row));
        return rows;
    }
    SharedTexts texts(m_places.size());
    auto cell = m_cells.cbegin();
    for (qsizetype row = 0; row < m_rowCount; ++row) {
        QList<SqlCell> values(m_names.size());
        for (qsizetype i = 0; i < m_places.size(); ++i, ++cell) {
            SqlCell& value = values[m_places.at(i)];
            switch (cell->storageClass) {
                case SQLITE_INTEGER:
                    value = cell->integer;
                    break;
                case SQLITE_FLOAT:
                    value = cell->real;
                    break;
                case SQLITE_TEXT:
                    value = texts.text(i, m_bytes.constData() + cell->offset, cell->size);
                    break;
                case SQLITE_BLOB:
                    value = QByteArray(m_bytes.constData() + cell->offset, cell->size);
                    break;
                default:
                    value = nullptr;
                    break;
            }
        }
        rows.append(Row::ofCells(m_names, std::move(values)));
    }
    return rows;
}

}  // namespace tessaly
