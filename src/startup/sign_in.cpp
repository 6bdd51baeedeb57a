/*
 * Decides one sign-in. signIn checks the PIN locally when the id is the selected account's. An
 * unlinked installation answers from that result alone; a linked one asks the cloud login client,
 * possibly creating the owner's account there and trying again. A readable 200 answer is checked
 * against the requested id and saved as the local account. A missing, unreadable, 401 or disturbed
 * answer falls back to a device-only user with an empty session when the local PIN matched.
 */
#include "startup/sign_in.h"

#include "core/app_locale.h"
#include "core/clock.h"
#include "core/json.h"
#include "core/timestamp.h"
#include "data/database/account_store.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "startup/cloud_login.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

const QString kUnverified = QStringLiteral("Akun belum dapat diverifikasi. Silakan coba lagi saat layanan tersedia.");
const QString kServerUnavailable = QStringLiteral("Server tidak tersedia dan PIN belum tersimpan di perangkat ini");

QString noPinHereMessage()
{
    return tx(QStringLiteral("PIN akun ini belum tersimpan di perangkat ini, sehingga akun ini tidak dapat masuk "
                             "tanpa server."),
              QStringLiteral("This account has no PIN stored on this device, so it cannot sign in without the "
                             "server."));
}

// Statuses after which a matching local PIN still lets the user work on this device.
bool isDisturbedService(int status)
{
    static constexpr std::array kStatuses{408, 425, 429, 500, 502, 503, 504, 526};
    return std::find(kStatuses.begin(), kStatuses.end(), status) != kStatuses.end();
}

// The role comparison ignores case and surrounding spaces: " admin ", "Owner" and "PEMILIK" pass,
// and every other role fails.
bool mayBootstrapOwner(const Cashier& account)
{
    const QString role = account.role.trimmed().toUpper();
    return role == QLatin1String("ADMIN") || role == QLatin1String("PEMILIK") || role == QLatin1String("OWNER");
}

std::shared_ptr<CloudSession> emptySession(Clock& clock)
{
    // A local-only session: both tokens are empty and both expiry times are set to now.
    const Timestamp now = clock.now();
    return std::make_shared<CloudSession>(clock, QString(), QString(), now, now);
}

std::optional<QString> text(const Json& object, const char* key)
{
    // A missing key, or a value that is not a string such as a number, counts as absent.
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string())
        return std::nullopt;
    return fromStdString(found->get<std::string>());
}

struct ServerAccount {
    Cashier cashier;
    std::shared_ptr<CloudSession> session;
};

// The account and session of a 200 answer, or nothing when the answer cannot be read.
std::optional<ServerAccount> readServerAccount(const QByteArray& body, const QString& pin, Clock& clock)
{
    Json answer;
    try {
        answer = parseJson(body);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    if (!answer.is_object())
        return std::nullopt;
    const auto token = text(answer, "token");
    const auto refreshToken = text(answer, "refreshToken");
    const auto expiresAt = text(answer, "expiresAt");
    const auto refreshExpiresAt = text(answer, "refreshExpiresAt");
    const auto userId = text(answer, "userId");
    const auto name = text(answer, "name");
    const auto role = text(answer, "role");
    // All seven fields must be strings and userId must not be blank. Both expiry times must also
    // parse, and times without a zone are read as UTC; otherwise the answer counts as unreadable.
    if (!token || !refreshToken || !expiresAt || !refreshExpiresAt || !userId || !name || !role ||
        userId->trimmed().isEmpty())
        return std::nullopt;
    const auto accessExpiry = tryParseIso(*expiresAt, ZonelessAs::Utc);
    const auto refreshExpiry = tryParseIso(*refreshExpiresAt, ZonelessAs::Utc);
    if (!accessExpiry || !refreshExpiry)
        return std::nullopt;
    return ServerAccount{Cashier{*userId, *name, pin, *role, true},
                         std::make_shared<CloudSession>(clock, *token, *refreshToken, *accessExpiry, *refreshExpiry)};
}

SignInResult refused(QString message)
{
    return {std::nullopt, std::move(message)};
}

}  // namespace

