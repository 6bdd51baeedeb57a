/*
 * Picks the host platform at compile time: the Windows API implementation on Windows, Qt's
 * portable one on every other system.
 */
#include "host/host_platform.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include "host/windows/windows_host_platform.h"
#else
#include "host/portable_host_platform.h"
#endif

namespace tessaly {

std::unique_ptr<HostPlatform> makeHostPlatform()
{
#ifdef Q_OS_WIN
    return std::make_unique<WindowsHostPlatform>();
#else
    return std::make_unique<PortableHostPlatform>();
#endif
}

}  // namespace tessaly
