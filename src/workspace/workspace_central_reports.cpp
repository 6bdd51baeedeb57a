/*
 * Loads the central sales report and the branch's open invoices and bills from the server, and
 * orders concurrent loads and refreshes by ticket. Each run takes a ticket from
 * beginCentralReport, shows its rows through showCentralSales and finishes with endCentralReport.
 * The watermarks in m_centralReports (salesShown, balancesShown, cacheWritten) let a later
 * ticket's outcome win over an earlier one that finishes after it, and running keeps the loading
 * flag up while any run is pending. A load also writes the sales to a settings cache keyed by
 * device and server address.
 */
#include "workspace/workspace.h"

#include "core/app_error.h"
#include "core/async.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/sync/sync_service.h"
#include "domain/central_balances.h"
#include "workspace/workspace_support.h"

#include <QPointer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <exception>
#include <utility>

namespace tessaly {

namespace {

const QString kCentralTimeoutText = QStringLiteral("Server belum merespons. Periksa koneksi internet, lalu coba lagi.");
const QString kCentralFailureText =
    QStringLiteral("Laporan pusat belum dapat dimuat. Coba muat ulang; laporan lokal tetap tersedia.");
const QString kNoCentralServerText = QStringLiteral(
    "Laporan pusat memerlukan server pusat; perangkat ini belum terhubung ke server pusat. Laporan lokal tetap "
    "tersedia.");

// The error line of a failed central report load: on an installation without a central server, that it needs
// one (a reload cannot help); the time-out text for a request that timed out, the general one for everything
// else. The detail goes to the log only.
QString centralReportFailure(std::exception_ptr failure, bool linked)
{
    // Checked before the exception is looked at, so an unlinked device never logs the detail.
    if (!linked)
        return kNoCentralServerText;
    try {
        std::rethrow_exception(failure);
    } catch (const NetworkError& error) {
        logLoadFailure(QStringLiteral("central reports"), errorText(error));
        // Only a network error whose message contains "timeout" gets the time-out text; every
        // other failure gets the general one.
        if (error.message().contains(QLatin1String("timeout")))
            return kCentralTimeoutText;
    } catch (const std::exception& error) {
        logLoadFailure(QStringLiteral("central reports"), errorText(error));
    } catch (...) {
        logLoadFailure(QStringLiteral("central reports"), QStringLiteral("unknown error"));
    }
    return kCentralFailureText;
}

}  // namespace

quint64 Workspace::beginCentralReport(bool clearsError)
{
    ++m_centralReports.running;
    update([clearsError](WorkspaceData& data) {
        data.loadingCentralReports = true;
        if (clearsError)
            data.centralReportError.clear();
    });
    return ++m_centralReports.started;
}

void Workspace::showCentralSales(quint64 ticket, QList<Json> rows)
{
    // With tickets 1 and 2 running, once 2 has shown its rows (salesShown 2), rows that arrive
    // later for 1 are dropped.
    if (ticket < m_centralReports.salesShown)
        return;
    m_centralReports.salesShown = ticket;
    update([&rows](WorkspaceData& data) {
        data.serverHistoryRows = std::move(rows);
        data.centralReportError.clear();
    });
}

void Workspace::endCentralReport(quint64 ticket, const QString& failure, bool ended)
{
    --m_centralReports.running;
    // A failure is shown only by a ticket later than the last one shown, and it then claims that
    // place, so an earlier run's rows that arrive afterwards are dropped.
    const bool showFailure = !failure.isEmpty() && ticket > m_centralReports.salesShown;
    if (showFailure)
        m_centralReports.salesShown = ticket;
    update([&](WorkspaceData& data) {
        if (showFailure)
            data.centralReportError = failure;
        // Stays true while any other run, started earlier or later, is still pending.
        data.loadingCentralReports = m_centralReports.running > 0;
        // Once set, the loaded flag is never cleared here.
        data.centralReportsLoaded = data.centralReportsLoaded || ended;
    });
}

QCoro::Task<> Workspace::loadServerReports()
{
    if (!canViewCentralReports()) {
        Q_EMIT noticeRequested(QStringLiteral("Hanya Pemilik/Admin/Akuntansi yang dapat melihat laporan server"));
        co_return;
    }
    QPointer<Workspace> self(this);
    const quint64 ticket = beginCentralReport(true);
    std::exception_ptr failure;
    try {
        auto fetchingSales = sync().serverSales();
        QList<Json> sales = co_await std::move(fetchingSales);
        if (!self)
            co_return;

        // The branch is captured here so the balances are labelled with the branch they were
        // fetched for, even if another branch becomes active while they load.
        const QString branchId = m_data.activeBranchId;
        const QString branchQuery = QString::fromLatin1(QUrl::toPercentEncoding(branchId));
        auto invoicesListing = sync().financialList(QStringLiteral("/customer-invoices?branchId=") + branchQuery);
        auto billsListing = sync().financialList(QStringLiteral("/supplier-bills?branchId=") + branchQuery);
        std::exception_ptr listFailure;
        // Both listings are started before either is awaited; their failure lands in listFailure
        // and is rethrown once both have ended.
        auto invoicesSettling = settled(invoicesListing, listFailure);
        const std::optional<QList<Json>> invoices = co_await std::move(invoicesSettling);
        auto billsSettling = settled(billsListing, listFailure);
        const std::optional<QList<Json>> bills = co_await std::move(billsSettling);
        if (!self)
            co_return;
        if (listFailure)
            std::rethrow_exception(listFailure);
        QList<Json> balances = centralBalanceRows(*invoices, *bills, m_data.customerList, m_data.supplierList);

        // The cache keeps the newest answer: a load whose rows a later one has shown or cached writes nothing.
        if (ticket > m_centralReports.salesShown && ticket > m_centralReports.cacheWritten) {
            // The claim is made before the awaits below, so an earlier ticket that finishes
            // meanwhile sees cacheWritten past it and writes nothing: with tickets 3 and 4, 4
            // claims first and 3 then skips.
            m_centralReports.cacheWritten = ticket;
            SettingsStore settings(database());
            auto addressReading = settings.serverUrl();
            const QString address = co_await std::move(addressReading);
            if (!self)
                co_return;
            const QString key = serverSalesCacheKey(m_data.deviceRecord.deviceId, address);
            // The lambda holds its own copy of sales, and the JSON text is built through
            // runOffThread.
            auto encoding = runOffThread([sales] {
                Json list = Json::array();
                for (const Json& row : sales)
                    list.push_back(row);
                return toJsonText(list);
            });
            const QString cacheText = co_await std::move(encoding);
            if (!self)
                co_return;
            auto storing = settings.saveSetting(key, cacheText);
            co_await std::move(storing);
            if (!self)
                co_return;
        }

        showCentralSales(ticket, std::move(sales));
        // Balances keep their own watermark because a refresh shows sales but never balances.
        if (ticket > m_centralReports.balancesShown) {
            m_centralReports.balancesShown = ticket;
            update([&](WorkspaceData& data) {
                data.serverReceivables = std::move(balances);
                data.serverBalancesBranchId = branchId;
            });
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // ended is true even on failure, so a failed load still marks the report loaded.
    endCentralReport(ticket, failure ? centralReportFailure(failure, m_data.deviceRecord.linked) : QString(), true);
}

QCoro::Task<> Workspace::refreshCentralSales()
{
    QPointer<Workspace> self(this);
    // Passing false keeps the error line on show while the export's refresh runs.
    const quint64 ticket = beginCentralReport(false);
    std::exception_ptr failure;
    try {
        auto fetchingSales = sync().serverSales();
        QList<Json> sales = co_await std::move(fetchingSales);
        if (!self)
            co_return;
        showCentralSales(ticket, std::move(sales));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // After a failure the export goes on with the rows held; the card keeps its state.
    endCentralReport(ticket, QString(), !failure);
    if (failure)
        std::rethrow_exception(failure);
}

}  // namespace tessaly
