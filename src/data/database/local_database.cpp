/*
 * Opens and holds the terminal's one SQLite connection and hands out the stores that use it.
 * database() opens lazily: the file is repaired or created and the connection opened off the main
 * thread, then prepared with seed values while progress is relayed to the main thread. Concurrent
 * callers share one pending open through a QFuture, and a successful result is cached for later
 * calls. OpenState is copied into each call, so an open that finishes after this object is gone
 * still writes into live state. openOther prepares any other file the same way, without caching or
 * progress.
 */
#include "data/database/local_database.h"

#include "data/database/account_store.h"
#include "data/database/audit_store.h"
#include "data/database/backup_store.h"
#include "data/database/branch_store.h"
#include "data/database/closing_store.h"
#include "data/database/commercial_cache.h"
#include "data/database/finance_store.h"
#include "data/database/master_data_import.h"
#include "data/database/outbox_store.h"
#include "data/database/party_store.h"
#include "data/database/product_store.h"
#include "data/database/purchase_draft_store.h"
#include "data/database/purchase_store.h"
#include "data/database/sales_store.h"
#include "data/database/server_master_data.h"
#include "data/database/service_request_store.h"
#include "data/database/settings_store.h"
#include "data/database/shift_store.h"
#include "data/database/stock_store.h"

#include "core/async.h"
#include "core/clock.h"
#include "data/database/backup_files.h"
#include "data/database/data_folder.h"
#include "data/database/database_opening.h"
#include "data/database/database_swap.h"
#include "data/database/schema.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QMetaObject>
#include <QPromise>
#include <QUuid>

#include <qcoro/qcorofuture.h>

#include <exception>
#include <functional>
#include <optional>

namespace tessaly {

using ConnectionPointer = std::shared_ptr<Connection>;

// Shared with the tasks in flight, so that an open that outlives its LocalDatabase touches nothing freed.
struct LocalDatabase::OpenState {
    // Reused only while isOpen() holds; close() clears it.
    ConnectionPointer connection;
    // The future every caller waits on while an open is in flight; cleared once that open settles.
    std::optional<QFuture<ConnectionPointer>> pendingOpen;
    // Rises with each open started, letting a waiter tell whether pendingOpen still belongs to the
    // open it awaited.
    quint64 openCount = 0;
};

namespace {

// Hands the share an update has reached, on the database thread, to the reporter on the main thread, once a percent.
// Nothing reaches a reporter that is gone meanwhile.
std::function<void(double)> relayedToMainThread(std::weak_ptr<const std::function<void(double)>> reporter)
{
    // With no reporter, or no application to deliver calls to the main thread, it returns an empty
    // function instead of a relay.
    if (reporter.expired() || !QCoreApplication::instance())
        return {};
    // Shared by copies of the relay; starting at -1 lets the first report, 0 percent, through.
    auto lastPercent = std::make_shared<int>(-1);
    return [reporter = std::move(reporter), lastPercent](double share) {
        // int() truncates: shares 0.123 and 0.129 both give 12, so the second is dropped, while
        // 0.13 passes as 13.
        const int percent = int(share * 100);
        if (percent == *lastPercent)
            return;
        *lastPercent = percent;
        // Queued to the application object, so the reporter runs on the main thread; the weak
        // pointer is locked on arrival, dropping reports for a reporter replaced or destroyed
        // meanwhile.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [reporter, share] {
                if (const auto report = reporter.lock())
                    (*report)(share);
            },
            Qt::QueuedConnection);
    };
}

// The live file, once what a stopped restore or reset left is repaired; a missing file is made for the owner
// alone, so that SQLite gives its log and journal the same rights.
QString openableDatabaseFile(const PlatformServices& platform)
{
    const QString path = databaseFilePath(platform);
    // Runs before the existence check, because the repair may bring back or remove the live file.
    recoverDatabaseFolder(platform, path);
    if (QFileInfo::exists(path)) {
        restrictToOwner(path);
    } else {
        createPrivateFile(path);
    }
    // The folder is restricted on each open, existing or new.
    restrictToOwner(QFileInfo(path).absolutePath());
    return path;
}

QCoro::Task<ConnectionPointer> openConnection(std::function<QString()> locate, SeedValues seeds,
                                              std::function<void(double)> updating = {})
{
    // locate runs off the main thread too, so the repair and file creation do not block it.
    auto opening = runOffThread([locate] { return Connection::open(locate()); });
    const ConnectionPointer connection = co_await std::move(opening);
    auto preparing = connection->run([seeds, updating = std::move(updating)](Connection& opened) {
        prepareOpenedDatabase(opened, seeds, updating);
    });
    std::exception_ptr failure;
    try {
        co_await std::move(preparing);
    } catch (...) {
        failure = std::current_exception();
    }
    // A connection whose preparation fails is closed before the error propagates; the caller never
    // gets a half-prepared connection.
    if (failure) {
        connection->close();
        std::rethrow_exception(failure);
    }
    co_return connection;
}

QCoro::Task<> settle(QCoro::Task<ConnectionPointer> opening, QPromise<ConnectionPointer> promise)
{
    try {
        promise.addResult(co_await std::move(opening));
    } catch (...) {
        promise.setException(std::current_exception());
    }
    // Reached after both result and error, so every waiter on the future wakes.
    promise.finish();
}

