/*
 * Checks a server address typed by a user and turns it into one standard text, so that the same
 * address is always stored and compared the same way.
 */
#include "data/database/server_url.h"

#include "core/app_error.h"

#include <QUrl>

namespace tessaly {

namespace {

constexpr int kHttpsPort = 443;

}  // namespace

QString normalizeServerUrl(const QString& text)
{
    QUrl url(text.trimmed(), QUrl::StrictMode);
    // hasQuery/hasFragment are true for a lone "?" or "#" as well.
    const bool valid = url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() &&
                       url.userInfo().isEmpty() && !url.hasQuery() && !url.hasFragment();
    if (!valid)
        throw StateError(QStringLiteral("Alamat server harus berupa URL HTTPS yang valid"));

    const QString path = url.path(QUrl::FullyEncoded);
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        url.setPath(path.chopped(1), QUrl::TolerantMode);
    if (url.port() == kHttpsPort)
        url.setPort(-1);
    return url.toString(QUrl::FullyEncoded);
}

}  // namespace tessaly
