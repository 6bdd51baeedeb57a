#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

namespace tessaly {

// The window's rectangle in the monitor's pixels: origin and size are given at 96 dots per inch and scaled by
// dpi / 96, each product cut towards zero.
QRect scaledWindowGeometry(QPoint origin, QSize size, int dpi);

// A rectangle in a screen's pixels as Qt's device-independent coordinates of that screen.
QRect deviceIndependentGeometry(QRect pixels, qreal devicePixelRatio);

}  // namespace tessaly