QFuture<ConnectionPointer> startOpen(QCoro::Task<ConnectionPointer> opening)
{
    QPromise<ConnectionPointer> promise;
    QFuture<ConnectionPointer> future = promise.future();
    // Started before settle runs, so the future counts as running from the moment it is handed
    // out.
    promise.start();
    // Runs on by itself; the promise carries its result or error to every waiter.
    settle(std::move(opening), std::move(promise));
    return future;
}

}  // namespace

// The admin PIN is the argument if not empty, else the configured one, else a random UUID as 32
// hex digits without braces or hyphens.
LocalDatabase::LocalDatabase(const PlatformServices& platform, const Clock& clock, QString initialAdminPin)
    : m_platform(platform),
      m_clock(clock),
      m_initialAdminPin(!initialAdminPin.isEmpty()               ? std::move(initialAdminPin)
                        : !configuredInitialAdminPin().isEmpty() ? configuredInitialAdminPin()
                                                                 : QUuid::createUuid().toString(QUuid::Id128)),
      m_state(std::make_shared<OpenState>())
{
}

LocalDatabase::~LocalDatabase() = default;

// A new shared object each time: relays made earlier hold weak pointers to the old one and stop
// delivering. Only opens started afterwards use the new reporter.
void LocalDatabase::setUpdateProgress(std::function<void(double)> report)
{
    m_updateProgress = std::make_shared<const std::function<void(double)>>(std::move(report));
}

QCoro::Task<ConnectionPointer> LocalDatabase::database()
{
    // A local copy keeps the state alive through the awaits, even if this LocalDatabase is
    // destroyed meanwhile.
    const std::shared_ptr<OpenState> state = m_state;
    // A copy: QCoro's co_return moves from a non-const lvalue.
    if (state->connection && state->connection->isOpen())
        co_return ConnectionPointer(state->connection);
    if (!state->pendingOpen) {
        const PlatformServices& platform = m_platform;
        state->pendingOpen = startOpen(openConnection([&platform] { return openableDatabaseFile(platform); },
                                                      SeedValues{m_initialAdminPin, m_clock.now()},
                                                      relayedToMainThread(m_updateProgress)));
        ++state->openCount;
    }
    // Taken before the await, while pendingOpen is known to be the open being awaited.
    const quint64 awaitedOpen = state->openCount;
    const QFuture<ConnectionPointer> pending = *state->pendingOpen;

    ConnectionPointer connection;
    std::exception_ptr failure;
    try {
        connection = co_await pending;
    } catch (...) {
        failure = std::current_exception();
    }
    // Cleared only if no newer open began: if open 1 fails, its first waiter clears it and a new
    // call starts open 2 with openCount 2, a late waiter of open 1 (awaitedOpen 1) leaves open 2
    // alone. Clearing after a failure lets the next call retry.
    if (state->pendingOpen && state->openCount == awaitedOpen)
        state->pendingOpen.reset();
    if (failure)
        std::rethrow_exception(failure);
    // Every waiter stores the same connection. close() does not cancel an open in flight, so its
    // waiters store the connection again when it finishes.
    state->connection = connection;
    co_return connection;
}

QCoro::Task<ConnectionPointer> LocalDatabase::openOther(QString path)
{
    // Unlike database(), the path is used as given, without repair or permission steps, and the
    // result is neither shared nor cached.
    return openConnection([path] { return path; }, SeedValues{m_initialAdminPin, m_clock.now()});
}

// Derived from the platform on each call; nothing is cached.
QString LocalDatabase::supportDirectory() const
{
    return dataFolder(m_platform);
}

QString LocalDatabase::databasePath() const
{
    return databaseFilePath(m_platform);
}

// The next database() call opens the file afresh.
void LocalDatabase::close()
{
    if (m_state->connection)
        m_state->connection->close();
    m_state->connection.reset();
}

// Each accessor builds a new store bound to this database; the store must not outlive it.
AccountStore LocalDatabase::accounts()
{
    return AccountStore(*this);
}

AuditStore LocalDatabase::audit()
{
    return AuditStore(*this);
}

BackupStore LocalDatabase::backups()
{
    return BackupStore(*this);
}

BranchStore LocalDatabase::branches()
{
    return BranchStore(*this);
}

MasterDataImport LocalDatabase::masterDataImport()
{
    return MasterDataImport(*this);
}

OutboxStore LocalDatabase::outbox()
{
    return OutboxStore(*this);
}

PartyStore LocalDatabase::parties()
{
    return PartyStore(*this);
}

ProductStore LocalDatabase::products()
{
    return ProductStore(*this);
}

PurchaseDraftStore LocalDatabase::purchaseDrafts()
{
    return PurchaseDraftStore(*this);
}

PurchaseStore LocalDatabase::purchasing()
{
    return PurchaseStore(*this);
}

SalesStore LocalDatabase::sales()
{
    return SalesStore(*this);
}

ServerMasterData LocalDatabase::serverMasterData()
{
    return ServerMasterData(*this);
}

ServiceRequestStore LocalDatabase::serviceRequests()
{
    return ServiceRequestStore(*this);
}

SettingsStore LocalDatabase::settings()
{
    return SettingsStore(*this);
}

ShiftStore LocalDatabase::shifts()
{
    return ShiftStore(*this);
}

StockStore LocalDatabase::stock()
{
    return StockStore(*this);
}

CommercialCache LocalDatabase::commercialCache()
{
    return CommercialCache(*this);
}

// FinanceStore keeps only this reference, so making one per call costs next to nothing.
FinanceStore LocalDatabase::finance()
{
    return FinanceStore(*this);
}

ClosingStore LocalDatabase::closings()
{
    return ClosingStore(*this);
}

}  // namespace tessaly
