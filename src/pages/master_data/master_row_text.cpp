#include "pages/master_data/master_row_text.h"

namespace tessaly {

QString cellText(const QString& value)
{
    return value.isEmpty() ? QStringLiteral("—") : value;
}

QString contactLine(const QStringList& values)
{
    QStringList shown;
    for (const QString& value : values)
        if (!value.isEmpty())
            shown.append(value);
    return shown.join(QStringLiteral(" · "));
}

}  // namespace tessaly
