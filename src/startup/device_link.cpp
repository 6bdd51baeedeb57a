/*
 * Handles the server side of linking this device to an existing company, then stores the result
 * locally and runs the first sync. Every reply passes through replyObject and the text helpers,
 * which turn non-JSON, a non-object, or a missing, null-where-required or non-string field into
 * the same incompleteReply StateError. A status other than 200 goes through refusal instead. The
 * branch ID from previewDeviceLink is what linkDevice sends as expectedBranchId, and linkDevice
 * and signInLinkedAccount both reject an answer for an account other than the one typed.
 */
#include "startup/device_link.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/timestamp.h"
#include "data/database/account_store.h"
#include "data/database/branch_store.h"
#include "data/database/device_record.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "data/sync/sync_service.h"
#include "startup/cloud_login.h"
#include "startup/company_setup_request.h"
#include "workspace/workspace_support.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

// Passed to the login call as its time limit.
constexpr auto kSignInTimeout = 12s;

// Preview and link send these same four fields, including the PIN. linkDevice adds
// expectedBranchId on top of them.
Json linkBody(const DeviceLinkRequest& request)
{
    return Json{{"deviceId", toStdString(request.deviceId)},
                {"deviceName", toStdString(request.deviceName)},
                {"userId", toStdString(request.userId)},
                {"pin", toStdString(request.pin)}};
}

// The server's own words for a refusal when it gave them, else its status.
StateError refusal(const HttpAnswer& answer)
{
    // "message" is tried before "error", and empty strings are skipped. A 403 with
    // {"error":"locked"} gives "locked", while a 500 with a non-JSON body gives the status text
    // with 500.
    try {
        const Json reply = parseJson(answer.body);
        if (reply.is_object()) {
            for (const char* key : {"message", "error"}) {
                const auto found = reply.find(key);
                if (found != reply.end() && found->is_string() && !found->get<std::string>().empty())
                    return StateError(fromStdString(found->get<std::string>()));
            }
        }
    } catch (const FormatError&) {
        // No JSON: the status speaks.
    }
    return StateError(QStringLiteral("Server menolak permintaan (HTTP %1)").arg(answer.status));
}

// Saving another account's answer would link the device for that account and give it the typed PIN.
void requireAnswerFor(const QString& answeredUserId, const QString& typedUserId)
{
    // This is an exact, case-sensitive comparison of the two IDs.
    if (answeredUserId != typedUserId)
        throw StateError(tx(QStringLiteral("Server menjawab untuk akun lain. Perangkat tidak dihubungkan."),
                            QStringLiteral("The server answered for another account. The device was not linked.")));
}

StateError incompleteReply()
{
    return StateError(QStringLiteral("Jawaban server tidak lengkap. Perbarui server, lalu coba lagi."));
}

// The reply as a JSON object, or the refusal of an incomplete reply.
Json replyObject(const HttpAnswer& answer)
{
    // A body that fails to parse and a parsed value that is not an object both become the same
    // incomplete-reply error.
    Json reply;
    try {
        reply = parseJson(answer.body);
    } catch (const FormatError&) {
        throw incompleteReply();
    }
    if (!reply.is_object())
        throw incompleteReply();
    return reply;
}

// A missing key or a JSON null gives nullopt. Any other non-string, such as the number 7, throws
// rather than being converted.
std::optional<QString> optionalText(const Json& object, const char* key)
{
    const auto found = object.find(key);
    if (found == object.end() || found->is_null())
        return std::nullopt;
    if (!found->is_string())
        throw incompleteReply();
    return fromStdString(found->get<std::string>());
}

// An empty string passes here. Only requiredId rejects blank values.
QString requiredText(const Json& object, const char* key)
{
    const auto text = optionalText(object, key);
    if (!text)
        throw incompleteReply();
    return *text;
}

// An identifier the set-up stores as a key: present and not blank.
QString requiredId(const Json& object, const char* key)
{
    const QString id = requiredText(object, key);
    if (id.trimmed().isEmpty())
        throw incompleteReply();
    return id;
}

}  // namespace

QCoro::Task<DeviceLinkPreview> previewDeviceLink(Clock& clock, DeviceLinkRequest request)
{
    auto previewing =
        companySetupRequest(clock, request.server, kDeviceLinkPreviewPath, toJsonBytes(linkBody(request)));
    const HttpAnswer answer = co_await std::move(previewing);
    // Checked before the general non-200 case, so a server without the preview endpoint gets the
    // update message instead of a refusal.
    if (answer.status == 404 || answer.status == 405)
        throw StateError(tx(QStringLiteral("Server perlu diperbarui agar perusahaan dapat diverifikasi."),
                            QStringLiteral("Update the server to enable company verification.")));
    if (answer.status != 200)
        throw refusal(answer);
    const Json reply = replyObject(answer);
    co_return DeviceLinkPreview{requiredText(reply, "companyName"), requiredId(reply, "branchId"),
                                requiredText(reply, "branchName")};
}

