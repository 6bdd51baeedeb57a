#include "core/row.h"

#include "core/app_error.h"

namespace tessaly {

namespace {

const SqlValue& nullValue()
{
    static const SqlValue null = nullptr;
    return null;
}

[[noreturn]] void wrongKind(const QString& column, const QString& expected, const SqlValue& actual)
{
    throw TypeError(QStringLiteral("Kolom %1 harus %2, bukan %3").arg(column, expected, storageClassName(actual)));
}

}  // namespace

QString storageClassName(const SqlValue& value)
{
    static const char* const names[] = {"null", "integer", "real", "text", "blob"};
    return QString::fromLatin1(names[value.index()]);
}

Row::Row(std::initializer_list<Entry> entries)
{
    for (const auto& [column, value] : entries)
        set(column, value);
}

bool Row::contains(const QString& column) const
{
    for (const auto& entry : m_entries) {
        if (entry.first == column)
            return true;
    }
    return false;
}

const SqlValue& Row::value(const QString& column) const
{
    for (const auto& entry : m_entries) {
        if (entry.first == column)
            return entry.second;
    }
    return nullValue();
}

void Row::set(const QString& column, SqlValue value)
{
    for (auto& entry : m_entries) {
        if (entry.first == column) {
            entry.second = std::move(value);
            return;
        }
    }
    m_entries.append({column, std::move(value)});
}

void Row::remove(const QString& column)
{
    m_entries.removeIf([&column](const Entry& entry) { return entry.first == column; });
}

QStringList Row::columns() const
{
    QStringList names;
    names.reserve(m_entries.size());
    for (const auto& entry : m_entries)
        names << entry.first;
    return names;
}

std::optional<qint64> Row::optionalInteger(const QString& column) const
{
    const SqlValue& found = value(column);
    if (std::holds_alternative<std::nullptr_t>(found))
        return std::nullopt;
    if (const auto* number = std::get_if<qint64>(&found))
        return *number;
    wrongKind(column, QStringLiteral("integer"), found);
}

std::optional<double> Row::optionalReal(const QString& column) const
{
    const SqlValue& found = value(column);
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
    const SqlValue& found = value(column);
    if (std::holds_alternative<std::nullptr_t>(found))
        return std::nullopt;
    if (const auto* text = std::get_if<QString>(&found))
        return *text;
    wrongKind(column, QStringLiteral("text"), found);
}

qint64 Row::integer(const QString& column) const
{
    if (const auto number = optionalInteger(column))
        return *number;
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
