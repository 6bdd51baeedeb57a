#pragma once

#include "ui/form_check.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>
#include <utility>

class QWidget;

namespace tessaly {

// What the main window does for its pages. Pages are handed this, never the window itself.
class ShellActions {
public:
    virtual ~ShellActions() = default;

    // A short notice at the bottom of the window, in the words of userNotice.
    virtual void notify(const QString& text) = 0;
    // Shows the page, or refuses it with a notice when the role may not open it.
    virtual void openPage(int page) = 0;
    // Rereads the whole workspace; never fails.
    virtual QCoro::Task<> reload() = 0;
    // The modal form: true when the user saved and the check accepted. The fields stay the caller's.
    virtual QCoro::Task<bool> formDialog(QString title, QList<QWidget*> fields, FormCheck validate = {}) = 0;
    // The same form with its save button in the interface's language ("Save" in English), as the financial page's
    // forms have it. Stand-ins in tests may leave it to formDialog.
    virtual QCoro::Task<bool> translatedFormDialog(QString title, QList<QWidget*> fields, FormCheck validate = {})
    {
        return formDialog(std::move(title), std::move(fields), std::move(validate));
    }
    // The trimmed reason of a correction (at least 5 characters), or nothing when the user cancelled.
    virtual QCoro::Task<std::optional<QString>> reasonDialog(QString title) = 0;

    // Asks the user to sign in again for a new server session; accepting signs out. Local data is never touched.
    // The window implements this and the three below; the defaults do nothing, for stand-ins in tests.
    virtual QCoro::Task<> promptCloudSignIn() { co_return; }
    // Re-establishes the cloud session of a guarded action (for example a sign-in with a PIN just entered).
    using Reconnect = std::function<QCoro::Task<>()>;
    // The one-time token for the action (an upper-case code such as "REFUND") after the user gave an
    // authenticator or recovery code; nothing when the action is to be abandoned (the user has seen why).
    // With reconnect, a missing or expired session is repaired through it instead of offering the sign-in.
    virtual QCoro::Task<std::optional<QString>> authorizeSensitiveAction(QString /*action*/, QString /*description*/,
                                                                         Reconnect /*reconnect*/ = {})
    {
        co_return std::nullopt;
    }
    // Shows the authenticator's status, or links an authenticator app to the signed-in account.
    virtual QCoro::Task<> showTotpSecurity() { co_return; }
    // The operations inbox over the window; returns when the user has closed it.
    virtual QCoro::Task<> showNotificationCenter() { co_return; }
    // The sync-queue view, as the sync pill opens it; returns when the user has closed it.
    virtual QCoro::Task<> showSyncDetails() { co_return; }
    // Ends the work session as signing out does and shows the sign-in page (a session still holding a token is
    // signed out on the server first).
    virtual QCoro::Task<> signOut() { co_return; }

protected:
    ShellActions() = default;
    ShellActions(const ShellActions&) = default;
    ShellActions& operator=(const ShellActions&) = default;
};

}  // namespace tessaly
