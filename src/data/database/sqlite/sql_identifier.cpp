/*
 * Quotes an identifier for SQL, doubling inner quotes: a"b becomes "a""b".
 */
#include "data/database/sqlite/sql_identifier.h"

namespace tessaly {

QString quoteIdentifier(const QString& identifier)
{
    QString quoted = identifier;
    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace tessaly
