#include "host/portable_host_platform.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>

namespace tessaly {

int PortableHostPlatform::monitorDpi(QPoint point) const
{
    const QScreen* screen = QGuiApplication::screenAt(point);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    if (screen == nullptr)
        return 96;
    // Qt measures in device-independent pixels: the monitor's own density is the logical one times the ratio.
    return qRound(screen->logicalDotsPerInch() * screen->devicePixelRatio());
}

std::optional<bool> PortableHostPlatform::systemUsesDarkTheme() const
{
    // Qt 6.4 has no colour-scheme hint; a dark desktop theme shows as a dark window background.
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

}  // namespace tessaly
