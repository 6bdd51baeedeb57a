#pragma once

#include "data/update/windows_release.h"

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

class QNetworkAccessManager;

namespace tessaly {

class Clock;
class PlatformServices;

// Where releases come from: the manifest's address (its host is the release host) and the network client the
// service opens for each check or download.
struct ReleaseSource {
    // Empty in a build without a release manifest: such a build finds no updates.
    QUrl manifestUrl;
    // A plain network client when not given.
    std::function<std::unique_ptr<QNetworkAccessManager>()> openNetwork;

    // The address this program was built with.
    static ReleaseSource builtIn();
};

// What the updater reported of the last installation.
struct UpdateOutcome {
    QString message;
    bool success = false;
};

// The network, file and process work of the program's updates. It holds no state of its own: every call opens
// and closes its own network client, and nothing of the service is touched after the first wait, so a window that
// closes meanwhile does no harm.
class WindowsUpdateService {
public:
    // Bytes received so far and the announced total (nothing when the answer announces none).
    using Progress = std::function<void(qint64 received, std::optional<qint64> total)>;

    WindowsUpdateService(PlatformServices& platform, Clock& clock, ReleaseSource source);

    // The newer release the manifest offers, or nothing (also for a manifest answered with 404).
    QCoro::Task<std::optional<WindowsRelease>> check(qint64 runningBuild);

    // Downloads the release into a new staging folder, verifies it and hands it to the updater script; completes
    // once the script reports that it has taken over. Nothing is started unless the package is verified.
    QCoro::Task<> stageAndStart(WindowsRelease release, Progress progress);

    // The outcome file of the last installation, deleted once read; nothing when there is none or it is not in
    // the expected form (such a file stays).
    QCoro::Task<std::optional<UpdateOutcome>> consumeLastOutcome();

private:
    PlatformServices& m_platform;
    Clock& m_clock;
    ReleaseSource m_source;
};

}  // namespace tessaly
