#pragma once

#include <QMainWindow>

namespace tessaly {

class HostPlatform;

// The program's one top-level window: placed on the monitor of its origin at that monitor's scale, with the
// system's light or dark title bar. The application puts its content in as the central widget.
class HostWindow final : public QMainWindow {
    Q_OBJECT

public:
    explicit HostWindow(HostPlatform& platform);

    // Creates the window, still hidden, at origin and size given in pixels at 96 dots per inch.
    void open(const QString& title, QPoint origin, QSize size);

protected:
    void changeEvent(QEvent* event) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void applySystemTheme();

    HostPlatform& m_platform;
};

}  // namespace tessaly
