#pragma once

#include "core/clock.h"
#include "data/database/sqlite/connection.h"
#include "data/database/step_watcher.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <type_traits>

namespace tessaly {

class PlatformServices;
class AccountStore;
class AuditStore;
class BackupStore;
class BranchStore;
class ClosingStore;
class CommercialCache;
class FinanceStore;
class MasterDataImport;
class OutboxStore;
class PartyStore;
class ProductStore;
class PurchaseDraftStore;
class PurchaseStore;
class SalesStore;
class ServerMasterData;
class ServiceRequestStore;
class SettingsStore;
class ShiftStore;
class StockStore;

// The installation's one SQLite database: where it lives, its opening (creation, upgrade, open step) and the
// connection that every operation of the local database runs on. Area stores run their bodies through run().
//
// Every LocalDatabase of the process shares the one connection of the file. Nothing touches the disk before the
// first call of database().
class LocalDatabase {
public:
    // initialAdminPin: the PIN the seed administrator USR-001 of a new file is created with (stored hashed). When
    // empty, the installation's configured one (TESSALY_POS_INITIAL_ADMIN_PIN); without that, a random secret, so
    // the seed account cannot be signed into until the company set-up gives it the owner's PIN.
    LocalDatabase(const PlatformServices& platform, const Clock& clock, QString initialAdminPin = {});
    ~LocalDatabase();
    LocalDatabase(const LocalDatabase&) = delete;
    LocalDatabase& operator=(const LocalDatabase&) = delete;

    // The area stores. Each is a small handle that runs its operations on this database.
    AccountStore accounts();
    AuditStore audit();
    BackupStore backups();
    BranchStore branches();
    MasterDataImport masterDataImport();
    OutboxStore outbox();
    PartyStore parties();
    ProductStore products();
    PurchaseDraftStore purchaseDrafts();
    PurchaseStore purchasing();
    SalesStore sales();
    ServerMasterData serverMasterData();
    ServiceRequestStore serviceRequests();
    SettingsStore settings();
    ShiftStore shifts();
    StockStore stock();
    CommercialCache commercialCache();
    FinanceStore finance();
    ClosingStore closings();

    // The open connection. The first call opens the file; calls that arrive meanwhile share that one open and
    // its result or error. After a failure the next call tries again.
    QCoro::Task<std::shared_ptr<Connection>> database();

    // Opens another database file the way the live one is opened (creation, upgrade, open step), on a connection
    // of its own that the caller closes: a restore brings its staged copy up to date before the swap.
    QCoro::Task<std::shared_ptr<Connection>> openOther(QString path);

    // Runs body(connection) on the database thread once the file is open; returns its result or rethrows.
    template <typename Body>
    QCoro::Task<std::invoke_result_t<Body&, Connection&>> run(Body body);

    // The data folder (not created here) and the database file (its folder created, a legacy file copied once).
    QString supportDirectory() const;
    QString databasePath() const;

    // Closes the connection for every holder (reset, restore); the next call of database() opens the file again.
    void close();

    // Tells `report` on the application's main thread how far a one-off update of an older file's data has come
    // (0 to 1, a call per percent) while the file opens. Set before the open.
    void setUpdateProgress(std::function<void(double)> report);
    // Hears the steps of the restore, the resets and the backups run through this database (see StepWatcher).
    void watchSteps(StepWatcher watcher) { m_steps = std::move(watcher); }
    const StepWatcher& steps() const { return m_steps; }

    const Clock& clock() const { return m_clock; }
    // The folders of the installation (data, pictures, temporary files).
    const PlatformServices& platform() const { return m_platform; }

private:
    struct OpenState;

    const PlatformServices& m_platform;
    const Clock& m_clock;
    QString m_initialAdminPin;
    std::shared_ptr<OpenState> m_state;
    std::shared_ptr<const std::function<void(double)>> m_updateProgress;
    StepWatcher m_steps;
};

template <typename Body>
QCoro::Task<std::invoke_result_t<Body&, Connection&>> LocalDatabase::run(Body body)
{
    auto opening = database();
    const std::shared_ptr<Connection> connection = co_await std::move(opening);
    auto running = connection->run(std::move(body));
    co_return co_await std::move(running);
}

}  // namespace tessaly
