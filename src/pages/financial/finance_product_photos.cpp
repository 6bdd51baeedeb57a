/*
 * Caches rounded square thumbnails of product pictures keyed by file path. thumbnail() returns a
 * cached image at once. On a first request for a path, it marks the path pending, decodes it off
 * the GUI thread and returns null. When decoding finishes, the result is stored, the counter rises
 * and ready() asks the caller to draw again.
 */
#include "pages/financial/finance_product_photos.h"

#include "core/async.h"

#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <functional>

namespace tessaly {

namespace {

QCoro::Task<> decodeProductPhoto(QPointer<FinanceProductPhotos> photos, QString path, std::function<void(QImage)> store)
{
    // The path is captured by value because the decode runs on another thread.
    auto decoding = runOffThread([path] { return FinanceProductPhotos::decode(path); });
    QImage thumbnail = co_await std::move(decoding);
    // The store callback runs only while the cache object still exists.
    if (photos)
        store(std::move(thumbnail));
}

}  // namespace

QImage FinanceProductPhotos::decode(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull())
        return {};
    // Cover-fitting scales until both sides reach 44; a 200×100 picture becomes 88×44 and is drawn
    // at x = (44 − 88) / 2 = −22, cropping both sides.
    const QImage cover = picture.scaled(kSize, kSize, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QImage square(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, kSize, kSize), 8, 8);
    painter.setClipPath(rounded);
    painter.drawImage((kSize - cover.width()) / 2, (kSize - cover.height()) / 2, cover);
    painter.end();
    return square;
}

QImage FinanceProductPhotos::thumbnail(const QString& path)
{
    if (path.isEmpty())
        return {};
    // Null results are cached too, so a missing or undecodable file is never tried again.
    if (const auto done = m_done.constFind(path); done != m_done.constEnd())
        return *done;
    // A path already being decoded starts no second job.
    if (m_pending.contains(path))
        return {};
    m_pending.insert(path);
    const QPointer<FinanceProductPhotos> self(this);
    runAction(QStringLiteral("decode a product picture"),
              decodeProductPhoto(self, path, [self, path](QImage thumbnail) {
                  self->m_pending.remove(path);
                  self->m_done.insert(path, std::move(thumbnail));
                  ++self->m_decoded;
                  Q_EMIT self->ready();
              }));
    return {};
}

}  // namespace tessaly

#include "moc_finance_product_photos.cpp"
