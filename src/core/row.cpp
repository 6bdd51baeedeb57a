/*
 * Provides SQLite-style ordering and the Row type that reads and edits named values.
 * compareSqlValues ranks values by storage class first and only then compares within the class:
 * numbers numerically, texts in code-point order, blobs bytewise. A Row holds its values either as
 * its own SqlCells or as an index into shared ColumnarRows, and reads go to whichever is present.
 * Every change first calls takeCells, so the row copies out its values and stops touching the
 * shared columns. The typed getters all start from value(), so a missing column and a NULL read
 * the same way.
 */
#include "core/row.h"

#include "core/app_error.h"

#include <QStringView>

#include <algorithm>
#include <cstring>

namespace tessaly {

namespace {

[[noreturn]] void wrongKind(const QString& column, const QString& expected, const SqlValue& actual)
{
    throw TypeError(QStringLiteral("Kolom %1 harus %2, bukan %3").arg(column, expected, storageClassName(actual)));
}

// The order of SQLite's storage classes in ORDER BY; integers and reals are compared as numbers.
int storageRank(const SqlValue& value)
{
    // The table is indexed by SqlValue's alternatives in order: null 0, integer and real both 1 so
    // they compare with each other, text 2, blob 3.
    static constexpr int ranks[] = {0, 1, 1, 2, 3};
    return ranks[value.index()];
}

template <typename T>
int threeWay(const T& a, const T& b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compareNumbers(const SqlValue& a, const SqlValue& b)
{
    const auto* integerA = std::get_if<qint64>(&a);
    const auto* integerB = std::get_if<qint64>(&b);
    // Two integers compare directly; otherwise both become long double, so an integer can be
    // ordered against a real.
    if (integerA && integerB)
        return threeWay(*integerA, *integerB);
    const auto asLongDouble = [](const SqlValue& value) {
        if (const auto* integer = std::get_if<qint64>(&value))
            return static_cast<long double>(*integer);
        return static_cast<long double>(std::get<double>(value));
    };
    return threeWay(asLongDouble(a), asLongDouble(b));
}

}  // namespace

// UTF-16 code units compared so that the result is the order of the code points, which is the order of their
// UTF-8 bytes: surrogates (U+D800..U+DFFF, the halves of code points above U+FFFF) move above U+E000..U+FFFF.
int compareInCodePointOrder(QStringView a, QStringView b)
{
    const auto codePointRank = [](char16_t unit) -> int {
        if (unit < 0xD800)
            return unit;
        // Surrogates D800..DFFF move up to F800..FFFF, and E000..FFFF move down to D800..F7FF. So
        // U+FFFF ranks F7FF, below a high surrogate D83D at F83D, just as in UTF-8.
        return unit < 0xE000 ? unit + 0x2000 : unit - 0x800;
    };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return threeWay(codePointRank(a[i].unicode()), codePointRank(b[i].unicode()));
    }
    // When all common units are equal, the shorter text comes first: "ab" before "abc".
    return threeWay(a.size(), b.size());
}

int compareSqlValues(const SqlValue& a, const SqlValue& b)
{
    // A different class decides alone, so 5 sorts before "1", and any text sorts before any blob.
    if (const int byClass = threeWay(storageRank(a), storageRank(b)); byClass != 0)
        return byClass;
    switch (storageRank(a)) {
        case 1:
            return compareNumbers(a, b);
        case 2:
            return compareInCodePointOrder(std::get<QString>(a), std::get<QString>(b));
        case 3: {
            const QByteArray& bytesA = std::get<QByteArray>(a);
            const QByteArray& bytesB = std::get<QByteArray>(b);
            const int common = std::memcmp(bytesA.constData(), bytesB.constData(),
                                           static_cast<size_t>(std::min(bytesA.size(), bytesB.size())));
            // When the bytes are equal over the shorter length, the shorter blob sorts first.
            return common != 0 ? threeWay(common, 0) : threeWay(bytesA.size(), bytesB.size());
        }
        default:
            // Only reachable with both values null, which are equal.
            return 0;
    }
}

QString storageClassName(const SqlValue& value)
{
    static const char* const names[] = {"null", "integer", "real", "text", "blob"};
    return QString::fromLatin1(names[value.index()]);
}

Row::Row(std::initializer_list<std::pair<QString, SqlValue>> entries)
{
    // A repeated column replaces the earlier value and keeps its first place.
    for (const auto& [column, value] : entries)
        set(column, value);
}

Row::Row(QStringList columns, const QList<SqlValue>& values)
    : m_columns(std::move(columns)), m_cells(values.cbegin(), values.cend())
{
    Q_ASSERT(m_columns.size() == m_cells.size());
}

Row Row::ofCells(QStringList columns, QList<SqlCell> cells)
{
    Q_ASSERT(columns.size() == cells.size());
    Row row;
    row.m_columns = std::move(columns);
    row.m_cells = std::move(cells);
    return row;
}

Row Row::inColumns(QExplicitlySharedDataPointer<const ColumnarRows> rows, qsizetype index)
{
    Row row;
    // The row takes the result's shared column list and leaves m_cells empty; values are read
    // through m_index until takeCells runs.
    row.m_columns = rows->columns();
    row.m_columnar = std::move(rows);
    row.m_index = index;
    return row;
}

void Row::takeCells()
{
    if (!m_columnar)
        return;
    QList<SqlCell> cells;
    cells.reserve(m_columns.size());
    // One cell is made per column from the shared storage, after which the row drops its columnar
    // reference.
    for (qsizetype place = 0; place < m_columns.size(); ++place)
        cells.append(SqlCell(m_columnar->value(m_index, place)));
    m_cells = std::move(cells);
    m_columnar.reset();
    m_index = 0;
}

bool operator==(const Row& a, const Row& b)
{
    if (a.m_columns != b.m_columns)
        return false;
    // Two rows with their own cells compare cell by cell. Once either row reads from columns,
    // values are made and compared one place at a time.
    if (!a.m_columnar && !b.m_columnar)
        return a.m_cells == b.m_cells;
    for (qsizetype place = 0; place < a.size(); ++place) {
        if (a.valueAt(place) != b.valueAt(place))
            return false;
    }
    return true;
}

qsizetype Row::placeOf(const QString& column) const
{
    // QStringList::indexOf orders every name against the column; equality first compares lengths, which tells
    // most names apart at once. Rows are read by name millions of times in a long history.
    for (qsizetype place = 0; place < m_columns.size(); ++place) {
        if (m_columns.at(place) == column)
            return place;
    }
    return -1;
}

SqlValue Row::value(const QString& column) const
{
    const qsizetype index = placeOf(column);
    // An absent column gives null, so a caller cannot tell it from a stored NULL here; contains()
    // tells them apart.
    return index < 0 ? SqlValue(nullptr) : valueAt(index);
}

QList<SqlValue> Row::values() const
{
    QList<SqlValue> values;
    values.reserve(size());
    for (qsizetype place = 0; place < size(); ++place)
        values.append(valueAt(place));
    return values;
}

bool Row::isNull(const QString& column) const
{
    const qsizetype index = placeOf(column);
    if (index < 0)
        return true;
    // Asks the storage directly, without making the value.
    return m_columnar ? m_columnar->isNull(m_index, index) : m_cells.at(index).isNull();
}

void Row::set(const QString& column, SqlValue value)
{
    // takeCells runs before the place is looked up, so the write always lands in the row's own
    // cells, even when the column already exists.
    takeCells();
    const qsizetype index = placeOf(column);
    if (index >= 0) {
        m_cells[index] = SqlCell(std::move(value));
        return;
    }
    m_columns.append(column);
    m_cells.append(SqlCell(std::move(value)));
}

void Row::remove(const QString& column)
{
    const qsizetype index = placeOf(column);
    if (index >= 0) {
        // This only happens when the column exists, so removing a missing column leaves a columnar
        // row shared.
        takeCells();
        m_columns.removeAt(index);
        m_cells.removeAt(index);
    }
}

std::optional<qint64> Row::optionalInteger(const QString& column) const
{
    SqlValue found = value(column);
    if (std::holds_alternative<std::nullptr_t>(found))
        return std::nullopt;
    if (const auto* number = std::get_if<qint64>(&found))
        return *number;
    wrongKind(column, QStringLiteral("integer"), found);
}

std::optional<double> Row::optionalReal(const QString& column) const
{
    SqlValue found = value(column);
    if (std::holds_alternative<std::nullptr_t>(found))
        return std::nullopt;
    if (const auto* number = std::get_if<double>(&found))
        return *number;
    if (const auto* number = std::get_if<qint64>(&found))
        return double(*number);
    wrongKind(column, QStringLiteral("real"), found);
}

std::optional<QString> Row::optionalText(const QString& column) const
{
    SqlValue found = value(column);
    if (std::holds_alternative<std::nullptr_t>(found))
        return std::nullopt;
    // found is a local copy, so its string can be moved out.
    if (auto* text = std::get_if<QString>(&found))
        return std::move(*text);
    wrongKind(column, QStringLiteral("text"), found);
}

qint64 Row::integer(const QString& column) const
{
    if (const auto number = optionalInteger(column))
        return *number;
    // Reached only for a missing or NULL column, because any other class already threw in
    // optionalInteger; the message then names null.
    wrongKind(column, QStringLiteral("integer"), value(column));
}

double Row::real(const QString& column) const
{
    if (const auto number = optionalReal(column))
        return *number;
    wrongKind(column, QStringLiteral("real"), value(column));
}

QString Row::text(const QString& column) const
{
    if (const auto text = optionalText(column))
        return *text;
    wrongKind(column, QStringLiteral("text"), value(column));
}

}  // namespace tessaly
