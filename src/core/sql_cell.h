#pragma once

#include <QByteArray>
#include <QString>

#include <variant>

namespace tessaly {

// A value as SQLite stores it: the storage class decides the type, never the declared column type.
using SqlValue = std::variant<std::nullptr_t, qint64, double, QString, QByteArray>;

// One value as a row holds it, in 16 bytes where a SqlValue takes 32: a loaded window holds millions of them.
// Numbers are held in place; a text or blob holds a reference to the string's own shared data (or points at the
// same static characters a literal does), so making the value again gives back an equal string, null or empty
// alike, without copying its characters.
class SqlCell {
public:
    SqlCell() noexcept = default;
    SqlCell(std::nullptr_t) noexcept {}
    SqlCell(qint64 integer) noexcept : m_payload{.integer = integer}, m_kind(Kind::Integer) {}
    SqlCell(double real) noexcept : m_payload{.real = real}, m_kind(Kind::Real) {}
    SqlCell(QString text);
    SqlCell(QByteArray blob);
    SqlCell(SqlValue value);

    SqlCell(const SqlCell& other) noexcept;
    SqlCell(SqlCell&& other) noexcept;
    SqlCell& operator=(SqlCell other) noexcept;
    ~SqlCell();

    SqlValue value() const;
    bool isNull() const { return m_kind == Kind::Null; }

    // As SqlValue's own ==: the same storage class and an equal value (a NaN equals nothing).
    friend bool operator==(const SqlCell& a, const SqlCell& b) noexcept;

private:
    enum class Kind : quint8 { Null, Integer, Real, Text, Blob };

    union Payload {
        qint64 integer;
        double real;
        // A text's or blob's QArrayData header when m_owned, else its characters (nullptr for a null one).
        void* data;
    };

    template <typename T>
    void take(QArrayDataPointer<T>& data, Kind kind) noexcept;
    template <typename T>
    const T* characters() const noexcept;
    template <typename T>
    QArrayDataPointer<T> adopted() const noexcept;
    template <typename T>
    void release() noexcept;
    void swap(SqlCell& other) noexcept;

    Payload m_payload{.integer = 0};
    quint32 m_size = 0;
    Kind m_kind = Kind::Null;
    bool m_owned = false;
};

static_assert(sizeof(SqlCell) == 16);

}  // namespace tessaly
