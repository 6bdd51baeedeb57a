#include "workspace/workspace.h"

#include "platform/platform_services.h"

namespace tessaly {

QCoro::Task<> Workspace::loadAppVersion()
{
    const QString version = platform().programVersion().trimmed();
    update([&version](WorkspaceData& data) {
        data.versionLabel = version.isEmpty() ? QStringLiteral("Tidak diketahui") : version;
    });
    co_return;
}

QCoro::Task<> Workspace::reportDevice()
{
    co_return;
}

}  // namespace tessaly
