/*
 * Answers questions about picture references and builds local cache names and download addresses
 * for the image sync. Each function takes strings and returns a value, with no shared state. Ids
 * are reduced to a small character set. Server path segments are checked against file name rules.
 * Download addresses must match the server's origin and stay under a path prefix.
 */
#include "data/sync/sync_image_names.h"

#include <QRegularExpression>

namespace tessaly {

namespace {

bool isSafeIdCharacter(QChar c)
{
    const char16_t u = c.unicode();
    // Only ASCII letters, digits, "_" and "-" pass; every other UTF-16 unit fails, so safeRecordId
    // turns "a/b 1" into "a_b_1".
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-';
}

// Characters that no file name may hold on the platforms the program runs on.
bool isForbiddenInFileName(QChar c)
{
    static const QString forbidden = QStringLiteral("/\\:*?\"<>|");
    // Control characters below 0x20 and DEL are refused along with the listed separators,
    // wildcards and quotes.
    return c.unicode() < 0x20 || c.unicode() == 0x7f || forbidden.contains(c);
}

int defaultPort(const QUrl& url)
{
    if (url.scheme() == QLatin1String("https"))
        return url.port(443);
    if (url.scheme() == QLatin1String("http"))
        return url.port(80);
    return url.port();
}

}  // namespace

QString safeRecordId(const QString& id)
{
    QString safe = id;
    for (QChar& c : safe) {
        if (!isSafeIdCharacter(c))
            c = QLatin1Char('_');
    }
    return safe;
}

QString pictureFileName(const QString& path)
{
    // lastIndexOf gives -1 when neither separator occurs, so mid(0) keeps the whole text;
    // "C:\a/b.jpg" takes max(4, 2) = 4 and yields "b.jpg".
    const qsizetype separator = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(separator + 1);
}

bool isServerPictureReference(const QString& reference)
{
    // Any text beginning with "http" counts, which covers both http and https addresses.
    return reference.startsWith(QLatin1String("/api/")) || reference.startsWith(QLatin1String("http"));
}

bool isCachedProductPictureName(const QString& fileName)
{
    // The static pattern is compiled once; its 16 lowercase hex digits match what toHex writes in
    // productImageCacheFileName.
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]+-[a-f0-9]{16}-cloud\\.jpg$"));
    return pattern.match(fileName).hasMatch();
}

std::optional<QString> serverPathFileSegment(const QString& serverPath)
{
    // With no "/", lastIndexOf is -1 and the whole text is the segment; a path ending in "/" gives
    // an empty segment and so nothing.
    const QString segment = serverPath.mid(serverPath.lastIndexOf(QLatin1Char('/')) + 1);
    // "." and ".." are refused so that the segment, joined to a folder, cannot name that folder or
    // its parent.
    if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
        return std::nullopt;
    for (const QChar c : segment) {
        if (isForbiddenInFileName(c))
            return std::nullopt;
    }
    return segment;
}

std::optional<QUrl> sameOriginPictureUrl(const QString& serverUrl, const QString& imageUrl, const QString& pathPrefix)
{
    const QUrl server(serverUrl, QUrl::TolerantMode);
    const QUrl image(imageUrl, QUrl::TolerantMode);
    // A server address without scheme or host cannot anchor a relative image address, so every
    // image is refused.
    if (!server.isValid() || !image.isValid() || server.scheme().isEmpty() || server.host().isEmpty())
        return std::nullopt;
    // A relative address such as "/api/v1/x.jpg" takes the server's scheme, host and port, and
    // resolved() also removes dot segments.
    const QUrl resolved = image.isRelative() ? server.resolved(image) : image;
    if (resolved.scheme() != server.scheme() || resolved.host() != server.host() ||
        defaultPort(resolved) != defaultPort(server))
        return std::nullopt;
    // Judged on the decoded path: an encoded "/" or "." must not lead the download out of the prefix.
    const QString path = resolved.path(QUrl::FullyDecoded);
    // The encoded and decoded paths must both start with the prefix and hold no dot segment, so
    // "images/%2E%2E/x" decodes to "images/../x" and is refused.
    if (!resolved.path(QUrl::FullyEncoded).startsWith(pathPrefix) || !path.startsWith(pathPrefix) ||
        path.contains(QLatin1String("/../")) || path.contains(QLatin1String("/./")) ||
        path.endsWith(QLatin1String("/..")))
        return std::nullopt;
    return resolved;
}

}  // namespace tessaly
