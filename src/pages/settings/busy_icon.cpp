/*
 * Paints a 40-pixel ring icon: a faint full circle in the primary colour at 20% opacity, under a
 * solid round-capped arc.
 */
#include "pages/settings/busy_icon.h"

#include "ui/theme/theme.h"

#include <QPainter>
#include <QPen>
#include <QPixmap>

namespace tessaly {

QIcon busyIcon()
{
    constexpr int kSize = 40;
    QPixmap ring(kSize, kSize);
    ring.fill(Qt::transparent);
    QPainter painter(&ring);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = theme::kPrimary;
    track.setAlphaF(0.2f);
    painter.setPen(QPen(track, 4));
    painter.drawEllipse(QRectF(4, 4, kSize - 8, kSize - 8));
    painter.setPen(QPen(theme::kPrimary, 4, Qt::SolidLine, Qt::RoundCap));
    // Qt angles are sixteenths of a degree: the arc starts at the top (90°) and sweeps 110°
    // clockwise, since the span is negative.
    painter.drawArc(QRectF(4, 4, kSize - 8, kSize - 8), 90 * 16, -110 * 16);
    painter.end();
    return QIcon(ring);
}

}  // namespace tessaly
