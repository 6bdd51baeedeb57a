#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QString>

namespace tessaly {

// How the financial page writes days, amounts and labels, the same way on every tab.

// The calendar day of a local date-time, "2024-03-05".
QString financeDay(const QDateTime& dateTime);

// A figure as the server may send it, a number or numeric text, as a whole number: numbers are rounded half away
// from zero; a text is read up to its first "." as a decimal integer with an optional sign ("-7.9" → -7,
// "1.250.000" → 1). Anything else, and anything beyond what a 64-bit integer holds (1e300, a 25-digit text), is 0.
qint64 numValue(const Json& value);

// The rupiah text of numValue(value): "Rp1.250.000", "-Rp1.500".
QString money(const Json& value);

// The page's English label of an Indonesian text when the language code is exactly "en" and the label map knows
// the text; the text itself otherwise.
QString financeLabel(const QString& text, const QString& languageCode);

// The number of pairs in the label map.
qsizetype financeLabelCount();

}  // namespace tessaly
