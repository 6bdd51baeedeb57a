#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>
#include <variant>

namespace tessaly {

// A value as SQLite stores it: the storage class decides the type, never the declared column type.
using SqlValue = std::variant<std::nullptr_t, qint64, double, QString, QByteArray>;

// Readable name of a value's storage class, for error texts: "null", "integer", "real", "text", "blob".
QString storageClassName(const SqlValue& value);

// A row of a table, or a row form of a record: named values in a fixed order. The order is part of the form
// (row forms are stored as JSON text elsewhere), so it is the order of insertion, or of the SELECT.
class Row {
public:
    using Entry = std::pair<QString, SqlValue>;

    Row() = default;
    Row(std::initializer_list<Entry> entries);

    bool contains(const QString& column) const;
    // The value of the column; null when the row has no such column.
    const SqlValue& value(const QString& column) const;
    // Replaces the value in place, or appends the column at the end.
    void set(const QString& column, SqlValue value);
    void remove(const QString& column);

    QStringList columns() const;
    const QList<Entry>& entries() const { return m_entries; }
    qsizetype size() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }

    bool isNull(const QString& column) const { return std::holds_alternative<std::nullptr_t>(value(column)); }

    // Strict reads: a present value of another storage class is a TypeError; a missing or null value is
    // nothing (the optional forms) or a TypeError (the required forms). Reals read integers as reals too.
    std::optional<qint64> optionalInteger(const QString& column) const;
    std::optional<double> optionalReal(const QString& column) const;
    std::optional<QString> optionalText(const QString& column) const;
    qint64 integer(const QString& column) const;
    double real(const QString& column) const;
    QString text(const QString& column) const;

    friend bool operator==(const Row& a, const Row& b) { return a.m_entries == b.m_entries; }

private:
    QList<Entry> m_entries;
};

}  // namespace tessaly
