/*
 * Throws a StateError for any address whose URL scheme is not https; an address without a scheme
 * also fails.
 */
#include "startup/api_base_url.h"

#include "core/app_error.h"

#include <QUrl>

namespace tessaly {

void requireHttpsApiBaseUrl(const QString& apiBaseUrl)
{
    if (QUrl(apiBaseUrl).scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0)
        throw StateError(QStringLiteral("Production API_BASE_URL wajib menggunakan HTTPS."));
}

}  // namespace tessaly