QCoro::Task<SignInResult> signIn(SignInAttempt attempt, LocalDatabase& database, CloudLoginClient& client, Clock& clock)
{
    if (attempt.accountId.isEmpty())
        co_return refused(QStringLiteral("Masukkan ID pengguna untuk masuk"));

    AccountStore accounts(database);
    bool localMatch = false;
    // The local PIN is only checked when the id is the selected account's; typing a different id
    // leaves localMatch false.
    if (attempt.selected && attempt.accountId == attempt.selected->id) {
        auto checking = accounts.authenticateCashier(attempt.accountId, attempt.pin);
        localMatch = co_await std::move(checking);
    }
    // Dereferences the selection without a check, so it is only called where it is set. Each call
    // site needs localMatch, which needs a selection; past the next check, an unlinked attempt
    // always has one.
    const auto onThisDevice = [&](QString message) {
        return SignInResult{AuthenticatedUser{*attempt.selected, emptySession(clock)}, std::move(message)};
    };

    if (!attempt.selected && !attempt.device.linked)
        co_return refused(
            QStringLiteral("Belum ada pengguna lokal. Hubungkan perangkat ke perusahaan secara online "
                           "untuk masuk dengan ID akun cloud."));
    if (!attempt.device.linked) {
        if (localMatch)
            co_return onThisDevice({});
        // When the PIN is wrong for the selected account and no PIN is stored for it, the user
        // gets a specific message; every other case is a plain PIN mismatch.
        if (attempt.accountId == attempt.selected->id) {
            auto checking = accounts.hasPinOnThisDevice(attempt.accountId);
            if (!co_await std::move(checking))
                co_return refused(noPinHereMessage());
        }
        co_return refused(QStringLiteral("PIN tidak sesuai"));
    }

    SettingsStore settings(database);
    auto addressing = settings.serverUrl();
    const QString server = co_await std::move(addressing);
    // The wait is shorter when the local PIN already matched, because that attempt can still end
    // on this device.
    const auto timeout = localMatch ? 8s : 12s;
    auto loggingIn = client.login(server, attempt.device.deviceId, attempt.accountId, attempt.pin, timeout);
    AuthReply reply = co_await std::move(loggingIn);

    // A 401 for a locally verified owner-type account asks the server to create the account. Only
    // a 201 leads to a second login; any other answer keeps the first 401.
    if (reply.status == 401 && localMatch && mayBootstrapOwner(*attempt.selected)) {
        auto bootstrapping = client.bootstrapOwner(server, attempt.device.deviceId, attempt.accountId,
                                                   attempt.selected->name, attempt.pin, timeout);
        const AuthReply created = co_await std::move(bootstrapping);
        if (created.status == 201) {
            auto again = client.login(server, attempt.device.deviceId, attempt.accountId, attempt.pin, timeout);
            reply = co_await std::move(again);
        }
    }

    if (reply.status == 200) {
        if (auto account = readServerAccount(reply.body, attempt.pin, clock)) {
            // Saving another account's answer would sign in as that account and give it this PIN.
            if (account->cashier.id != attempt.accountId)
                co_return refused(tx(QStringLiteral("Server menjawab untuk akun lain. Masuk dibatalkan; akun di "
                                                    "perangkat ini tidak diubah."),
                                     QStringLiteral("The server answered for another account. Sign-in cancelled; "
                                                    "the accounts on this device are unchanged.")));
            bool saved = true;
            try {
                auto saving = accounts.saveCashier(account->cashier);
                co_await std::move(saving);
            } catch (const std::exception&) {
                saved = false;
            }
            // A failed save still signs in when the local PIN matched; otherwise the attempt is
            // refused.
            if (saved || localMatch)
                co_return SignInResult{AuthenticatedUser{account->cashier, account->session}, {}};
            co_return refused(kServerUnavailable);
        }
        // This sends a 200 that cannot be read down the same path as no answer at all.
        reply.status.reset();  // an unreadable answer counts as none
    }
    // Example on a linked device with the server unreachable: a locally matching PIN gives a
    // device-only user with no message, and a non-matching PIN is refused.
    if (!reply.status)
        co_return localMatch ? onThisDevice({}) : refused(kServerUnavailable);
    if (*reply.status == 401)
        co_return localMatch ? onThisDevice(QStringLiteral("Login server belum tersedia untuk akun lokal ini. Masuk "
                                                           "dalam mode offline."))
                             : refused(QStringLiteral("Akun cloud atau PIN tidak sesuai"));
    // For example, a 503 with a local match signs in on this device with a notice, while a 403 is
    // refused with the unverified message whatever the local result.
    if (localMatch && isDisturbedService(*reply.status))
        co_return onThisDevice(
            QStringLiteral("Layanan sedang terganggu. Anda tetap dapat bekerja dengan data di perangkat ini."));
    co_return refused(kUnverified);
}

}  // namespace tessaly
