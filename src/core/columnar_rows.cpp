/*
 * Packs the rows of one result part into one store per column, chosen by what the column holds,
 * and makes single values again on each read. For each column, makeColumn first tries a table of
 * distinct values with a two-byte index per row. Once too many distinct values appear, it scans
 * the column again into 32- or 64-bit integers, reals or joined UTF-8, or, for mixed kinds, the
 * distinct table after all. value() and isNull() switch on the column's encoding.
 */
#include "core/columnar_rows.h"

#include <QHash>

#include <bit>
#include <limits>

namespace tessaly {

namespace {

// A value as the search for repeats tells values apart: reals by their bits, so that each reads back exactly.
struct DistinctKey {
    CellView::Kind kind;
    qint64 number;
    QByteArrayView bytes;

    friend bool operator==(const DistinctKey& a, const DistinctKey& b)
    {
        return a.kind == b.kind && a.number == b.number && a.bytes == b.bytes;
    }
};

size_t qHash(const DistinctKey& key, size_t seed = 0)
{
    return qHashMulti(seed, int(key.kind), key.number, key.bytes);
}

DistinctKey keyOf(const CellView& cell)
{
    switch (cell.kind) {
        case CellView::Kind::Integer:
            return {cell.kind, cell.integer, {}};
        case CellView::Kind::Real:
            // Comparing bits gives 0.0 and -0.0 separate entries and lets a NaN match a NaN of the
            // same bits, which == on doubles would not.
            return {cell.kind, std::bit_cast<qint64>(cell.real), {}};
        case CellView::Kind::Text:
        case CellView::Kind::Blob:
            return {cell.kind, 0, cell.bytes};
        case CellView::Kind::Null:
            break;
    }
    // Every null shares this one key, so a column's nulls take a single distinct entry.
    return {CellView::Kind::Null, 0, {}};
}

// An empty text reads as an empty, not a null, string, as it does from a statement.
QString textOf(QByteArrayView bytes)
{
    return bytes.isEmpty() ? QStringLiteral("") : QString::fromUtf8(bytes);
}

SqlCell cellOf(const CellView& cell)
{
    switch (cell.kind) {
        case CellView::Kind::Integer:
            return cell.integer;
        case CellView::Kind::Real:
            return cell.real;
        case CellView::Kind::Text:
            return textOf(cell.bytes);
        case CellView::Kind::Blob:
            return cell.bytes.toByteArray();
        case CellView::Kind::Null:
            break;
    }
    return nullptr;
}

bool fitsIn32Bits(qint64 number)
{
    return number >= std::numeric_limits<qint32>::min() && number <= std::numeric_limits<qint32>::max();
}

}  // namespace

ColumnarRows::ColumnarRows(QStringList columns, qsizetype rowCount,
                           const std::function<CellView(qsizetype row, qsizetype column)>& cellAt)
    : m_columns(std::move(columns))
{
    // Bounds the indexes: even the mixed-kind fallback, which keeps every distinct value, has at
    // most 65,536 of them, indexes 0 to 65,535 of a quint16.
    Q_ASSERT(rowCount <= kMaxRows);
    m_data.reserve(size_t(m_columns.size()));
    for (qsizetype column = 0; column < m_columns.size(); ++column)
        m_data.push_back(makeColumn(rowCount, [&cellAt, column](qsizetype row) { return cellAt(row, column); }));
}

// cellAt may be asked for the same row twice, once in the search for repeats and again when
// another encoding wins, so it must give the same answer both times.
ColumnarRows::Column ColumnarRows::makeColumn(qsizetype rowCount, const std::function<CellView(qsizetype row)>& cellAt)
{
    using Kind = CellView::Kind;
    using Encoding = Column::Encoding;
    Column column;
    // Repeats pay off when a value is met eight times on the whole; the search stops once they cannot.
    const qsizetype mostRepeated = std::max<qsizetype>(rowCount / 8, 1);
    QHash<DistinctKey, quint16> seen;
    // The index of the cell's value among the column's distinct values, which it joins when it is new.
    const auto distinctIndex = [&column, &seen](const CellView& cell) {
        const DistinctKey key = keyOf(cell);
        auto found = seen.constFind(key);
        if (found == seen.cend()) {
            found = seen.insert(key, quint16(column.distinct.size()));
            column.distinct.append(cellOf(cell));
        }
        return *found;
    };
    bool repeats = true;
    bool integers = true;
    bool fitIn32Bits = true;
    bool reals = true;
    bool texts = true;
    column.indexes.reserve(size_t(rowCount));
    for (qsizetype row = 0; row < rowCount; ++row) {
        const CellView cell = cellAt(row);
        integers = integers && cell.kind == Kind::Integer;
        fitIn32Bits = fitIn32Bits && (cell.kind != Kind::Integer || fitsIn32Bits(cell.integer));
        reals = reals && cell.kind == Kind::Real;
        texts = texts && cell.kind == Kind::Text;
        if (!repeats)
            continue;
        // With 1,000 rows, the 126th new value ends the search. Later rows only update the kind
        // flags, and the indexes gathered so far are cleared below.
        if (seen.size() == mostRepeated && !seen.contains(keyOf(cell))) {
            repeats = false;
            continue;
        }
        column.indexes.push_back(distinctIndex(cell));
    }
    if (repeats)
        return column;

    column.distinct.clear();
    column.indexes.clear();
    // A single null or a value of another kind clears all three kind flags, so such a column falls
    // to the mixed-kind branch.
    if (integers && fitIn32Bits) {
        column.encoding = Encoding::Integers32;
        column.integers32.reserve(size_t(rowCount));
        for (qsizetype row = 0; row < rowCount; ++row)
            column.integers32.push_back(qint32(cellAt(row).integer));
    } else if (integers) {
        column.encoding = Encoding::Integers64;
        column.integers64.reserve(size_t(rowCount));
        for (qsizetype row = 0; row < rowCount; ++row)
            column.integers64.push_back(cellAt(row).integer);
    } else if (reals) {
        column.encoding = Encoding::Reals;
        column.reals.reserve(size_t(rowCount));
        for (qsizetype row = 0; row < rowCount; ++row)
            column.reals.push_back(cellAt(row).real);
    } else if (texts) {
        column.encoding = Encoding::Texts;
        column.ends.reserve(size_t(rowCount));
        for (qsizetype row = 0; row < rowCount; ++row) {
            column.bytes.append(cellAt(row).bytes);
            // Texts "ab", "" and "c" give bytes "abc" and ends 2, 2, 3.
            column.ends.push_back(quint32(column.bytes.size()));
        }
        column.bytes.squeeze();
    } else {
        // Varied values of mixed kinds: each is kept, however rarely it repeats.
        seen.clear();
        // With seen and distinct both emptied, indexes count from 0 again over every row.
        for (qsizetype row = 0; row < rowCount; ++row)
            column.indexes.push_back(distinctIndex(cellAt(row)));
    }
    return column;
}

SqlValue ColumnarRows::value(qsizetype row, qsizetype column) const
{
    const Column& data = m_data[size_t(column)];
    const auto at = size_t(row);
    switch (data.encoding) {
        case Column::Encoding::Distinct:
            return data.distinct.at(data.indexes[at]).value();
        case Column::Encoding::Integers32:
            return qint64(data.integers32[at]);
        case Column::Encoding::Integers64:
            return data.integers64[at];
        case Column::Encoding::Reals:
            return data.reals[at];
        case Column::Encoding::Texts: {
            // For those texts, row 1 starts at ends[0] = 2 with length 0 and reads as an empty
            // string.
            const quint32 start = row == 0 ? 0 : data.ends[at - 1];
            return textOf(QByteArrayView(data.bytes).sliced(start, data.ends[at] - start));
        }
    }
    return nullptr;
}

bool ColumnarRows::isNull(qsizetype row, qsizetype column) const
{
    const Column& data = m_data[size_t(column)];
    // Only a Distinct column can hold a null: the other encodings are chosen only when every cell
    // is an integer, a real or a text.
    return data.encoding == Column::Encoding::Distinct && data.distinct.at(data.indexes[size_t(row)]).isNull();
}

}  // namespace tessaly
