#pragma once

#include "host/host_platform.h"

namespace tessaly {

// The host on the Windows API: a console when started from one or under a debugger, COM for the UI thread,
// the monitor's effective dots per inch, and the user's app theme for the title bar.
class WindowsHostPlatform final : public HostPlatform {
public:
    void prepareProcess() override;
    void finishProcess() override;
    int monitorDpi(QPoint point) const override;
    std::optional<bool> systemUsesDarkTheme() const override;
    void applyTitleBarTheme(QWidget& window, bool dark) override;
    bool isThemeChangeMessage(const QByteArray& eventType, void* message) const override;

private:
    bool m_comInitialised = false;
};

}  // namespace tessaly
