#pragma once

#include "core/row.h"

#include <QString>

namespace tessaly {

// Reads of the optional columns of a record's row: a missing or null value gives the fallback, a value of another
// kind is a TypeError (Row's strict reads).

inline QString textOr(const Row& row, const QString& column, const QString& fallback = {})
{
    return row.optionalText(column).value_or(fallback);
}

inline qint64 integerOr(const Row& row, const QString& column, qint64 fallback)
{
    return row.optionalInteger(column).value_or(fallback);
}

inline double realOr(const Row& row, const QString& column, double fallback)
{
    return row.optionalReal(column).value_or(fallback);
}

// Flags are stored as whole numbers; only 1 means set, and a missing flag counts as set.
inline bool flagOr1(const Row& row, const QString& column)
{
    return integerOr(row, column, 1) == 1;
}

inline qint64 flagValue(bool set)
{
    return set ? 1 : 0;
}

}  // namespace tessaly
