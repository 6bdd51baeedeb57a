#pragma once

#include <QHash>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QString>

namespace tessaly {

// Product pictures as 44-pixel thumbnails, cover-fitted with corners rounded at 8. Each file is read and decoded
// once, on the thread pool; until it is ready, and when it is missing or cannot be decoded, the thumbnail is null
// (the caller shows its fallback icon). ready() tells the caller to draw again.
class FinanceProductPhotos final : public QObject {
    Q_OBJECT

public:
    static constexpr int kSize = 44;

    using QObject::QObject;

    // The thumbnail of the file, or null; the first asking starts its decoding.
    QImage thumbnail(const QString& path);
    // How many files were decoded so far.
    int decodedCount() const { return m_decoded; }

    // The thumbnail of the file, made on the calling thread; null when it is missing or no image.
    static QImage decode(const QString& path);

Q_SIGNALS:
    void ready();

private:
    QHash<QString, QImage> m_done;
    QSet<QString> m_pending;
    int m_decoded = 0;
};

}  // namespace tessaly
