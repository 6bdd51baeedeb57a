/*
 * Drives a release installation from the window. installRelease waits for the offer, and a request
 * to back up first starts the backup without waiting for it. On Install, it stages the release
 * through the workspace's updater while a progress dialog receives the download callback. A
 * failure closes that dialog and rethrows; success exits the application. releaseInstallerFor
 * wraps this into the workspace's installer callback, holding the anchor window through a
 * QPointer.
 */
#include "pages/settings/program_update.h"

#include "core/async.h"
#include "data/update/windows_update_service.h"
#include "pages/settings/backup_actions.h"
#include "pages/settings/program_update_dialogs.h"
#include "platform/platform_services.h"
#include "workspace/shell_actions.h"

#include <exception>

namespace tessaly {

QCoro::Task<bool> installRelease(SellingContext context, WindowsRelease release)
{
    if (!context.windowOpen())
        co_return false;
    auto offering = offerRelease(context.window(), release);
    const ReleaseOfferAnswer answer = co_await std::move(offering);
    if (!context.windowOpen())
        co_return false;
    if (answer == ReleaseOfferAnswer::BackUpFirst)
        runAction(QStringLiteral("back up the database"), backupDatabase(context));
    if (answer != ReleaseOfferAnswer::Install)
        co_return false;

    // The platform outlives the window: the program ends once the updater has taken over, whatever closed meanwhile.
    PlatformServices* platform = context.workspace->plugins().services;
    context.actions->notify(QStringLiteral("Mengunduh dan memverifikasi pembaruan. Jangan tutup aplikasi dulu."));
    ProgramUpdateProgressShown progress(context.window());
    // The exception is held so the progress dialog is closed before it is rethrown to the caller.
    std::exception_ptr failure;
    try {
        auto installing = context.workspace->updates().stageAndStart(
            release,
            [&progress](qint64 received, std::optional<qint64> total) { progress.showDownload(received, total); });
        co_await std::move(installing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        progress.close();
        std::rethrow_exception(failure);
    }
    // Shown just before the dialog closes and the application exits with code 0.
    progress.showText(QStringLiteral("Paket terverifikasi. Aplikasi akan dibuka ulang."));
    progress.close();
    platform->exitApplication(0);
    co_return true;
}

Workspace::ReleaseInstaller releaseInstallerFor(Workspace& workspace, ShellActions& actions, QWidget* anchor)
{
    // A QPointer, so a call after the window has gone sees null and installRelease returns false
    // at once.
    const QPointer<QWidget> window(anchor);
    Workspace* target = &workspace;
    ShellActions* shell = &actions;
    return [target, shell, window](WindowsRelease release) {
        return installRelease(SellingContext{target, shell, window}, std::move(release));
    };
}

}  // namespace tessaly
