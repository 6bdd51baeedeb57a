#pragma once

#include <QUrl>

#include <qcoro/qcorotask.h>

namespace tessaly {

// Opens mail, WhatsApp and web links in the platform's handler. False when no handler took the link.
class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual QCoro::Task<bool> openUrl(QUrl url) = 0;
};

}  // namespace tessaly
