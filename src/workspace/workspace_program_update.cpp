/*
 * Shows the running program version and handles program releases. loadAppVersion sets versionLabel
 * before any await, reports the last update outcome and starts a quiet update check. It then sends
 * a device heartbeat and applies the release directive that comes back; reportDevice and
 * applyReleaseDirective both read versionLabel, so it must be set first. checkWindowsUpdate uses
 * the checkingForUpdate flag to refuse overlapping runs, and its finish helper clears that flag.
 * It hands any newer release to the installer. After each await the code checks a QPointer,
 * because the workspace may have been destroyed in the meantime.
 */
#include "workspace/workspace.h"

#include "core/app_error.h"
#include "core/async.h"
#include "data/database/settings_store.h"
#include "data/sync/sync_service.h"
#include "domain/device_release_directive.h"
#include "platform/platform_services.h"

#include <nlohmann/json.hpp>

#include <QPointer>

namespace tessaly {

namespace {

// The bare text of a failure, as the update notices quote it.
QString updateFailureText(const std::exception& error)
{
    // An AppError's own message is preferred over what().
    if (const auto* appError = dynamic_cast<const AppError*>(&error))
        return appError->message();
    return QString::fromUtf8(error.what());
}

// The build number of a shown version "<version>+<build>": 0 when it has none or it is not a number.
qint64 buildOfShownVersion(const QString& shownVersion)
{
    // Example: "2.4.1+317" gives 317, while "2.4.1" and "2.4.1+abc" give 0; with "1+2+3", section
    // takes only "2".
    if (!shownVersion.contains(QLatin1Char('+')))
        return 0;
    bool valid = false;
    const qint64 build = shownVersion.section(QLatin1Char('+'), 1, 1).toLongLong(&valid);
    return valid ? build : 0;
}

}  // namespace

WindowsUpdateService& Workspace::updates()
{
    // The update service is created lazily on first use and needs the platform services to be set.
    Q_ASSERT(m_inputs.plugins.services != nullptr);
    if (!m_updates)
        m_updates = std::make_shared<WindowsUpdateService>(*m_inputs.plugins.services, clock(), m_inputs.releaseSource);
    return *m_updates;
}

QCoro::Task<> Workspace::loadAppVersion()
{
    const QPointer<Workspace> self(this);
    const QString version = platform().programVersion().trimmed();
    const QString build = platform().programBuildNumber().trimmed();
    // With version "1.2" and build "45" the label is "1.2+45"; with no build it is "1.2"; with no
    // version it is the placeholder text.
    const QString shown = version.isEmpty() ? QStringLiteral("Tidak diketahui")
                          : build.isEmpty() ? version
                                            : version + QLatin1Char('+') + build;
    // Set before the first await, because reportDevice and applyReleaseDirective read the label.
    update([&shown](WorkspaceData& data) { data.versionLabel = shown; });

    auto consuming = updates().consumeLastOutcome();
    const std::optional<UpdateOutcome> outcome = co_await std::move(consuming);
    // Nothing is shown once the workspace is gone.
    if (!self)
        co_return;
    if (outcome)
        Q_EMIT noticeRequested(outcome->message);
    // A failed installation is not offered again at once.
    if (!outcome || outcome->success)
        runAction(QStringLiteral("check for a program update"), checkWindowsUpdate(true));
    // This stops the placeholder label from being reported, since reportDevice only skips an empty
    // label.
    if (version.isEmpty())
        co_return;

    try {
        auto reporting = reportDevice();
        Json answer = co_await std::move(reporting);
        if (!self)
            co_return;
        auto applying = applyReleaseDirective(std::move(answer));
        co_await std::move(applying);
    } catch (...) {
        // The previous pending release action stays.
    }
}

QCoro::Task<Json> Workspace::reportDevice()
{
    const QString shown = m_data.versionLabel;
    // Returns an empty object without contacting the server when no label is set.
    if (shown.isEmpty())
        co_return Json::object();
    auto reporting = sync().reportDeviceHeartbeat(shown, buildOfShownVersion(shown), platform().hostName());
    co_return co_await std::move(reporting);
}

QCoro::Task<> Workspace::applyReleaseDirective(Json answer)
{
    const QPointer<Workspace> self(this);
    const std::optional<DeviceReleaseDirective> directive =
        DeviceReleaseDirective::fromHeartbeat(answer, buildOfShownVersion(m_data.versionLabel));
    SettingsStore settings(database());
    // A heartbeat without a directive stores an empty string, which clears any earlier pending
    // release action.
    auto storing = settings.saveSetting(QStringLiteral("pending_release_action"),
                                        directive ? toJsonText(directive->toJson()) : QString());
    co_await std::move(storing);
    // The setting is saved even if the workspace closed during the await; only the notices depend
    // on it still existing.
    if (!self || !directive)
        co_return;
    if (directive->kind == QLatin1String("ROLLBACK")) {
        Q_EMIT noticeRequested(QStringLiteral("Rollback aman ke build %1 dijadwalkan. Backup data sebelum memasang "
                                              "versi tersebut.")
                                   .arg(directive->targetBuild));
        co_return;
    }
    // For example, an empty version with target build 412 is shown as "build 412".
    const QString version = directive->version.isEmpty()
                                ? QStringLiteral("build ") + QString::number(directive->targetBuild)
                                : directive->version;
    Q_EMIT noticeRequested(QStringLiteral("Pembaruan %1 tersedia dan telah diverifikasi server.").arg(version));
}

QCoro::Task<> Workspace::checkWindowsUpdate(bool quiet)
{
    // A second check while one is still running returns at once and shows nothing.
    if (m_data.checkingForUpdate)
        co_return;
    const QPointer<Workspace> self(this);
    update([](WorkspaceData& data) { data.checkingForUpdate = true; });
    // Clears the running flag and optionally shows a notice; every exit after the flag is set goes
    // through this, except a handover or a destroyed workspace.
    const auto finish = [self](const QString& notice) {
        if (!self)
            return;
        self->update([](WorkspaceData& data) { data.checkingForUpdate = false; });
        if (!notice.isEmpty())
            Q_EMIT self->noticeRequested(notice);
    };

    std::optional<WindowsRelease> release;
    QString failure;
    try {
        bool numeric = false;
        // A build number that is not numeric is treated as 0.
        qint64 runningBuild = platform().programBuildNumber().trimmed().toLongLong(&numeric);
        if (!numeric)
            runningBuild = 0;
        auto checking = updates().check(runningBuild);
        release = co_await std::move(checking);
    } catch (const std::exception& error) {
        failure = updateFailureText(error);
    }
    if (!self)
        co_return;
    if (!failure.isEmpty()) {
        finish(quiet ? QString() : QStringLiteral("Pembaruan Windows gagal: ") + failure);
        co_return;
    }
    if (!release) {
        finish(quiet ? QString() : QStringLiteral("Belum ada pembaruan Windows yang lebih baru."));
        co_return;
    }
    // Without an installer, a found release is dropped silently, even when the check is not quiet.
    if (!m_releaseInstaller) {
        finish({});
        co_return;
    }

    bool handedOver = false;
    try {
        // The installer reports whether the updater has taken over the program.
        auto installing = m_releaseInstaller(*release);
        handedOver = co_await std::move(installing);
    } catch (const std::exception& error) {
        failure = updateFailureText(error);
    }
    // The program ends once the updater has taken over: the check stays marked as running until then.
    if (handedOver)
        co_return;
    finish(failure.isEmpty() ? QString() : QStringLiteral("Pembaruan Windows gagal: ") + failure);
}

}  // namespace tessaly
