/*
 * QTest finds toString overloads through lookup in the type's namespace. These tessaly overloads
 * make failed comparisons print a value as "text (storage class)" and a row as "column=value"
 * pairs joined by commas.
 */
#pragma once

#include "core/row.h"

#include <QMetaType>
#include <QStringList>

#include <cstring>

// SqlValue columns in _data() tables, and readable QCOMPARE failures for rows and values.
Q_DECLARE_METATYPE(tessaly::SqlValue)

namespace tessaly {

static inline QString shownValue(const SqlValue& value)
{
    QString shown;
    if (const auto* number = std::get_if<qint64>(&value))
        shown = QString::number(*number);
    else if (const auto* real = std::get_if<double>(&value))
        shown = QString::number(*real, 'g', 17);
    else if (const auto* text = std::get_if<QString>(&value))
        shown = *text;
    // Any alternative other than qint64, double and QString leaves the text empty, so only the
    // storage class name shows.
    return QStringLiteral("%1 (%2)").arg(shown, storageClassName(value));
}

static inline char* toString(const SqlValue& value)
{
    // The buffer comes from qstrdup, and QTest frees it after printing.
    return qstrdup(shownValue(value).toUtf8().constData());
}

static inline char* toString(const Row& row)
{
    QStringList parts;
    for (qsizetype i = 0; i < row.size(); ++i)
        parts << row.columns().at(i) + QLatin1Char('=') + shownValue(row.valueAt(i));
    return qstrdup(parts.join(QStringLiteral(", ")).toUtf8().constData());
}

}  // namespace tessaly
