/*
 * Shows a parsed ISO time as local "date hour:minute"; unparsable text comes back unchanged.
 */
#include "core/local_minute_text.h"

#include "core/timestamp.h"

namespace tessaly {

QString localMinuteText(const QString& isoText)
{
    const std::optional<Timestamp> instant = tryParseIso(isoText);
    return instant ? toIsoLocal(*instant).left(16).replace(QLatin1Char('T'), QLatin1Char(' ')) : isoText;
}

}  // namespace tessaly
