#pragma once

#include "core/json.h"

#include <QString>
#include <QUrl>

#include <optional>

namespace tessaly {

// A newer program release that the release manifest offers, its metadata checked.
struct WindowsRelease {
    QString versionName;
    qint64 buildNumber = 0;
    QUrl downloadUrl;
    // 64 hexadecimal digits in lower case.
    QString sha256;
    QString releaseNotes;

    // "<version>+<build>".
    QString label() const;

    // The release a manifest offers to a program of the running build, fetched from the release host. Nothing
    // when `available` is not exactly true or the build is not newer. Fails with "Metadata pembaruan Windows
    // tidak valid." for a key of the wrong type or form, and with "Alamat pembaruan bukan domain resmi." unless
    // the download address is https://<release host>/downloads/tessaly-pos-windows-<version>+<build>[-final].zip
    // with no port, user, query or fragment.
    static std::optional<WindowsRelease> fromManifest(const Json& manifest, qint64 runningBuild,
                                                      const QString& releaseHost);
};

}  // namespace tessaly
