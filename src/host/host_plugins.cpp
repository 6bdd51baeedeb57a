/*
 * Builds the program's platform plug-ins and lends them out as raw pointers in a PlatformPlugins,
 * valid only while this object lives.
 */
#include "host/host_plugins.h"

namespace tessaly {

HostPlugins::HostPlugins(QWidget* window, Clock& clock)
    : m_fileSelector(window, m_services.documentsDir()),
      m_secureStorage(QStringLiteral("tessaly_pos"), clock),
      m_printing(window)
{
}

PlatformPlugins HostPlugins::plugins()
{
    return {&m_secureStorage, &m_fileSelector, &m_printing, &m_urlLauncher, &m_services};
}

}  // namespace tessaly
