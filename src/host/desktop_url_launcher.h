#pragma once

#include "platform/url_launcher.h"

namespace tessaly {

// UrlLauncher on QDesktopServices: the desktop's handler of the link's scheme opens it.
class DesktopUrlLauncher final : public UrlLauncher {
public:
    QCoro::Task<bool> openUrl(QUrl url) override;
};

}  // namespace tessaly
