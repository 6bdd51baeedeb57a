#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace tessaly {

// How the image sync reads picture references and names its cached files.

// The record's id with every character other than A-Z, a-z, 0-9, "_" and "-" replaced by "_".
QString safeRecordId(const QString& id);

// The file name of a stored path: the text after its last "/" or "\". Paths are split at both, so a path written
// on one platform reads the same on another.
QString pictureFileName(const QString& path);

// A reference to a picture on the server that is not cached yet ("/api/..." or an address).
bool isServerPictureReference(const QString& reference);

// A file name of a cached product picture: safe id, "-", 16 hex digits, "-cloud.jpg".
bool isCachedProductPictureName(const QString& fileName);

// The last segment of a server path, when it can be part of a local file name: nothing when it is empty or holds a
// path separator or a character that file names cannot hold.
std::optional<QString> serverPathFileSegment(const QString& serverPath);

// The image address resolved against the server address when it has the server's scheme, host and port and its
// path (dot segments removed) begins with the prefix; nothing otherwise, and for an address that does not parse.
std::optional<QUrl> sameOriginPictureUrl(const QString& serverUrl, const QString& imageUrl, const QString& pathPrefix);

}  // namespace tessaly
