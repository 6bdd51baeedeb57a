/*
 * Closes the books of a day or a month for the branch. It checks the period, asks for confirmation
 * and the counted cash, and stores the closing on the device. Then, when online, outside cashier
 * mode and with the owner's authorization, it syncs the backlog and posts the closing to the
 * server. `syncLocalClosing` later sends an already stored closing by the same steps. Each
 * coroutine notes `m_visit` and checks `onSameVisit` after every wait, so work started on one
 * showing stops touching the page once it is hidden, shown again or destroyed. `closingBusy` keeps
 * a second close or send from starting while one runs.
 */
#include "core/app_error.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/timestamp.h"
#include "data/database/closing_store.h"
#include "data/database/local_database.h"
#include "data/database/outbox_store.h"
#include "data/database/sqlite/connection.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/user_notice.h"
#include "pages/financial/book_closing_dialogs.h"
#include "pages/financial/closing_report_dialog.h"
#include "pages/financial/closing_snapshot.h"
#include "pages/financial/financial_management_page.h"
#include "ui/confirm_dialog.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <exception>
#include <utility>

namespace tessaly {

namespace {

// Action name under which both senders ask for the owner's authorization.
const QString kBookClosingAction = QStringLiteral("BOOK_CLOSING");
// Any other period type counts as daily, both here and in `closeBooks`.
const QString kMonthly = QStringLiteral("MONTHLY");

// "harian" or "bulanan", the word the closing texts use for the period type.
QString closingKind(const QString& periodType)
{
    return periodType == kMonthly ? QStringLiteral("bulanan") : QStringLiteral("harian");
}

// The text of a failure as the closing's notices and its stored error give it.
QString closingFailureText(const std::exception& error)
{
    // An `AppError` gives its own message; any other exception gives its `what()` text read as
    // UTF-8.
    if (const auto* known = dynamic_cast<const AppError*>(&error))
        return known->message();
    return QString::fromUtf8(error.what());
}

// A substring test on the failure text. When it matches, the notices tell the user to sign in
// again and verify later, instead of showing the raw error.
bool endsCloudSession(const QString& failure)
{
    return failure.contains(QLatin1String("Sesi cloud"));
}

// The clock's instant as a `QDateTime`; `fromMSecsSinceEpoch` gives it in local time, to compare
// with local midnights.
QDateTime localNow(const Clock& clock)
{
    return QDateTime::fromMSecsSinceEpoch(epochMillis(clock.now()));
}

}  // namespace

// Ids that do not start with "LOCAL-" are server rows and count as synced. A local row counts as
// synced only with sync_status "synced"; otherwise a stored sync_error means a retry is needed,
// and without one it waits for the owner's verification.
QString FinancialManagementPage::closingStatus(const Json& row)
{
    if (!jsonMemberText(row, "id").startsWith(QLatin1String("LOCAL-")) ||
        jsonMemberText(row, "sync_status") == QLatin1String("synced"))
        return QStringLiteral("Tersinkron");
    if (!jsonMemberText(row, "sync_error").isEmpty())
        return QStringLiteral("Perlu dicoba ulang");
    return QStringLiteral("Tersimpan lokal · perlu verifikasi pemilik untuk sinkronisasi");
}

// True only while the page exists, is shown, and has not begun a new visit since the task took
// `visit`.
bool FinancialManagementPage::onSameVisit(const QPointer<FinancialManagementPage>& page, quint64 visit)
{
    return page && page->m_shown && page->m_visit == visit;
}

// When the page is hidden, the flag is still written, so a page left mid-task does not keep its
// busy state into the next showing.
void FinancialManagementPage::setClosingBusy(const QPointer<FinancialManagementPage>& page, quint64 visit, bool busy)
{
    // A new showing starts with a state of its own; a page left meanwhile keeps its state until then.
    if (page && (page->m_visit == visit || !page->m_shown))
        page->apply([busy](FinancialPageState& state) { state.closingBusy = busy; });
}

// The loaded closings are checked first. The database query also finds closings of the branch that
// are not in the loaded list. Both compare `period_type` and `period_start` as text.
QCoro::Task<bool> FinancialManagementPage::periodAlreadyClosed(QString periodType, QString start)
{
    for (const Json& closing : std::as_const(m_state.closings)) {
        if (jsonMemberText(closing, "period_type") == periodType && jsonMemberText(closing, "period_start") == start)
            co_return true;
    }
    auto reading = m_workspace.database().run([branch = m_branchId, periodType, start](Connection& connection) {
        return !connection
                    .query(QStringLiteral("SELECT 1 FROM closings WHERE branch_id = ? AND period_type = ? "
                                          "AND period_start = ? LIMIT 1"),
                           {branch, periodType, start})
                    .isEmpty();
    });
    co_return co_await std::move(reading);
}

// Returns at once while another close or send holds `closingBusy`; the flag is set only after both
// dialogs below.
QCoro::Task<> FinancialManagementPage::closeBooks(QString periodType)
{
    if (m_state.closingBusy)
        co_return;
    const QPointer<FinancialManagementPage> self(this);
    const quint64 visit = m_visit;
    // The asked type is recorded even when a check below refuses the closing.
    apply([&periodType](FinancialPageState& state) { state.closingType = periodType; });

    const QString kind = closingKind(periodType);
    // The closing date is the end date of the page's selected period.
    const QDate closingDate = m_state.periodEnd.date();
    const QDateTime now = localNow(m_workspace.clock());
    QDate start = closingDate;
    // A monthly closing starts on the first of the month and needs the last day of its month whose
    // midnight has passed. For example, periodEnd 30 April passes because April has 30 days, and
    // 29 April is refused.
    if (periodType == kMonthly) {
        start = QDate(closingDate.year(), closingDate.month(), 1);
        if (closingDate.day() != closingDate.daysInMonth() || QDateTime(closingDate, QTime(0, 0)) > now) {
            notice(QStringLiteral("Pilih tanggal akhir bulan yang sudah selesai sebelum tutup bulanan."));
            co_return;
        }
    } else if (QDateTime(closingDate, QTime(0, 0)) > now) {
        // The period picker reaches tomorrow: a day not yet begun cannot be closed before its sales exist.
        notice(QStringLiteral("Tanggal tutup harian belum dimulai. Pilih hari ini atau tanggal sebelumnya."));
        co_return;
    }
    // The window's `start` and `lastDay` strings feed the duplicate check and the texts below.
    const ClosingWindow period = closingWindow(start, closingDate);

    // The duplicate check runs before any dialog, so a closed period never reaches the cash count.
    auto checkingClosed = periodAlreadyClosed(periodType, period.start);
    const bool closed = co_await std::move(checkingClosed);
    if (!onSameVisit(self, visit))
        co_return;
    if (closed) {
        notice(QStringLiteral("Periode ini sudah ditutup. Tutup hanya dapat dilakukan sekali."));
        co_return;
    }
    // This connection result words the question and marks the stored closing as offline; it is
    // checked again after saving.
    auto checkingConnection = m_workspace.sync().checkConnection();
    const bool online = co_await std::move(checkingConnection);
    if (!onSameVisit(self, visit))
        co_return;

    QString text = QStringLiteral(
                       "Periode %1 sampai %2 akan dikunci sebagai dokumen tutup %3 dan dicatat pada jejak "
                       "audit.")
                       .arg(period.start, period.lastDay, kind);
    if (!online)
        text += QStringLiteral("\n\nOffline: laporan hanya memuat data yang tersimpan pada perangkat ini.");
    text += QStringLiteral(" Lanjutkan?");
    ConfirmQuestion question{.name = QStringLiteral("closingConfirm"),
                             .title = label(QStringLiteral("Konfirmasi tutup")) + QLatin1Char(' ') + label(kind),
                             .text = text,
                             .cancelText = label(QStringLiteral("Batal")),
                             .confirmText = label(QStringLiteral("Proses Tutup Buku")),
                             .confirmIcon = QStringLiteral("lock")};
    auto confirming = askConfirmation(window(), std::move(question));
    const bool confirmed = co_await std::move(confirming);
    if (!confirmed || !onSameVisit(self, visit))
        co_return;
    // An empty result means the count was cancelled, and nothing is stored.
    auto counting = runCashCountDialog(window(), languageCode());
    const std::optional<qint64> counted = co_await std::move(counting);
    if (!counted || !onSameVisit(self, visit))
        co_return;

    setClosingBusy(self, visit, true);
    std::optional<QString> localId;
    std::exception_ptr failure;
    try {
        // An empty id from the store is reported as the period already closed on this device, and
        // then nothing is sent.
        auto saving = saveLocalClosing(periodType, start, closingDate, *counted, !online);
        localId = co_await std::move(saving);
        if (onSameVisit(self, visit)) {
            if (!localId) {
                notice(QStringLiteral("Periode ini sudah ditutup pada perangkat ini."));
            } else {
                auto showingLocal = loadLocalFallback();
                co_await std::move(showingLocal);
            }
        }
        // Sending is tried only for a stored closing on the same visit.
        if (localId && onSameVisit(self, visit)) {
            notice(QStringLiteral("Tutup %1 tersimpan di perangkat ini.").arg(kind));
            // The connection may have changed while the dialogs were open, so the choice of
            // sending uses a fresh check.
            auto rechecking = m_workspace.sync().checkConnection();
            const bool stillOnline = co_await std::move(rechecking);
            if (!onSameVisit(self, visit)) {
            } else if (!stillOnline) {
                // A till without a central server keeps its closings here: nothing waits for a connection.
                if (m_workspace.data().deviceRecord.linked)
                    notice(QStringLiteral("Tersimpan lokal · menunggu koneksi untuk sinkronisasi."));
            } else if (m_cashierMode) {
                notice(
                    QStringLiteral("Laporan tersimpan dan siap dicetak. Minta pemilik melakukan verifikasi untuk "
                                   "sinkronisasi ke pusat."));
            } else {
                // `syncBeforeClosing` throws while audit entries still wait. With `localId`
                // already set, that lands in the catch and the closing is kept with the error.
                auto syncing = syncBeforeClosing();
                co_await std::move(syncing);
                std::optional<QString> token;
                if (onSameVisit(self, visit)) {
                    // An empty token means the owner did not authorize, and the closing stays
                    // local.
                    auto authorizing = m_actions.authorizeSensitiveAction(
                        kBookClosingAction, QStringLiteral("Sinkronisasi tutup %1 %2 sampai %3 memerlukan verifikasi "
                                                           "pemilik.")
                                                .arg(kind, period.start, period.lastDay));
                    token = co_await std::move(authorizing);
                }
                if (!onSameVisit(self, visit)) {
                } else if (!token) {
                    notice(QStringLiteral("Dokumen tetap tersimpan lokal dan menunggu verifikasi pemilik."));
                } else {
                    auto sending = sendLocalClosing(*localId, *token);
                    co_await std::move(sending);
                    if (onSameVisit(self, visit)) {
                        notice(QStringLiteral("Tutup %1 tersinkron dan jejak audit tersimpan.").arg(kind));
                        startLoad();
                    }
                }
            }
        }
    } catch (...) {
        // Every exception is caught, so the busy flag below is cleared whatever failed.
        failure = std::current_exception();
    }

    // What fails while the failure is recorded goes to the caller once the flag is cleared.
    std::exception_ptr unrecorded;
    // The failure is recorded only on the same visit. With a local id the error is stored on the
    // closing; without one only a notice is shown, since nothing was stored.
    if (failure && onSameVisit(self, visit)) {
        try {
            QString error;
            try {
                // Rethrown only to read its text; a non-standard exception gets a generic text.
                std::rethrow_exception(failure);
            } catch (const std::exception& caught) {
                error = closingFailureText(caught);
            } catch (...) {
                error = QStringLiteral("Kesalahan tidak dikenal");
            }
            if (!localId) {
                notice(QStringLiteral("Tutup %1 gagal disimpan: %2").arg(kind, error));
            } else {
                auto keeping = keepClosingWithError(
                    *localId, error,
                    endsCloudSession(error)
                        ? QStringLiteral("Tutup %1 tersimpan di perangkat. Masuk kembali saat online, lalu pilih "
                                         "Verifikasi tutup buku untuk mengirimnya.")
                              .arg(kind)
                        : QStringLiteral("Laporan tetap tersimpan lokal; sinkronisasi gagal: ") + error,
                    visit);
                co_await std::move(keeping);
            }
        } catch (...) {
            unrecorded = std::current_exception();
        }
    }
    // Cleared before any recording failure is rethrown, so the page does not stay busy.
    setClosingBusy(self, visit, false);
    if (unrecorded)
        std::rethrow_exception(unrecorded);
}

// The store gets the branch, the signed-in user, the period, the counted cash and the offline
// flag. Its empty result is what `closeBooks` reads as a closing already stored for the period.
QCoro::Task<std::optional<QString>> FinancialManagementPage::saveLocalClosing(QString periodType, QDate start,
                                                                              QDate end, qint64 countedCash,
                                                                              bool offline)
{
    auto storing = storeLocalClosing(
        m_workspace.database(), m_workspace.clock(),
        {m_branchId, m_workspace.data().signedInUserId, periodType, start, end, countedCash, offline});
    co_return co_await std::move(storing);
}

// The error is stored even when the page has been left; the notice and the reload of local data
// happen only on the same visit.
QCoro::Task<> FinancialManagementPage::keepClosingWithError(QString localId, QString error, QString noticeText,
                                                            quint64 visit)
{
    const QPointer<FinancialManagementPage> self(this);
    auto marking = m_workspace.database().closings().markClosingSyncError(localId, error);
    co_await std::move(marking);
    if (!onSameVisit(self, visit))
        co_return;
    notice(noticeText);
    auto showingLocal = loadLocalFallback();
    co_await std::move(showingLocal);
}

// Failures of the two-way sync pass to the caller. After it, any audit entry still in the outbox
// stops the closing: for example, 3 waiting entries give a `StateError` starting "3 catatan
// audit".
QCoro::Task<> FinancialManagementPage::syncBeforeClosing()
{
    LocalDatabase& database = m_workspace.database();
    auto syncing = m_workspace.sync().syncTwoWay(m_branchId);
    co_await std::move(syncing);
    auto counting = database.outbox().pendingAuditCount();
    const qint64 waiting = co_await std::move(counting);
    if (waiting > 0)
        throw StateError(QStringLiteral("%1 catatan audit belum diterima server. Kirim ulang antrean sebelum "
                                        "verifikasi tutup buku.")
                             .arg(waiting));
}

// A missing local row throws `StateError`. The idempotency key is "closing-" plus the local id, so
// every send of one closing carries the same key. A null stored snapshot is read as "{}".
QCoro::Task<> FinancialManagementPage::sendLocalClosing(QString localId, QString token)
{
    LocalDatabase& database = m_workspace.database();
    SyncService& sync = m_workspace.sync();
    auto reading = database.run([localId](Connection& connection) {
        return connection.query(QStringLiteral("SELECT branch_id, period_type, period_start, period_end, snapshot "
                                               "FROM closings WHERE id = ?"),
                                {localId});
    });
    const QList<Row> found = co_await std::move(reading);
    if (found.isEmpty())
        throw StateError(QStringLiteral("Dokumen tutup lokal tidak ditemukan."));
    const Row& closing = found.first();
    const auto text = [&closing](const char* column) {
        return toStdString(closing.optionalText(QString::fromLatin1(column)).value_or(QString()));
    };
    Json body{
        {"branchId", text("branch_id")},
        {"periodType", text("period_type")},
        {"periodStart", text("period_start")},
        {"periodEnd", text("period_end")},
        {"clientClosingId", toStdString(localId)},
        {"terminalSnapshot",
         closingSnapshotFromText(closing.optionalText(QStringLiteral("snapshot")).value_or(QStringLiteral("{}")))},
        {"offlineSnapshot", false}};
    auto posting =
        sync.operationsWrite(QStringLiteral("/closings"), std::move(body), QStringLiteral("closing-") + localId, token);
    const Json answer = co_await std::move(posting);
    // An offline or pending answer means the server did not take the closing. Throwing here makes
    // the caller store a sync error instead of marking it synced.
    if (jsonMember(answer, "offline") == true || jsonMember(answer, "status") == "pending")
        throw StateError(QStringLiteral("Server belum dapat dijangkau."));
    // The server snapshot is stored only when it is an object; otherwise null Json is passed.
    const Json& serverSnapshot = jsonMember(answer, "snapshot");
    auto marking = database.closings().markClosingSynced(localId, jsonMemberText(answer, "documentNumber"),
                                                         jsonMemberText(answer, "id"),
                                                         serverSnapshot.is_object() ? serverSnapshot : Json());
    co_await std::move(marking);
}

// Sends a closing stored earlier. Being offline only shows a notice and stores no error. A backlog
// failure is stored with the prefix "Transaksi belum tersinkron: ".
QCoro::Task<> FinancialManagementPage::syncLocalClosing(QString localId)
{
    if (m_state.closingBusy)
        co_return;
    const QPointer<FinancialManagementPage> self(this);
    const quint64 visit = m_visit;
    auto checking = m_workspace.sync().checkConnection();
    const bool online = co_await std::move(checking);
    if (!onSameVisit(self, visit))
        co_return;
    if (!online) {
        notice(QStringLiteral("Tidak ada koneksi. Laporan tetap tersimpan lokal."));
        co_return;
    }

    std::optional<QString> backlog;
    try {
        auto syncing = syncBeforeClosing();
        co_await std::move(syncing);
    } catch (const std::exception& error) {
        backlog = closingFailureText(error);
    }
    if (!onSameVisit(self, visit))
        co_return;
    if (backlog) {
        auto marking = m_workspace.database().closings().markClosingSyncError(
            localId, QStringLiteral("Transaksi belum tersinkron: ") + *backlog);
        co_await std::move(marking);
        if (onSameVisit(self, visit))
            notice(QStringLiteral("Tutup buku belum dikirim karena transaksi masih menunggu sinkronisasi: ") +
                   userNotice(*backlog));
        co_return;
    }

    auto authorizing = m_actions.authorizeSensitiveAction(
        kBookClosingAction, QStringLiteral("Sinkronisasi dokumen tutup buku memerlukan verifikasi pemilik."));
    const std::optional<QString> token = co_await std::move(authorizing);
    if (!onSameVisit(self, visit))
        co_return;
    if (!token) {
        notice(QStringLiteral("Verifikasi dibatalkan; dokumen masih menunggu sinkron."));
        co_return;
    }

    // The busy flag covers only the send itself; the backlog sync and the authorization above run
    // without it.
    setClosingBusy(self, visit, true);
    std::optional<QString> failure;
    try {
        auto sending = sendLocalClosing(localId, *token);
        co_await std::move(sending);
    } catch (const std::exception& error) {
        failure = closingFailureText(error);
    }
    // After a successful send on the same visit, the page reloads to show the synced closing.
    if (!failure) {
        if (onSameVisit(self, visit)) {
            notice(QStringLiteral("Laporan tutup buku berhasil disinkronkan."));
            startLoad();
        }
    }
    std::exception_ptr unrecorded;
    // The same handling as in `closeBooks`: the error is stored with a notice chosen by
    // `endsCloudSession`, and a failure while storing it is rethrown after the flag is cleared.
    if (failure && onSameVisit(self, visit)) {
        try {
            auto keeping = keepClosingWithError(
                localId, *failure,
                endsCloudSession(*failure)
                    ? QStringLiteral("Tutup buku tetap tersimpan di perangkat. Masuk kembali "
                                     "saat online, lalu pilih Verifikasi tutup buku.")
                    : QStringLiteral("Tutup buku tetap tersimpan di perangkat. ") + userNotice(*failure),
                visit);
            co_await std::move(keeping);
        } catch (...) {
            unrecorded = std::current_exception();
        }
    }
    setClosingBusy(self, visit, false);
    if (unrecorded)
        std::rethrow_exception(unrecorded);
}

}  // namespace tessaly
