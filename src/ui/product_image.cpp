/*
 * Draws product thumbnails as rounded squares and wraps them in a label that opens the photo
 * preview when clicked. hasProductPicture decides whether productThumbnail draws the picture or
 * the placeholder icon. ProductImage records that answer once when it is built, and it sets the
 * cursor and handles clicks from it.
 */
#include "ui/product_image.h"

#include "ui/icons/icon.h"
#include "ui/photo_preview.h"
#include "ui/theme/theme.h"

#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace tessaly {

namespace {

const QColor kHighestSurface{0xE2, 0xE6, 0xEE};
const double kCornerRadius = 8;

}  // namespace

bool hasProductPicture(const Product& product)
{
    return !product.imagePath.isEmpty() && QFileInfo(product.imagePath).isFile();
}

QPixmap productThumbnail(const Product& product, int size)
{
    // The square starts transparent, so the corners outside the rounded path stay clear.
    QPixmap square(size, size);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, size, size), kCornerRadius, kCornerRadius);
    // An existing file that cannot be read as an image gives a null pixmap and so the placeholder.
    const QPixmap picture = hasProductPicture(product) ? QPixmap(product.imagePath) : QPixmap();
    if (!picture.isNull()) {
        // The picture covers the square and is centred; a 200 × 100 picture at size 64 becomes 128
        // × 64, drawn at x −32, and the clip trims the overflow.
        const QPixmap cover = picture.scaled(size, size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        painter.setClipPath(rounded);
        painter.drawPixmap((size - cover.width()) / 2, (size - cover.height()) / 2, cover);
        return square;
    }
    painter.fillPath(rounded, kHighestSurface);
    // The icon is half the square and centred: at size 64 it is 32 pixels, drawn at 16, 16.
    const int iconSize = size / 2;
    painter.drawPixmap((size - iconSize) / 2, (size - iconSize) / 2,
                       iconNamed(QStringLiteral("inventory_2"), theme::kMutedText).pixmap(iconSize, iconSize));
    return square;
}

ProductImage::ProductImage(const Product& product, int size, QWidget* parent)
    : QLabel(parent), m_product(product), m_hasPicture(hasProductPicture(product))
{
    setObjectName(QStringLiteral("productImage"));
    setFixedSize(size, size);
    setPixmap(productThumbnail(product, size));
    if (m_hasPicture)
        setCursor(Qt::PointingHandCursor);
}

void ProductImage::mouseReleaseEvent(QMouseEvent* event)
{
    // Only a left-button release inside the widget opens the preview, so dragging out before
    // releasing cancels it.
    if (m_hasPicture && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        showPhotoPreview(this, m_product.imagePath, QStringLiteral("Foto ") + m_product.name);
        return;
    }
    // Every other release goes to QLabel as usual.
    QLabel::mouseReleaseEvent(event);
}

}  // namespace tessaly

#include "moc_product_image.cpp"
