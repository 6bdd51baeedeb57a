/*
 * Converts window rectangles between a 96-dpi layout and a monitor's pixels, and from screen
 * pixels to Qt's device-independent coordinates; the first truncates each product, the second
 * rounds each quotient.
 */
#include "host/window_geometry.h"

#include <QtMath>

namespace tessaly {

namespace {

int scaled(int value, double scale)
{
    // Cut towards zero: at 144 dpi the scale is 1.5, so an x of 101 becomes 151.5 and then 151.
    return static_cast<int>(value * scale);
}

}  // namespace

QRect scaledWindowGeometry(QPoint origin, QSize size, int dpi)
{
    const double scale = dpi / 96.0;
    return {scaled(origin.x(), scale), scaled(origin.y(), scale), scaled(size.width(), scale),
            scaled(size.height(), scale)};
}

QRect deviceIndependentGeometry(QRect pixels, qreal devicePixelRatio)
{
    return {qRound(pixels.x() / devicePixelRatio), qRound(pixels.y() / devicePixelRatio),
            qRound(pixels.width() / devicePixelRatio), qRound(pixels.height() / devicePixelRatio)};
}

}  // namespace tessaly
