#pragma once

#include <QPoint>

#include <memory>
#include <optional>

class QByteArray;
class QWidget;

namespace tessaly {

// What the host program asks of the operating system beyond Qt: preparing the process, the monitor's dots per
// inch, and the light or dark title bar. Windows answers through its own API; elsewhere Qt's portable answers serve.
class HostPlatform {
public:
    virtual ~HostPlatform() = default;

    // Runs before the application object exists (console, COM), and after its event loop has ended.
    virtual void prepareProcess() = 0;
    virtual void finishProcess() = 0;

    // Dots per inch of the monitor nearest to a point of the desktop; 96 is a scale of 1.
    virtual int monitorDpi(QPoint point) const = 0;

    // Whether the user's system theme is dark; nothing when it cannot be told.
    virtual std::optional<bool> systemUsesDarkTheme() const = 0;
    virtual void applyTitleBarTheme(QWidget& window, bool dark) = 0;
    // Whether a native message of a window announces that the system's colours changed.
    virtual bool isThemeChangeMessage(const QByteArray& eventType, void* message) const = 0;
};

// The implementation for the platform the program was built for.
std::unique_ptr<HostPlatform> makeHostPlatform();

}  // namespace tessaly
