#pragma once

namespace tessaly {

class FileSelector;
class PlatformServices;
class Printing;
class SecureStorage;
class UrlLauncher;

// The plug-ins the host program registers at start. The application reaches the platform only through these;
// the host owns them and keeps them alive for the life of the application.
struct PlatformPlugins {
    SecureStorage* secureStorage = nullptr;
    FileSelector* fileSelector = nullptr;
    Printing* printing = nullptr;
    UrlLauncher* urlLauncher = nullptr;
    PlatformServices* services = nullptr;
};

}  // namespace tessaly
