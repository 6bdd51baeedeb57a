/*
 * Loads pictures for printed documents. An absent optional file gives a null image, while a file
 * that exists but cannot be read or decoded fails with a FormatError naming it.
 */
#include "data/documents/document_images.h"

#include "core/app_error.h"

#include <QFile>

namespace tessaly {

QImage optionalImageFile(const QString& path)
{
    // A missing file is not an error here; only an existing file that cannot be read or decoded
    // throws.
    if (path.isEmpty() || !QFile::exists(path))
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FormatError(QStringLiteral("Gambar %1 tidak dapat dibaca: %2").arg(path, file.errorString()));
    QImage image;
    // The format is detected from the file's bytes, not from its extension.
    if (!image.loadFromData(file.readAll()))
        throw FormatError(QStringLiteral("Gambar %1 tidak dapat dibaca: format tidak dikenali").arg(path));
    return image;
}

QImage decodedImage(const QByteArray& bytes, const QString& what)
{
    QImage image;
    // The format is detected from the bytes alone; there is no file name to hint at it.
    if (!image.loadFromData(bytes))
        throw FormatError(QStringLiteral("Gambar %1 tidak dapat dibaca: format tidak dikenali").arg(what));
    return image;
}

}  // namespace tessaly
