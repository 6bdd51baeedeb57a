/*
 * Implements SqlCell's packed storage of one SQLite value. Numbers sit in the union. A text or
 * blob keeps either the string's shared header, holding one reference of its own, or, for static
 * or null strings, a plain character pointer; m_owned tells which. take steals the reference from
 * a Qt string, and adopted turns it back into a Qt data pointer. value() and release() both go
 * through adopted: value() first adds a reference for the new string, while release() does not, so
 * the pointer's destructor drops the cell's own reference.
 */
#include "core/sql_cell.h"

#include <cstring>
#include <limits>
#include <utility>

namespace tessaly {

template <typename T>
void SqlCell::take(QArrayDataPointer<T>& data, Kind kind) noexcept
{
    // Free space before the characters is ruled out because characters() finds them again from the
    // header alone. The size must also fit the 32-bit m_size.
    Q_ASSERT(data.freeSpaceAtBegin() == 0 && quint64(data.size) <= std::numeric_limits<quint32>::max());
    m_kind = kind;
    m_size = quint32(data.size);
    // A null d means static or null characters, which are kept only as the pointer, with no
    // reference to hold.
    m_owned = data.d != nullptr;
    m_payload.data = m_owned ? static_cast<void*>(data.d) : static_cast<void*>(data.ptr);
    // The reference is the cell's now.
    data.d = nullptr;
    data.ptr = nullptr;
    data.size = 0;
}

template <typename T>
const T* SqlCell::characters() const noexcept
{
    if (!m_owned)
        return static_cast<const T*>(m_payload.data);
    using Header = QTypedArrayData<T>;
    return Header::dataStart(static_cast<QArrayData*>(m_payload.data), alignof(typename Header::AlignmentDummy));
}

// The string data as a pointer owning one of its references, which the caller must have added.
template <typename T>
QArrayDataPointer<T> SqlCell::adopted() const noexcept
{
    auto* header = m_owned ? static_cast<QTypedArrayData<T>*>(static_cast<QArrayData*>(m_payload.data)) : nullptr;
    return {header, const_cast<T*>(characters<T>()), qsizetype(m_size)};
}

template <typename T>
void SqlCell::release() noexcept
{
    // The pointer is built without adding a reference, so destroying it at the end of this scope
    // drops the cell's own reference.
    const QArrayDataPointer<T> last = adopted<T>();
}

// Characters kept in front of a string (after a prepend, say) cannot be found again from its header alone, so such
// a string is held as a copy of just its characters.
SqlCell::SqlCell(QString text)
{
    if (text.data_ptr().freeSpaceAtBegin() != 0)
        text = QString(text.constData(), text.size());
    // take empties the by-value string, so its destructor frees nothing the cell now holds.
    take(text.data_ptr(), Kind::Text);
}

SqlCell::SqlCell(QByteArray blob)
{
    if (blob.data_ptr().freeSpaceAtBegin() != 0)
        blob = QByteArray(blob.constData(), blob.size());
    take(blob.data_ptr(), Kind::Blob);
}

SqlCell::SqlCell(SqlValue value)
{
    // Each alternative goes to its own constructor, and the made cell is swapped into this
    // still-null one.
    SqlCell made = std::visit([](auto&& held) { return SqlCell(std::move(held)); }, std::move(value));
    swap(made);
}

SqlCell::SqlCell(const SqlCell& other) noexcept
    : m_payload(other.m_payload), m_size(other.m_size), m_kind(other.m_kind), m_owned(other.m_owned)
{
    // The copy shares the header, so it needs one more reference of its own.
    if (m_owned)
        static_cast<QArrayData*>(m_payload.data)->ref();
}

SqlCell::SqlCell(SqlCell&& other) noexcept
{
    // The moved-from cell receives this default null state, so its destructor releases nothing.
    swap(other);
}

SqlCell& SqlCell::operator=(SqlCell other) noexcept
{
    swap(other);
    return *this;
}

SqlCell::~SqlCell()
{
    if (!m_owned)
        return;
    if (m_kind == Kind::Text)
        release<char16_t>();
    else
        release<char>();
}

void SqlCell::swap(SqlCell& other) noexcept
{
    std::swap(m_payload, other.m_payload);
    std::swap(m_size, other.m_size);
    std::swap(m_kind, other.m_kind);
    std::swap(m_owned, other.m_owned);
}

SqlValue SqlCell::value() const
{
    if (m_owned)
        static_cast<QArrayData*>(m_payload.data)->ref();
    switch (m_kind) {
        case Kind::Integer:
            return m_payload.integer;
        case Kind::Real:
            return m_payload.real;
        case Kind::Text:
            return QString(adopted<char16_t>());
        case Kind::Blob:
            return QByteArray(adopted<char>());
        case Kind::Null:
            break;
    }
    return nullptr;
}

bool operator==(const SqlCell& a, const SqlCell& b) noexcept
{
    if (a.m_kind != b.m_kind)
        return false;
    switch (a.m_kind) {
        case SqlCell::Kind::Integer:
            return a.m_payload.integer == b.m_payload.integer;
        case SqlCell::Kind::Real:
            // Plain double comparison: a NaN is unequal even to itself.
            return a.m_payload.real == b.m_payload.real;
        case SqlCell::Kind::Text:
            return QStringView(a.characters<char16_t>(), a.m_size) == QStringView(b.characters<char16_t>(), b.m_size);
        case SqlCell::Kind::Blob:
            return a.m_size == b.m_size &&
                   (a.m_size == 0 || std::memcmp(a.characters<char>(), b.characters<char>(), a.m_size) == 0);
        case SqlCell::Kind::Null:
            break;
    }
    return true;
}

}  // namespace tessaly
