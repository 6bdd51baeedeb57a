/*
 * Checks and stores pictures the user picks. A company asset (logo or qris) is checked by its
 * signature bytes and a trial decode, then copied byte for byte under a fresh name in a
 * company-assets folder. A photo is decoded, scaled so its longer side fits 1024 pixels,
 * re-encoded as JPEG and written to the given path. Both entry points run the file work through
 * runOffThread and return the written path; every write goes through QSaveFile.
 */
#include "data/sync/photo_asset.h"

#include "core/app_error.h"
#include "core/async.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <optional>

namespace tessaly {

namespace {

// Both company-asset and output limits are 5 MiB; the asset limit is checked on the file size
// before reading, the output limit on the encoded JPEG.
constexpr qint64 companyAssetMaxBytes = 5 * 1024 * 1024;
constexpr qint64 photoSourceMaxBytes = 25 * 1024 * 1024;
constexpr qint64 photoOutputMaxBytes = 5 * 1024 * 1024;
constexpr int photoMaxSide = 1024;
constexpr int photoJpegQuality = 82;

// decoderFormat goes to QImage::fromData for the trial decode; extension ends the stored file
// name.
struct PictureType {
    const char* decoderFormat;
    const char* extension;
};

// The size check comes first, so a short buffer gives false instead of a partial compare: with 10
// bytes, offset 8 and length 4 need 12.
bool hasBytesAt(const QByteArray& bytes, qsizetype offset, const char* expected, qsizetype length)
{
    return bytes.size() >= offset + length && bytes.mid(offset, length) == QByteArray(expected, length);
}

// The type given by the file's first bytes, whatever its name says.
std::optional<PictureType> pictureTypeOf(const QByteArray& bytes)
{
    if (bytes.size() >= 8 && hasBytesAt(bytes, 0, "\x89PNG", 4))
        return PictureType{"png", "png"};
    if (bytes.size() >= 3 && hasBytesAt(bytes, 0, "\xFF\xD8", 2))
        return PictureType{"jpeg", "jpg"};
    // WebP needs the tag at offset 0 and another at offset 8, so at least 12 bytes.
    if (hasBytesAt(bytes, 0, "RIFF", 4) && hasBytesAt(bytes, 8, "WEBP", 4))
        return PictureType{"webp", "webp"};
    return std::nullopt;
}

// A file that cannot be opened gives an empty array, which then fails the signature check or the
// decode rather than throwing here.
QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// Replaces the file in one step, so a failed write leaves nothing half-written behind.
void writeWholeFile(const QString& path, const QByteArray& bytes)
{
    // The commit only happens after every byte was written; a short write or failed commit throws
    // with QSaveFile's error text.
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written)
        throw StateError(QStringLiteral("Gagal menyimpan file ") + path + QStringLiteral(": ") + file.errorString());
}

void makeFolder(const QString& path)
{
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(path))
        throw StateError(QStringLiteral("Gagal membuat folder ") + path);
}

QString storeCompanyAsset(const QString& pickedFile, const QString& baseFolder, const QString& kind)
{
    const QFileInfo picked(pickedFile);
    if (!picked.isFile())
        throw StateError(QStringLiteral("File gambar tidak ditemukan."));
    // The size is checked before reading, so an oversized file is never loaded into memory.
    if (picked.size() > companyAssetMaxBytes)
        throw FormatError(QStringLiteral("Gambar perusahaan maksimal 5 MB."));

    const QByteArray bytes = readWholeFile(pickedFile);
    const std::optional<PictureType> type = pictureTypeOf(bytes);
    // The decode only proves the bytes are a picture; the stored file keeps the original bytes
    // unchanged.
    if (!type || QImage::fromData(bytes, type->decoderFormat).isNull())
        throw FormatError(QStringLiteral("Pilih gambar JPEG, PNG, atau WebP yang valid."));

    // The name is built from the checked kind and a fresh UUID only, so it always stays inside the folder.
    const QString folder = QDir(baseFolder).filePath(QStringLiteral("company-assets"));
    makeFolder(folder);
    // For example "logo-local-" followed by a UUID and ".png"; kind was limited to logo or qris by
    // persistCompanyAsset.
    const QString name = kind + QStringLiteral("-local-") + QUuid::createUuid().toString(QUuid::WithoutBraces) +
                         QLatin1Char('.') + QLatin1String(type->extension);
    const QString path = QDir(folder).filePath(name);
    writeWholeFile(path, bytes);
    return path;
}

