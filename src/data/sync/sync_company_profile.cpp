/*
 * Keeps the local company profile and the server's copy aligned, and caches the server's pictures
 * on disk. syncCompanyProfile reads the stored profile and fetches the server's. When the server
 * has none, it pushes the local profile and reads again; otherwise it rebuilds the local profile
 * from the server's fields. Pictures come down through cacheCompanyAsset, and uploadCompanyAssets
 * sends locally chosen pictures after the queued profile has been pushed. After awaits, the
 * service is re-checked through a QPointer before its members are used again. Downloaded pictures
 * are saved under names containing "-cloud.", which is how the upload step tells them apart from
 * pictures picked on this device.
 */
#include "data/sync/sync_service.h"

#include "core/app_error.h"
#include "data/database/branch_store.h"
#include "data/database/company_profile_outbox.h"
#include "data/sync/cloud_session.h"
#include "data/sync/sync_image_names.h"
#include "data/sync/sync_image_transfer.h"
#include "domain/json_reading.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

constexpr auto kProfileTimeout = 15s;
constexpr auto kCompanyAssetDownloadTimeout = 15s;
// Reads of the profile after pushing the local one to a server that had none. A server that still answers 404
// (it refused the queued profile) leaves the local profile as it is.
constexpr int kProfileReadsAfterPush = 1;

const QString kProfilePath = QStringLiteral("/api/v1/company-profile");
const QString kAssetPrefix = QStringLiteral("/api/v1/company-profile/assets/");

// A present, non-null value as text; empty otherwise.
QString profileText(const Json& profile, const char* key)
{
    return jsonTextOrEmpty(jsonMember(profile, key));
}

// Picks the extension from the lowercased URL path: ".../logo.PNG" gives png, ".webp" gives webp,
// and anything else, including ".jpeg" or no extension at all, falls back to jpg.
QString cachedAssetExtension(const QUrl& url)
{
    const QString path = url.path().toLower();
    if (path.endsWith(QLatin1String(".png")))
        return QStringLiteral("png");
    if (path.endsWith(QLatin1String(".webp")))
        return QStringLiteral("webp");
    return QStringLiteral("jpg");
}

}  // namespace

QCoro::Task<std::optional<CompanyProfile>> SyncService::syncCompanyProfile()
{
    const QPointer<SyncService> self(this);
    BranchStore store(m_database);
    // Trace with a local profile and a server answering 404: pass 0 saves and pushes the local
    // profile, then loops; pass 1 gets 404 again and returns the local profile, because
    // readsAfterPush has reached kProfileReadsAfterPush. With no local profile, a 404 returns the
    // empty value at once.
    for (int readsAfterPush = 0;; ++readsAfterPush) {
        auto localReading = store.companyProfile();
        const std::optional<CompanyProfile> local = co_await std::move(localReading);
        requireAlive(self);
        auto linking = linkedServer();
        const std::optional<LinkedServer> linked = co_await std::move(linking);
        requireAlive(self);
        // An unlinked device never contacts the server and just gets what is stored.
        if (!linked)
            co_return local;
        const CentralRequest request{
            "GET", linked->base + kProfilePath, linked->deviceId, std::nullopt, false, {}, {}, kProfileTimeout};
        auto sending = sendCentral(*m_network, request);
        const HttpAnswer answer = co_await std::move(sending);
        requireAlive(self);

        if (answer.status == 404) {
            if (!local || readsAfterPush >= kProfileReadsAfterPush)
                co_return local;
            // The local profile is re-saved, pending work is pushed and its pictures are uploaded,
            // after which the loop reads the server again.
            auto saving = store.saveCompanyProfile(*local);
            co_await std::move(saving);
            requireAlive(self);
            auto pushing = syncPending();
            co_await std::move(pushing);
            requireAlive(self);
            auto uploading = uploadCompanyAssets(*local);
            co_await std::move(uploading);
            requireAlive(self);
            continue;
        }
        // Any status other than 200 or 404 ends the sync with an error and leaves the stored
        // profile untouched.
        if (answer.status != 200)
            throw StateError(QStringLiteral("Sinkron profil perusahaan gagal (HTTP %1)").arg(answer.status));
        const Json server = parseJson(answer.body);
        if (!server.is_object())
            throw StateError(QStringLiteral("Format respons server tidak valid"));

        // The server's profile must not replace a local change that it has not received yet.
        CompanyProfileOutbox outbox(m_database);
        auto checking = outbox.hasPendingUpload();
        const bool localChangeWaiting = co_await std::move(checking);
        requireAlive(self);
        if (localChangeWaiting)
            co_return local;

        // A missing, refused or failed picture yields nullopt, and the merge below then keeps the
        // local path for that picture.
        auto logoCaching = cacheCompanyAsset(profileText(server, "logo_url"), QStringLiteral("logo"));
        const std::optional<QString> logo = co_await std::move(logoCaching);
        requireAlive(self);
        auto qrisCaching = cacheCompanyAsset(profileText(server, "qris_image_url"), QStringLiteral("qris"));
        const std::optional<QString> qris = co_await std::move(qrisCaching);
        requireAlive(self);

        CompanyProfile profile;
        const Json& name = jsonMember(server, "name");
        // A null or absent name falls back to the local name, then to a fixed default; every other
        // text field takes the server's value and becomes empty when the server omits it.
        profile.name = !name.is_null() ? jsonText(name) : local ? local->name : QStringLiteral("Perusahaan");
        profile.legalName = profileText(server, "legal_name");
        profile.address = profileText(server, "address");
        profile.phone = profileText(server, "phone");
        profile.email = profileText(server, "email");
        profile.taxId = profileText(server, "tax_id");
        profile.logoPath = logo.value_or(local ? local->logoPath : QString());
        profile.receiptFooter = profileText(server, "receipt_footer");
        profile.qrisImagePath = qris.value_or(local ? local->qrisImagePath : QString());
        profile.qrisMerchantName = profileText(server, "qris_merchant_name");
        profile.qrisNmid = profileText(server, "qris_nmid");

        auto saving = store.saveCompanyProfile(profile, std::nullopt, false);
        co_await std::move(saving);
        co_return profile;
    }
}

