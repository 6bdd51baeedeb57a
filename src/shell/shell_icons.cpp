/*
 * Draws the main window's line icons with QPainter strokes on a 24-unit grid, wraps them as
 * QIcons, and paints the rounded letter tiles used by menu entries. shellIcon renders each icon
 * twice, at 1× and 2×, scaling the grid to the requested size, while draw picks the strokes for
 * each ShellIcon value with help from the shared cloud outline and sync arrows. letterTile paints
 * a single 2× pixmap whose tint and text colour depend on the selected flag.
 */
#include "shell/shell_icons.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace tessaly {

namespace {

// Everything is drawn on a 24 × 24 grid and scaled.
QPainterPath cloud()
{
    QPainterPath path;
    path.addEllipse(QPointF(9, 12), 4.5, 4.5);
    path.addEllipse(QPointF(14, 10), 5.5, 5.5);
    path.addRoundedRect(QRectF(3, 12, 18, 6), 3, 3);
    // simplified() merges the two circles and the rounded base into one outline, so the stroke
    // traces only the cloud's outer edge and not the places where the shapes overlap.
    return path.simplified();
}

void drawSyncArrows(QPainter& painter)
{
    const QRectF circle(5, 5, 14, 14);
    // Angles are in sixteenths of a degree, counted anticlockwise from three o'clock. The arc from
    // 30° starts on the circle (centre 12, 12, radius 7) near 18.1, 8.5, where the upper
    // arrowhead's corner at 18.2, 8.2 sits. The arc from 210° starts near 5.9, 15.5, beside the
    // lower head's corner at 5.8, 15.8.
    painter.drawArc(circle, 30 * 16, 140 * 16);
    painter.drawArc(circle, 210 * 16, 140 * 16);
    painter.drawPolyline(QPolygonF({QPointF(17.5, 3.5), QPointF(18.2, 8.2), QPointF(13.6, 7.6)}));
    painter.drawPolyline(QPolygonF({QPointF(6.5, 20.5), QPointF(5.8, 15.8), QPointF(10.4, 16.4)}));
}

void draw(QPainter& painter, ShellIcon icon, const QColor& colour)
{
    // The width of 2 is in grid units, so it scales with the icon: at the default size of 20 px it
    // is about 1.7 px.
    QPen pen(colour, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (icon) {
        case ShellIcon::Sync:
            drawSyncArrows(painter);
            break;
        case ShellIcon::SyncProblem:
            drawSyncArrows(painter);
            painter.drawLine(QPointF(12, 9), QPointF(12, 13));
            painter.drawPoint(QPointF(12, 16));
            break;
        case ShellIcon::CloudDone:
            painter.drawPath(cloud());
            painter.drawPolyline(QPolygonF({QPointF(9, 14), QPointF(11, 16), QPointF(15, 12)}));
            break;
        case ShellIcon::CloudOff:
            painter.drawPath(cloud());
            painter.drawLine(QPointF(3, 3), QPointF(21, 21));
            break;
        case ShellIcon::Menu:
            for (const qreal y : {6.0, 12.0, 18.0})
                painter.drawLine(QPointF(4, y), QPointF(20, y));
            break;
        case ShellIcon::SignOut:
            painter.drawPolyline(QPolygonF({QPointF(13, 4), QPointF(5, 4), QPointF(5, 20), QPointF(13, 20)}));
            painter.drawLine(QPointF(10, 12), QPointF(20, 12));
            painter.drawPolyline(QPolygonF({QPointF(16, 8), QPointF(20, 12), QPointF(16, 16)}));
            break;
        case ShellIcon::Person:
            painter.drawEllipse(QPointF(12, 8), 4, 4);
            painter.drawArc(QRectF(4, 14, 16, 14), 0, 180 * 16);
            break;
        case ShellIcon::Info:
            painter.drawEllipse(QPointF(12, 12), 9, 9);
            painter.drawLine(QPointF(12, 11), QPointF(12, 17));
            painter.drawPoint(QPointF(12, 7.5));
            break;
        case ShellIcon::Storage:
            painter.drawRoundedRect(QRectF(4, 5, 16, 14), 2, 2);
            painter.drawLine(QPointF(4, 12), QPointF(20, 12));
            painter.drawPoint(QPointF(16, 15.5));
            break;
        case ShellIcon::Tick:
            painter.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
            break;
        case ShellIcon::Progress:
            // A 270° sweep from twelve o'clock leaves the top-right quarter open.
            painter.drawArc(QRectF(5, 5, 14, 14), 90 * 16, 270 * 16);
            break;
        case ShellIcon::Shop:
            painter.drawRoundedRect(QRectF(4, 5, 16, 4), 1, 1);
            painter.drawPolyline(QPolygonF({QPointF(5, 9), QPointF(5, 19), QPointF(19, 19), QPointF(19, 9)}));
            painter.drawRect(QRectF(10, 13, 4, 6));
            break;
    }
}

}  // namespace

QIcon shellIcon(ShellIcon icon, const QColor& colour, int size)
{
    QIcon result;
    for (const int scale : {1, 2}) {
        QPixmap pixmap(size * scale, size * scale);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        // Maps the 24-unit grid onto the pixmap. For size 20 at scale 2 the pixmap is 40 px and
        // the factor is 40 / 24 ≈ 1.67.
        painter.scale(size * scale / 24.0, size * scale / 24.0);
        draw(painter, icon, colour);
        painter.end();
        // The ratio tells QIcon which pixmap suits a screen, so high-density displays get the 2×
        // one.
        pixmap.setDevicePixelRatio(scale);
        result.addPixmap(pixmap);
    }
    return result;
}

QIcon letterTile(const QString& label, const QColor& colour, bool selected, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    // Setting the ratio before painting lets the drawing below use logical coordinates from 0 to
    // size on the double-size pixmap.
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor tint = colour;
    tint.setAlpha(selected ? 255 : 30);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    // Unselected tiles use an alpha of 30 out of 255, a faint wash. For size 28 the corner radius
    // is 8 and the letter below is 14 px.
    painter.drawRoundedRect(QRectF(0, 0, size, size), size / 3.5, size / 3.5);
    QFont font = painter.font();
    font.setPixelSize(size / 2);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(selected ? QColor(Qt::white) : colour);
    // Only the first character is drawn, upper-cased; an empty label gives a tile without a
    // letter.
    painter.drawText(QRectF(0, 0, size, size), Qt::AlignCenter, label.left(1).toUpper());
    painter.end();
    return QIcon(pixmap);
}

}  // namespace tessaly
