/*
 * Lets an owner or administrator change the server address. It asks for the address in a form,
 * normalizes it and compares it with the current one, asks for confirmation, closes the cloud
 * session, saves the address and then signs out. After each await it re-checks the workspace and
 * page pointers and returns quietly if either is gone. Failures from normalizing or saving are
 * shown as notices without the "Bad state: " prefix.
 */
#include "pages/settings/server_address.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/database/server_url.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "ui/confirm_dialog.h"
#include "ui/form_field.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <exception>
#include <memory>
#include <optional>

namespace tessaly {

namespace {

// 11 is the length of "Bad state: ".
QString withoutStatePrefix(const std::exception& error)
{
    QString text = errorText(error);
    if (text.startsWith(QLatin1String("Bad state: ")))
        text.remove(0, 11);
    return text;
}

}  // namespace

QCoro::Task<> changeServerAddress(Workspace& workspace, ShellActions& actions, QPointer<QWidget> page)
{
    if (!workspace.canManageUsers()) {
        actions.notify(QStringLiteral("Alamat server hanya dapat diubah oleh Pemilik/Admin."));
        co_return;
    }
    // A QPointer can tell after an await that the workspace has been destroyed; the reference
    // alone cannot.
    const QPointer<Workspace> self(&workspace);
    const QString current = workspace.data().serverAddress;
    // Owned here for the whole coroutine, so its text can still be read after the form dialog's
    // await.
    auto address = std::make_unique<FormField>(QStringLiteral("Alamat API"));
    address->setObjectName(QStringLiteral("serverAddressField"));
    address->setText(current);
    address->setHint(kDefaultServerUrl);
    auto asking = actions.formDialog(tx(QStringLiteral("Konfigurasi server"), QStringLiteral("Server configuration")),
                                     {address.get()});
    const bool saved = co_await std::move(asking);
    if (!saved || !self || !page)
        co_return;

    QString chosen;
    std::optional<QString> failure;
    try {
        // The text is trimmed before normalizeServerUrl, and any exception it throws is turned
        // into a notice below.
        chosen = normalizeServerUrl(address->text().trimmed());
    } catch (const std::exception& error) {
        failure = withoutStatePrefix(error);
    }
    if (failure) {
        actions.notify(*failure);
        co_return;
    }
    // The normalized input is compared with the stored address as it stands.
    if (chosen == current) {
        actions.notify(QStringLiteral("Alamat server tidak berubah."));
        co_return;
    }
    auto confirming = askConfirmation(
        page->window(),
        {QStringLiteral("serverChangeConfirmation"),
         tx(QStringLiteral("Ganti server perusahaan?"), QStringLiteral("Change company server?")),
         QStringLiteral("Alamat baru: ") + chosen +
             QStringLiteral("\n\nPerubahan ini mengalihkan sinkronisasi dan login cloud. Pastikan alamat diberikan "
                            "oleh pengelola resmi."),
         tx(QStringLiteral("Batal"), QStringLiteral("Cancel")),
         tx(QStringLiteral("Ganti server"), QStringLiteral("Change server")), QStringLiteral("dns"), true});
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !self || !page)
        co_return;

    // The session is closed before the address is stored, and it stays closed even if saving
    // fails.
    workspace.session().close();
    try {
        SettingsStore settings(workspace.database());
        auto storing = settings.saveServerUrl(chosen);
        co_await std::move(storing);
    } catch (const std::exception& error) {
        failure = withoutStatePrefix(error);
    }
    if (!self || !page)
        co_return;
    if (failure) {
        actions.notify(*failure);
        co_return;
    }
    // Reached only after the new address has been saved.
    auto leaving = actions.signOut();
    co_await std::move(leaving);
}

}  // namespace tessaly