QCoro::Task<std::optional<QString>> SyncService::cacheCompanyAsset(QString url, QString kind)
{
    // Returns nullopt without any download when the server names no picture, the device is
    // unlinked, or the URL fails the same-origin check against the asset prefix.
    if (url.isEmpty())
        co_return std::nullopt;
    const QPointer<SyncService> self(this);
    auto linking = linkedServer();
    const std::optional<LinkedServer> server = co_await std::move(linking);
    requireAlive(self);
    if (!server)
        co_return std::nullopt;
    const std::optional<QUrl> approved = sameOriginPictureUrl(server->base, url, kAssetPrefix);
    if (!approved)
        co_return std::nullopt;

    auto downloading = downloadServerPicture(*approved, server->deviceId, kCompanyAssetDownloadTimeout);
    const std::optional<QByteArray> picture = co_await std::move(downloading);
    requireAlive(self);
    if (!picture)
        co_return std::nullopt;
    // The file name is fixed per kind, e.g. "logo-cloud.png", so each sync writes to the same path
    // for that kind and extension.
    const QString target = QDir(pictureFolder(QStringLiteral("company-assets")))
                               .filePath(kind + QStringLiteral("-cloud.") + cachedAssetExtension(*approved));
    writePictureFile(target, *picture);
    co_return target;
}

QCoro::Task<> SyncService::uploadCompanyAssets(CompanyProfile profile)
{
    const QPointer<SyncService> self(this);
    auto linking = linkedDeviceId();
    const bool linked = (co_await std::move(linking)).has_value();
    requireAlive(self);
    if (!linked)
        co_return;
    // A queued profile reaches the server before its pictures.
    auto pushing = syncPending();
    co_await std::move(pushing);
    requireAlive(self);

    // Only the logo and QRIS pictures are considered, each uploaded to the asset prefix plus its
    // kind, e.g. ".../assets/logo".
    for (const auto& [kind, path] : {std::pair{QStringLiteral("logo"), profile.logoPath},
                                     std::pair{QStringLiteral("qris"), profile.qrisImagePath}}) {
        // Skips empty paths, pictures that came from the server (the "-cloud." marker set by
        // cacheCompanyAsset) and paths that are no longer regular files.
        if (path.isEmpty() || path.contains(QLatin1String("-cloud.")) || !QFileInfo(path).isFile())
            continue;
        auto uploading = uploadMultipart({}, path, kAssetPrefix + kind);
        co_await std::move(uploading);
        requireAlive(self);
    }
}

}  // namespace tessaly
