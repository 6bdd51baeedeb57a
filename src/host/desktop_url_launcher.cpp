/*
 * Opens a link with the desktop's handler; an invalid URL gives false without trying.
 */
#include "host/desktop_url_launcher.h"

#include <QDesktopServices>

namespace tessaly {

QCoro::Task<bool> DesktopUrlLauncher::openUrl(QUrl url)
{
    co_return url.isValid() && QDesktopServices::openUrl(url);
}

}  // namespace tessaly
