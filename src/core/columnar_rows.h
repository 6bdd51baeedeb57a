#pragma once

#include "core/sql_cell.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSharedData>
#include <QStringList>

#include <functional>
#include <vector>

namespace tessaly {

// One value handed over to be held column by column. A text's bytes are its UTF-8; they, like a blob's, need to
// stay valid only while the columns are made.
struct CellView {
    enum class Kind : quint8 { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    qint64 integer = 0;
    double real = 0;
    QByteArrayView bytes;
};

// The rows of one part of a long result, held column by column: a column whose values repeat keeps each value once
// and a two-byte index per row; a column of varied numbers keeps the numbers (four bytes each where they fit); one of
// varied texts keeps their UTF-8 in one buffer. A year's sales then take a fraction of what rows of cells take. A
// value is made when it is read, a text kept as UTF-8 anew at every read. Never changed once made.
class ColumnarRows : public QSharedData {
public:
    static constexpr qsizetype kMaxRows = 65'536;

    // `columns` are distinct; cellAt(row, column) gives each value, at most kMaxRows rows.
    ColumnarRows(QStringList columns, qsizetype rowCount,
                 const std::function<CellView(qsizetype row, qsizetype column)>& cellAt);

    const QStringList& columns() const { return m_columns; }
    SqlValue value(qsizetype row, qsizetype column) const;
    bool isNull(qsizetype row, qsizetype column) const;

private:
    struct Column {
        enum class Encoding : quint8 { Distinct, Integers32, Integers64, Reals, Texts };
        Encoding encoding = Encoding::Distinct;
        // Distinct: each value once, and per row the index of its value.
        QList<SqlCell> distinct;
        std::vector<quint16> indexes;
        std::vector<qint32> integers32;
        std::vector<qint64> integers64;
        std::vector<double> reals;
        // Texts: per row where its UTF-8 ends in `bytes`; it starts where the row before ends.
        QByteArray bytes;
        std::vector<quint32> ends;
    };

    static Column makeColumn(qsizetype rowCount, const std::function<CellView(qsizetype row)>& cellAt);

    QStringList m_columns;
    std::vector<Column> m_data;
};

}  // namespace tessaly
