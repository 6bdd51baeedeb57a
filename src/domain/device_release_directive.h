#pragma once

#include "core/json.h"

#include <QString>

#include <optional>

namespace tessaly {

// What the central server tells this device to install, from the answer to its heartbeat: an update to a newer
// build or a rollback to an older, known-good one. Stored as the pending release action until the next start.
struct DeviceReleaseDirective {
    QString kind;  // "UPDATE" or "ROLLBACK"
    qint64 targetBuild = 0;
    QString version;
    QString downloadUrl;
    // 64 lower-case hexadecimal digits.
    QString sha256;
    bool mandatory = false;
    QString reason;

    // The ordered rollback when the answer orders one (even when its policy is unusable, which gives nothing and
    // leaves `update` unread), else the offered update. A target build that is present but not a number fails with
    // a TypeError: the whole answer is then unusable.
    static std::optional<DeviceReleaseDirective> fromHeartbeat(const Json& answer, qint64 runningBuild);
    // The target as a directive when its build lies on the right side of the running build, its address is https
    // with a host and its SHA-256 is 64 hexadecimal digits.
    static std::optional<DeviceReleaseDirective> validated(const QString& kind, const Json& target, qint64 runningBuild,
                                                           bool rollback);

    // {kind, targetBuild, version, downloadUrl, sha256, mandatory, reason}.
    Json toJson() const;
};

}  // namespace tessaly
