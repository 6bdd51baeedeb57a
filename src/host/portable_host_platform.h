#pragma once

#include "host/host_platform.h"

namespace tessaly {

// The host on Qt's portable facilities: the process needs no preparation, the monitor's scale comes from
// QScreen, and the theme is read from the palette the platform gave the application.
class PortableHostPlatform final : public HostPlatform {
public:
    void prepareProcess() override {}
    void finishProcess() override {}
    int monitorDpi(QPoint point) const override;
    std::optional<bool> systemUsesDarkTheme() const override;
    // The window manager draws the frame in the desktop's own theme.
    void applyTitleBarTheme(QWidget&, bool) override {}
    bool isThemeChangeMessage(const QByteArray&, void*) const override { return false; }
};

}  // namespace tessaly
