/*
 * Gates sensitive actions behind a server-side TOTP check and walks permitted roles through
 * authenticator enrolment. authorizeSensitiveAction reads the MFA status through guardedBySession,
 * offers set-up through showTotpSecurity when it is not configured, then asks for a code and sends
 * it to the sync service. Every cancel or failure ends in a notice or a sign-in prompt and an
 * empty result. showTotpSecurity checks the role and turns any exception from setUpTotp into a
 * single notice. After each await, a QPointer check stops the work if the window was destroyed
 * meanwhile.
 */
#include "shell/pos_shell.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/sync/cloud_session.h"
#include "data/sync/sync_service.h"
#include "domain/menu_access.h"
#include "domain/sync_advice.h"
#include "platform/platform_services.h"
#include "ui/confirm_dialog.h"
#include "ui/sensitive_code_dialog.h"
#include "ui/totp_enrolment_dialog.h"
#include "workspace/workspace.h"

#include <QPointer>

#include <nlohmann/json.hpp>

#include <functional>

namespace tessaly {

namespace {

// The window went away during a call of the session guard.
class WindowClosed : public std::exception {};

// True only for a JSON boolean true under "configured". A missing key, the string "true" or the
// number 1 all count as not configured.
bool isConfigured(const Json& status)
{
    const auto configured = status.find("configured");
    return configured != status.end() && configured->is_boolean() && configured->get<bool>();
}

// A missing or null key gives an empty string and a JSON string gives its content. Any other value
// gives its serialised form, so 5 becomes "5".
QString jsonText(const Json& answer, const char* key)
{
    const auto value = answer.find(key);
    if (value == answer.end() || value->is_null())
        return {};
    return value->is_string() ? fromStdString(value->get<std::string>()) : fromStdString(value->dump());
}

// A missing key or a non-array value gives an empty list. Elements follow the rule of jsonText, so
// [1, "a"] gives "1" and "a".
QStringList jsonTexts(const Json& answer, const char* key)
{
    QStringList texts;
    const auto values = answer.find(key);
    if (values == answer.end() || !values->is_array())
        return texts;
    for (const Json& value : *values)
        texts.append(value.is_string() ? fromStdString(value.get<std::string>()) : fromStdString(value.dump()));
    return texts;
}

// The failure's own words, without the "Bad state: " of its text form.
QString failureMessage(const std::exception& error)
{
    // Only AppError carries message(). Any other exception falls back to what(), decoded as UTF-8.
    if (const auto* appError = dynamic_cast<const AppError*>(&error))
        return appError->message();
    return QString::fromUtf8(error.what());
}

// Runs the call under the session rules of one authorisation: with reconnect, a missing session is made first
// and a lost one is made again before one more try; without it the call runs as it is.
template <typename T>
QCoro::Task<T> guardedBySession(QPointer<QWidget> window, CloudSession* session, std::function<QCoro::Task<T>()> call,
                                ShellActions::Reconnect reconnect)
{
    // Without reconnect this block is skipped, and the call below runs once with its failure
    // passed on unchanged.
    if (reconnect) {
        // An empty token counts as a missing session and goes straight to reconnecting without a
        // first try.
        if (!session->accessToken().isEmpty()) {
            try {
                auto calling = call();
                co_return co_await std::move(calling);
            } catch (const std::exception& error) {
                // Only a recognised cloud-session failure falls through to reconnect. Any other
                // error is rethrown to the caller.
                if (!isCloudSessionFailure(errorText(error)))
                    throw;
            }
        }
        auto reconnecting = reconnect();
        co_await std::move(reconnecting);
        // reconnect may show dialogs while the window closes. WindowClosed lets callers end
        // quietly instead of reporting a failure.
        if (!window)
            throw WindowClosed();
    }
    // This is the single retry after reconnecting, so a second session failure propagates.
    auto calling = call();
    co_return co_await std::move(calling);
}

// The one notice of a failed authenticator set-up.
QString totpFailureNotice(const QString& failure, bool serverReachable)
{
    // The HTTP texts are tested in the order 400, 429, 409, so a text holding both 400 and 429
    // gets the invalid-code notice. Reachability chooses the wording only when none of them match.
    if (failure.contains(QLatin1String("HTTP 400")))
        return tx(QStringLiteral("Kode Authenticator tidak valid. Periksa waktu perangkat dan coba lagi dengan kode "
                                 "terbaru."),
                  QStringLiteral("Invalid Authenticator code. Check the device time and try a new code."));
    if (failure.contains(QLatin1String("HTTP 429")))
        return tx(QStringLiteral("Terlalu banyak percobaan. Tunggu lima menit sebelum mencoba lagi."),
                  QStringLiteral("Too many attempts. Wait five minutes before trying again."));
    if (failure.contains(QLatin1String("HTTP 409")))
        return tx(QStringLiteral("Authenticator sudah aktif. Muat ulang status keamanan sebelum mencoba lagi."),
                  QStringLiteral("Authenticator is already active. Refresh the security status before trying again."));
    if (serverReachable)
        return tx(QStringLiteral("Layanan keamanan belum merespons. Coba lagi saat koneksi stabil."),
                  QStringLiteral("Security service did not respond. Retry when the connection is stable."));
    return tx(QStringLiteral("TOTP memerlukan server aktif untuk pendaftaran dan verifikasi. Tidak ada secret yang "
                             "disimpan secara lokal."),
              QStringLiteral("TOTP enrollment and verification require the server. No secret was stored locally."));
}

}  // namespace

QCoro::Task<std::optional<QString>> PosShell::authorizeSensitiveAction(QString action, QString description,
                                                                       Reconnect reconnect)
{
    // A raw this would dangle if the window were destroyed while a dialog or server call is
    // pending, so self is checked after each await.
    QPointer<PosShell> self(this);
    CloudSession* session = &m_workspace->session();
    // Without a reconnect hook no session can be made here. A missing token therefore ends in the
    // sign-in prompt with no authorisation.
    if (!reconnect && session->accessToken().isEmpty()) {
        auto prompting = promptCloudSignIn();
        co_await std::move(prompting);
        co_return std::nullopt;
    }
    SyncService* sync = &m_workspace->sync();
    // Held as a std::function so the same read serves both the first status check and the re-read
    // after set-up.
    const std::function<QCoro::Task<Json>()> readStatus = [sync] { return sync->mfaStatus(); };

    std::optional<QString> failure;
    try {
        auto reading = guardedBySession(QPointer<QWidget>(this), session, readStatus, reconnect);
        const Json status = co_await std::move(reading);
        if (!isConfigured(status)) {
            if (!self)
                co_return std::nullopt;
            auto offering = askConfirmation(
                this, {QStringLiteral("totpRequiredOffer"),
                       tx(QStringLiteral("Authenticator belum aktif"), QStringLiteral("Authenticator is not enabled")),
                       tx(QStringLiteral("Tindakan ini memerlukan perlindungan TOTP. Hubungkan Google Authenticator, "
                                         "Microsoft Authenticator, Authy, atau aplikasi TOTP lain terlebih dahulu."),
                          QStringLiteral("This action requires TOTP protection. Connect Google Authenticator, "
                                         "Microsoft Authenticator, Authy, or another TOTP app first.")),
                       tx(QStringLiteral("Batal"), QStringLiteral("Cancel")),
                       tx(QStringLiteral("Atur Authenticator"), QStringLiteral("Set up Authenticator")),
                       QStringLiteral("security"), true});
            const bool setUp = co_await std::move(offering);
            if (!self || !setUp)
                co_return std::nullopt;
            // showTotpSecurity catches and reports its own errors. A failed or cancelled set-up
            // shows up here only as a status that is still unconfigured on the re-read.
            auto settingUp = showTotpSecurity();
            co_await std::move(settingUp);
            if (!self)
                co_return std::nullopt;
            // A still-unconfigured status ends with nullopt and no further notice, because set-up
            // has already spoken for itself.
            auto rereading = guardedBySession(QPointer<QWidget>(this), session, readStatus, reconnect);
            const Json again = co_await std::move(rereading);
            if (!isConfigured(again))
                co_return std::nullopt;
        }
    } catch (const WindowClosed&) {
        // WindowClosed derives from std::exception, so it must be caught before that handler to
        // skip the notice.
        co_return std::nullopt;
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = QString();
    }
    if (!self)
        co_return std::nullopt;
    if (failure) {
        // The sign-in prompt answers a lost session only when no reconnect hook exists. With one,
        // guardedBySession has already reconnected once, so the failure becomes a notice.
        if (!reconnect && isCloudSessionFailure(*failure)) {
            auto prompting = promptCloudSignIn();
            co_await std::move(prompting);
        } else {
            notify(tx(QStringLiteral("Verifikasi Authenticator belum tersedia: "),
                      QStringLiteral("Authenticator verification is unavailable: ")) +
                   friendlySyncError(*failure));
        }
        co_return std::nullopt;
    }

    auto asking = askSensitiveActionCode(this, description);
    const std::optional<QString> code = co_await std::move(asking);
    // A dismissed dialog and an empty code both end without contacting the server.
    if (!self || !code || code->isEmpty())
        co_return std::nullopt;

    const QString typed = *code;
    // The action and the typed code are captured by value, so a retry after reconnecting sends the
    // same pair.
    const std::function<QCoro::Task<QString>()> authorize = [sync, action, typed] {
        return sync->authorizeSensitiveAction(action, typed);
    };
    QString refusal;
    bool sessionLost = false;
    try {
        auto authorizing = guardedBySession(QPointer<QWidget>(this), session, authorize, reconnect);
        co_return co_await std::move(authorizing);
    } catch (const WindowClosed&) {
        co_return std::nullopt;
    } catch (const std::exception& error) {
        sessionLost = isCloudSessionFailure(errorText(error));
        refusal = failureMessage(error);
    } catch (...) {
    }
    // This point is reached only after a failure. A non-std exception leaves refusal empty and
    // sessionLost false, so the notice carries no detail.
    if (!self)
        co_return std::nullopt;
    if (!reconnect && sessionLost) {
        auto prompting = promptCloudSignIn();
        co_await std::move(prompting);
    } else {
        notify(tx(QStringLiteral("Verifikasi gagal: "), QStringLiteral("Verification failed: ")) + refusal);
    }
    co_return std::nullopt;
}

QCoro::Task<> PosShell::showTotpSecurity()
{
    if (!roleCanConfigureMfa(m_workspace->activeRole())) {
        notify(tx(QStringLiteral("Peran ini tidak dapat mengatur TOTP Authenticator."),
                  QStringLiteral("This role cannot configure TOTP Authenticator.")));
        co_return;
    }
    QPointer<PosShell> self(this);
    std::optional<QString> failure;
    // Server errors from set-up and the StateError for a missing secret all land here and become
    // one notice.
    try {
        auto settingUp = setUpTotp();
        co_await std::move(settingUp);
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = QString();
    }
    // A cancelled dialog in setUpTotp returns normally, so no failure is recorded and no notice
    // appears.
    if (self && failure)
        notify(totpFailureNotice(*failure, m_workspace->data().serverReachable));
}

// Exceptions are left to the caller. An already active authenticator shows only an information
// dialog whose cancel label is empty. Otherwise the user must confirm Start before enrolMfa runs,
// and the typed code goes to confirmMfa.
QCoro::Task<> PosShell::setUpTotp()
{
    QPointer<PosShell> self(this);
    SyncService* sync = &m_workspace->sync();
    auto reading = sync->mfaStatus();
    const Json status = co_await std::move(reading);
    if (!self)
        co_return;
    if (isConfigured(status)) {
        auto telling = askConfirmation(
            this, {QStringLiteral("totpActive"),
                   tx(QStringLiteral("TOTP Authenticator aktif"), QStringLiteral("TOTP Authenticator is active")),
                   tx(QStringLiteral("Tindakan sensitif dilindungi kode enam digit. Token otorisasi berlaku lima "
                                     "menit dan hanya dapat digunakan satu kali."),
                      QStringLiteral("Sensitive actions require a six-digit code. Authorization tokens expire after "
                                     "five minutes and can only be used once.")),
                   QString(), tx(QStringLiteral("Selesai"), QStringLiteral("Done")), QString(), true});
        co_await std::move(telling);
        co_return;
    }
    auto asking = askConfirmation(
        this, {QStringLiteral("totpStartOffer"),
               tx(QStringLiteral("Aktifkan TOTP Authenticator"), QStringLiteral("Enable TOTP Authenticator")),
               tx(QStringLiteral("Siapkan Google Authenticator, Microsoft Authenticator, Authy, atau aplikasi TOTP "
                                 "lain. Secret dan recovery code hanya akan ditampilkan sekali."),
                  QStringLiteral("Prepare Google Authenticator, Microsoft Authenticator, Authy, or another TOTP app. "
                                 "The secret and recovery codes are displayed only once.")),
               tx(QStringLiteral("Batal"), QStringLiteral("Cancel")),
               tx(QStringLiteral("Mulai"), QStringLiteral("Start")), QString(), true});
    const bool start = co_await std::move(asking);
    if (!self || !start)
        co_return;
    auto enrolling = sync->enrollMfa();
    const Json answer = co_await std::move(enrolling);
    if (!self)
        co_return;
    TotpEnrolment enrolment{jsonText(answer, "secret"), jsonText(answer, "otpAuthUri"),
                            jsonTexts(answer, "recoveryCodes")};
    // A missing, null or empty secret aborts before the enrolment dialog, so the user is never
    // asked for a code with nothing to enrol.
    if (enrolment.secret.isEmpty())
        throw StateError(QStringLiteral("Server tidak mengirim secret Authenticator"));
    PlatformServices* platform = m_workspace->plugins().services;
    // Copying from the dialog goes through the platform services, captured by pointer.
    auto showing =
        askTotpEnrolmentCode(this, std::move(enrolment), [platform](const QString& text) { platform->copyText(text); });
    const std::optional<QString> code = co_await std::move(showing);
    // Dismissing the enrolment dialog skips confirmMfa, and no success notice is shown.
    if (!self || !code)
        co_return;
    auto confirming = sync->confirmMfa(*code);
    co_await std::move(confirming);
    if (!self)
        co_return;
    notify(tx(QStringLiteral("TOTP Authenticator berhasil diaktifkan."),
              QStringLiteral("TOTP Authenticator has been enabled.")));
}

}  // namespace tessaly
