/*
 * Places and themes the main window. open turns a 96-dpi geometry into the origin monitor's
 * pixels, then into Qt's device-independent units. A palette change or a native theme message each
 * reapply the title bar theme.
 */
#include "host/host_window.h"

#include "host/host_platform.h"
#include "host/window_geometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

namespace tessaly {

HostWindow::HostWindow(HostPlatform& platform) : m_platform(platform) {}

void HostWindow::open(const QString& title, QPoint origin, QSize size)
{
    setWindowTitle(title);
    // The monitor's real DPI scales the geometry first; the screen's device pixel ratio then
    // converts those pixels to Qt's units.
    const QRect pixels = scaledWindowGeometry(origin, size, m_platform.monitorDpi(origin));
    const QScreen* screen = QGuiApplication::screenAt(origin);
    // An origin outside every monitor falls back to the primary screen, and with no screen at all
    // a ratio of 1 is used.
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    const QRect geometry = deviceIndependentGeometry(pixels, screen != nullptr ? screen->devicePixelRatio() : 1.0);
    move(geometry.topLeft());
    resize(geometry.size());
    winId();  // the native window must exist before its title bar can take the theme
    applySystemTheme();
}

void HostWindow::changeEvent(QEvent* event)
{
    // A palette change can mean the system switched between light and dark.
    if (event->type() == QEvent::PaletteChange)
        applySystemTheme();
    QMainWindow::changeEvent(event);
}

bool HostWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result)
{
    if (m_platform.isThemeChangeMessage(eventType, message))
        applySystemTheme();
    return QMainWindow::nativeEvent(eventType, message, result);
}

void HostWindow::applySystemTheme()
{
    // When the platform cannot tell the theme, the title bar is left as it is.
    if (const std::optional<bool> dark = m_platform.systemUsesDarkTheme())
        m_platform.applyTitleBarTheme(*this, *dark);
}

}  // namespace tessaly

#include "moc_host_window.cpp"
