#pragma once

#include "host/desktop_url_launcher.h"
#include "host/dialog_file_selector.h"
#include "host/keychain_secure_storage.h"
#include "host/qt_printing.h"
#include "platform/platform_plugins.h"
#include "platform/qt_platform_services.h"

namespace tessaly {

class Clock;

// The four platform plug-ins and the platform services of the program, alive as long as the application.
class HostPlugins {
public:
    // Dialogs open over the window; the keyring's time-out runs on the clock.
    HostPlugins(QWidget* window, Clock& clock);

    PlatformPlugins plugins();

private:
    // First: the file dialogs start in its documents folder.
    QtPlatformServices m_services;
    DialogFileSelector m_fileSelector;
    KeychainSecureStorage m_secureStorage;
    QtPrinting m_printing;
    DesktopUrlLauncher m_urlLauncher;
};

}  // namespace tessaly
