/*
 * Keeps a per-workspace cache of party balances and reads and saves party and user photos. On the
 * first request, partyBalances runs a single fill through the shared fetch's flight, and every
 * later request gets a copy of the stored map. The fill asks the server for customer invoices and
 * supplier bills at the same time and marks a server-built map with kServerBalancesKey. If either
 * listing fails, or its rows are malformed, the fill builds the map from local open receivables
 * and the purchase list. Photos are written as timestamped files, and a setting keyed by kind and
 * id points to each file.
 */
#include "workspace/workspace.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "core/timestamp.h"
#include "data/database/local_database.h"
#include "data/database/sales_store.h"
#include "data/database/settings_store.h"
#include "data/sync/photo_asset.h"
#include "data/sync/single_flight.h"
#include "data/sync/sync_service.h"
#include "platform/platform_services.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>

#include <exception>
#include <utility>

namespace tessaly {

// Owned through shared_ptr by both the workspace and the running fill, so the fill can store its
// result even if the caller's frame is gone; balances stays empty until a fill completes.
struct Workspace::PartyBalanceFetch {
    SingleFlight flight;
    std::optional<PartyBalances> balances;
};

namespace {

// Awaits a list that was asked for together with another; its failure is kept, so both are awaited before the
// fetch falls back.
QCoro::Task<QList<Json>> settledList(QCoro::Task<QList<Json>>& listing, std::exception_ptr& failure)
{
    // Only the first failure is recorded, so the second list is still awaited after the first one
    // fails.
    try {
        co_return co_await std::move(listing);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    // The empty list is only a placeholder: a recorded failure makes the caller ignore it.
    co_return QList<Json>();
}

}  // namespace

QCoro::Task<PartyBalances> Workspace::partyBalances()
{
    // Created lazily on the first call.
    if (!m_partyBalances)
        m_partyBalances = std::make_shared<PartyBalanceFetch>();
    // The local shared_ptr keeps the fetch alive across the await below.
    const std::shared_ptr<PartyBalanceFetch> fetch = m_partyBalances;
    if (!fetch->balances) {
        // A QPointer rather than this, so the fill can tell the workspace was destroyed before it
        // ran.
        const QPointer<Workspace> self(this);
        std::function<QCoro::Task<>()> start = [self, fetch]() -> QCoro::Task<> {
            return fillPartyBalances(self, fetch);
        };
        auto joining = fetch->flight.join(std::move(start));
        co_await std::move(joining);
    }
    // A copy: returning the held map itself would move it out of the cache.
    PartyBalances balances = *fetch->balances;
    co_return balances;
}

// Takes both by value so they outlive the frame of the caller that started the fill.
QCoro::Task<> Workspace::fillPartyBalances(QPointer<Workspace> self, std::shared_ptr<PartyBalanceFetch> fetch)
{
    if (!self)
        throw StateError(QStringLiteral("Jendela kasir sudah ditutup"));
    auto fetching = self->fetchPartyBalances();
    // Stored only after the fetch has returned, so a thrown fetch leaves balances empty.
    fetch->balances = co_await std::move(fetching);
}

QCoro::Task<PartyBalances> Workspace::fetchPartyBalances()
{
    // Only these are used once the server has answered: the window may be gone by then.
    LocalDatabase& db = database();
    const QList<Purchase> purchases = m_data.purchaseList;
    // Percent-encoded because it is appended to a query string.
    const QString branch = QString::fromLatin1(QUrl::toPercentEncoding(m_data.activeBranchId));

    PartyBalances balances;
    std::exception_ptr failure;
    auto invoicesListing = sync().financialList(QStringLiteral("/customer-invoices?branchId=") + branch);
    auto billsListing = sync().financialList(QStringLiteral("/supplier-bills?branchId=") + branch);
    // Both listings were created above before either is awaited, so the two requests are in flight
    // together.
    auto invoicesSettling = settledList(invoicesListing, failure);
    const QList<Json> invoices = co_await std::move(invoicesSettling);
    auto billsSettling = settledList(billsListing, failure);
    const QList<Json> bills = co_await std::move(billsSettling);
    // Server figures are used only when both listings succeeded.
    if (!failure) {
        try {
            addServerPartyBalances(balances, invoices, bills);
            // Marks the map as built from the server rather than from local data.
            balances.insert(kServerBalancesKey, 1);
            co_return balances;
        } catch (const FormatError&) {
        }
    }
    // Local figures alone: adding them to server rows already counted would count those parties twice.
    SalesStore sales(db);
    auto receivablesReading = sales.openReceivableAmounts();
    const QList<Row> receivables = co_await std::move(receivablesReading);
    co_return localPartyBalances(receivables, purchases);
}

QCoro::Task<std::optional<QString>> Workspace::partyPhoto(QString kind, QString id)
{
    // The setting key has the form "<kind>_photo_<id>", for example "customer_photo_42".
    SettingsStore settings(database());
    auto reading = settings.setting(kind + QStringLiteral("_photo_") + id);
    const std::optional<QString> file = co_await std::move(reading);
    // A recorded path whose file has since been deleted counts as having no photo.
    if (!file || file->isEmpty() || !QFileInfo::exists(*file))
        co_return std::nullopt;
    co_return file;
}

QCoro::Task<> Workspace::savePartyPhoto(QString kind, QString id, QString picture)
{
    return savePhoto(QStringLiteral("party-photos"), std::move(kind), std::move(id), std::move(picture));
}

QCoro::Task<> Workspace::saveUserPhoto(QString id, QString picture)
{
    return savePhoto(QStringLiteral("user-photos"), QStringLiteral("user"), std::move(id), std::move(picture));
}

// Steps run in a fixed order (create the folder, write the file, point the setting at it, clear
// the conflict key), so a failed write leaves the earlier setting unchanged.
QCoro::Task<> Workspace::savePhoto(QString folderName, QString kind, QString id, QString picture)
{
    LocalDatabase& db = database();
    const QString folder = QDir(platform().applicationSupportDir()).filePath(folderName);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder))
        throw StateError(QStringLiteral("Gagal membuat folder ") + QDir::toNativeSeparators(folder));
    // The name uses microseconds since the epoch, for example "user-1712345678901234.jpg", so a
    // new photo does not overwrite an older file.
    const QString name = kind + QLatin1Char('-') + QString::number(epochMicros(clock().now())) + QStringLiteral(".jpg");
    const QString target = QDir::toNativeSeparators(QDir(folder).filePath(name));
    auto preparing = preparePhotoAsset(picture, target);
    co_await std::move(preparing);
    SettingsStore settings(db);
    auto pointing = settings.saveSetting(kind + QStringLiteral("_photo_") + id, target);
    co_await std::move(pointing);
    // An empty value clears the "_photo_conflict_" key for the same kind and id.
    auto clearing = settings.saveSetting(kind + QStringLiteral("_photo_conflict_") + id, QString());
    co_await std::move(clearing);
}

}  // namespace tessaly