// The size that brings the longer side down to the limit; a picture within the limit keeps its size. The shorter
// side keeps at least one pixel, so a very thin picture still gives an image.
QSize reducedSize(const QSize& size)
{
    if (size.width() <= photoMaxSide && size.height() <= photoMaxSide)
        return size;
    if (size.width() >= size.height()) {
        // 4000×3000 gives height round(1024·3000/4000) = 768, so 1024×768; 5000×2 gives
        // round(0.41) = 0, raised to 1.
        const int height = qRound(double(photoMaxSide) * size.height() / size.width());
        return {photoMaxSide, std::max(1, height)};
    }
    const int width = qRound(double(photoMaxSide) * size.width() / size.height());
    return {std::max(1, width), photoMaxSide};
}

QByteArray encodeJpeg(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(photoJpegQuality);
    writer.setProgressiveScanWrite(false);
    writer.setOptimizedWrite(false);
    // A failed write returns an empty array, which writeReducedPhoto refuses like an oversized
    // result.
    if (!writer.write(image))
        return {};
    return bytes;
}

QString writeReducedPhoto(const QString& sourceFile, const QString& targetFile)
{
    // The source size is checked before reading, keeping a huge file out of memory.
    if (QFileInfo(sourceFile).size() > photoSourceMaxBytes)
        throw FormatError(QStringLiteral("Foto terlalu besar. Pilih gambar di bawah 25 MB."));

    // No format is named, so the format is detected from the data itself.
    const QImage picture = QImage::fromData(readWholeFile(sourceFile));
    if (picture.isNull())
        throw FormatError(QStringLiteral("Foto tidak dapat dibaca. Pilih JPEG, PNG, atau WebP."));

    const QSize size = reducedSize(picture.size());
    // Ignoring the aspect ratio is harmless because reducedSize already kept the proportions; an
    // unchanged size skips scaling.
    const QImage reduced =
        size == picture.size() ? picture : picture.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QByteArray jpeg = encodeJpeg(reduced);
    if (jpeg.isEmpty() || jpeg.size() > photoOutputMaxBytes)
        throw FormatError(QStringLiteral("Foto terlalu besar. Pilih gambar yang lebih kecil."));

    // The target's folder is created first, as writeWholeFile does not create it.
    makeFolder(QFileInfo(targetFile).absolutePath());
    writeWholeFile(targetFile, jpeg);
    return targetFile;
}

}  // namespace

QCoro::Task<QString> persistCompanyAsset(QString pickedFile, QString baseFolder, QString kind)
{
    // The kind is checked before any file work starts, so only logo or qris ever reach the stored
    // name.
    if (kind != QLatin1String("logo") && kind != QLatin1String("qris"))
        throw ArgumentError(QStringLiteral("Jenis gambar perusahaan tidak valid."));
    // The lambda captures the coroutine's parameters by reference; they live in the coroutine
    // frame until the awaited work ends.
    auto storing = runOffThread([&] { return storeCompanyAsset(pickedFile, baseFolder, kind); });
    co_return co_await std::move(storing);
}

QCoro::Task<QString> preparePhotoAsset(QString sourceFile, QString targetFile)
{
    auto preparing = runOffThread([&] { return writeReducedPhoto(sourceFile, targetFile); });
    co_return co_await std::move(preparing);
}

}  // namespace tessaly
