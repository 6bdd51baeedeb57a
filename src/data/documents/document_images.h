#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace tessaly {

// The picture at the path, or a null image when the path is empty or names no file. Fails when the file cannot be
// read or is no image.
QImage optionalImageFile(const QString& path);

// The picture in the bytes; fails with the name of what it is (a signature, a stamp) when they are no image.
QImage decodedImage(const QByteArray& bytes, const QString& what);

}  // namespace tessaly