QCoro::Task<LinkedCompany> linkDevice(Clock& clock, DeviceLinkRequest request, QString expectedBranchId)
{
    Json body = linkBody(request);
    body["expectedBranchId"] = toStdString(expectedBranchId);
    auto linking = companySetupRequest(clock, request.server, kDeviceLinkPath, toJsonBytes(body));
    const HttpAnswer answer = co_await std::move(linking);
    if (answer.status != 200)
        throw refusal(answer);
    const Json reply = replyObject(answer);
    // Only branchAddress may be absent, and it becomes an empty string. Both IDs must be
    // non-blank.
    LinkedCompany company{requiredText(reply, "companyName"), requiredId(reply, "branchId"),
                          requiredText(reply, "branchName"),  optionalText(reply, "branchAddress").value_or(QString()),
                          requiredId(reply, "userId"),        requiredText(reply, "userName"),
                          requiredText(reply, "role")};
    requireAnswerFor(company.userId, request.userId);
    co_return company;
}

QCoro::Task<> saveLinkedCompany(LocalDatabase& database, QString server, LinkedCompany company, QString pin)
{
    // The steps run one after another, so a failing write stops every later one. The device link
    // is saved right after the server address, before any company data.
    SettingsStore settings(database);
    auto savingServer = settings.saveServerUrl(server);
    co_await std::move(savingServer);
    auto savingLink = saveDeviceLink(database);
    co_await std::move(savingLink);

    CompanyProfile profile;
    profile.name = company.companyName;
    profile.receiptFooter = QStringLiteral("Terima kasih atas kunjungan Anda");
    BranchStore branches(database);
    auto savingProfile = branches.saveCompanyProfile(profile, std::nullopt, false);
    co_await std::move(savingProfile);
    const Branch branch{company.branchId,
                        company.branchName,
                        company.branchAddress,
                        QString(),
                        QString(),
                        QStringLiteral("Asia/Jakarta"),
                        true};
    auto savingBranch = branches.saveBranch(branch, false);
    co_await std::move(savingBranch);
    AccountStore accounts(database);
    // The typed PIN is stored with the linked account's name and role, so this account can then
    // sign in on this device.
    auto savingAccount = accounts.saveCashier(Cashier{company.userId, company.userName, pin, company.role, true});
    co_await std::move(savingAccount);
}

// A missing status means the server was never reached and raises a NetworkError. Any other status
// except 200 goes to refusal with the body the server sent. Zoneless expiry times are read as UTC,
// and an unparsable one counts as an incomplete reply.
QCoro::Task<std::shared_ptr<CloudSession>> signInLinkedAccount(CloudLoginClient& client, Clock& clock,
                                                               DeviceLinkRequest request)
{
    auto signingIn = client.login(request.server, request.deviceId, request.userId, request.pin, kSignInTimeout);
    const AuthReply reply = co_await std::move(signingIn);
    if (!reply.status)
        throw NetworkError(QStringLiteral("Server sign-in failed: no connection"));
    if (*reply.status != 200)
        throw refusal(HttpAnswer{*reply.status, {}, reply.body});
    // The body is wrapped as a 200 answer so the same object check as the link replies can be
    // reused.
    const Json answer = replyObject(HttpAnswer{200, {}, reply.body});
    requireAnswerFor(requiredId(answer, "userId"), request.userId);
    const auto accessExpiry = tryParseIso(requiredText(answer, "expiresAt"), ZonelessAs::Utc);
    const auto refreshExpiry = tryParseIso(requiredText(answer, "refreshExpiresAt"), ZonelessAs::Utc);
    if (!accessExpiry || !refreshExpiry)
        throw incompleteReply();
    co_return std::make_shared<CloudSession>(clock, requiredText(answer, "token"), requiredText(answer, "refreshToken"),
                                             *accessExpiry, *refreshExpiry);
}

QCoro::Task<QString> runInitialSync(LocalDatabase& database, CloudSession& session, QString deviceId, Clock& clock,
                                    QString branchId)
{
    // A sync failure, including one raised while building the SyncService, is kept as text rather
    // than thrown.
    QString failure;
    try {
        SyncService sync(
            database, session, [deviceId] { return readyText(deviceId); }, clock);
        auto syncing = sync.syncTwoWay(branchId, false);
        co_await std::move(syncing);
    } catch (const std::exception& error) {
        failure = setupMessage(error);
    }
    SettingsStore settings(database);
    // The text is saved even when empty, which clears an earlier failure. A failure of this save
    // is not caught and reaches the caller.
    auto saving = settings.saveSetting(QStringLiteral("last_initial_sync_error"), failure);
    co_await std::move(saving);
    co_return failure;
}

}  // namespace tessaly
