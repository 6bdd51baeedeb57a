/*
 * Implements the workspace's branch switch, the audit entry of a user switch, and sign-out.
 * Asynchronous steps that may throw go through failureOf, so their failures turn into notice texts
 * instead of escaping. A branch switch runs in a fixed order. It first stores the old branch's
 * cart draft and the new active branch id, then clears the cart and reloads. It then restores the
 * new branch's draft and finally records an audit entry. After every await a QPointer check stops
 * the work if the workspace was destroyed. Logout tries to end the server session and then hands
 * over to the onSignOut callback whatever the outcome.
 */
#include "workspace/workspace.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "data/database/audit_store.h"
#include "data/database/settings_store.h"
#include "data/sync/cloud_session.h"
#include "data/sync/http_exchange.h"

#include <QNetworkAccessManager>
#include <QPointer>
#include <QUrl>

#include <algorithm>
#include <chrono>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

// Caps the server call of logout, so an unreachable server delays signing out by at most five
// seconds.
constexpr auto kLogoutTimeout = 5s;

// The text of the failure the task ends with, or nothing when it succeeds.
QCoro::Task<std::optional<QString>> failureOf(QCoro::Task<> step)
{
    // Exceptions derived from std::exception give their errorText; anything else becomes "unknown
    // error".
    QString failure;
    try {
        co_await std::move(step);
        co_return std::nullopt;
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    co_return failure;
}

}  // namespace

QCoro::Task<> Workspace::switchBranch(QString branchId)
{
    // An empty id or the branch already active ends the call silently.
    if (branchId.isEmpty() || branchId == m_data.activeBranchId)
        co_return;
    if (m_data.busy) {
        Q_EMIT noticeRequested(QStringLiteral("Tunggu proses saat ini selesai sebelum mengganti cabang"));
        co_return;
    }
    const auto branch = std::find_if(m_data.branchList.cbegin(), m_data.branchList.cend(),
                                     [&branchId](const Branch& listed) { return listed.id == branchId; });
    // Only a listed, active branch may become the active one.
    if (branch == m_data.branchList.cend() || !branch->active) {
        Q_EMIT noticeRequested(QStringLiteral("Cabang tidak tersedia atau sudah nonaktif"));
        co_return;
    }
    // Copied now: the iterator points into branchList, which the later load() may replace.
    const QString branchName = branch->name;
    const QString previousBranchId = m_data.activeBranchId;
    QPointer<Workspace> self(this);

    // The cart is kept as the old branch's draft even when it is empty, so that branch later opens empty too.
    auto storing = failureOf([](Workspace* workspace, QString oldBranch, QString newBranch) -> QCoro::Task<> {
        // The workspace and both ids are parameters of the lambda, not captures, so they are
        // copied into the coroutine frame and outlive the temporary lambda object. The draft is
        // written before the setting, so a failed draft leaves the stored active branch unchanged.
        auto persisting = workspace->persistCartDraft(oldBranch);
        co_await std::move(persisting);
        SettingsStore settings(workspace->database());
        auto saving = settings.saveSetting(QStringLiteral("active_branch_id"), newBranch);
        co_await std::move(saving);
    }(this, previousBranchId, branchId));
    const std::optional<QString> storeFailure = co_await std::move(storing);
    if (!self)
        co_return;
    // On a storage failure neither the cart nor activeBranchId has been touched in memory yet.
    if (storeFailure) {
        Q_EMIT noticeRequested(QStringLiteral("Cabang tidak diganti; penyimpanan lokal gagal: ") + *storeFailure);
        co_return;
    }

    // The cart is emptied and the branch id set before load(), so the reload reads data for the
    // new branch.
    m_cart.clear();
    update([&branchId](WorkspaceData& data) {
        data.activeBranchId = branchId;
        data.selling.dropPromotionRules();
        data.cartDraftRestored = false;
    });
    // Set only around load() and cleared once it returns.
    m_switchingBranch = true;
    auto reloading = load();
    co_await std::move(reloading);
    if (!self)
        co_return;
    m_switchingBranch = false;
    auto restoring = failureOf(restoreCartDraft());
    const std::optional<QString> restoreFailure = co_await std::move(restoring);
    if (!self)
        co_return;
    // A failed draft restore only gives a notice; the switch itself stands.
    if (restoreFailure)
        Q_EMIT noticeRequested(QStringLiteral("Draft cabang tujuan gagal dimuat: ") + *restoreFailure);

    Q_EMIT noticeRequested(QStringLiteral("Cabang aktif: ") + branchName +
                           QStringLiteral(". Draft keranjang tiap cabang tersimpan lokal."));
    // The audit entry records the old and the new branch; failing to write it does not undo the
    // switch.
    AuditStore audit(database());
    auto recording = failureOf(audit.recordAudit(
        QStringLiteral("BRANCH_SWITCHED"), m_data.signedInUserId, branchId,
        QStringLiteral("Pindah konteks cabang dari ") + previousBranchId + QStringLiteral(" ke ") + branchId, branchId,
        QStringLiteral("BRANCH"), branchId, previousBranchId));
    const std::optional<QString> auditFailure = co_await std::move(recording);
    if (self && auditFailure)
        Q_EMIT noticeRequested(QStringLiteral("Cabang berganti, tetapi audit lokal gagal: ") + *auditFailure);
}

// Records the sign-out of the current user in favour of the chosen cashier. It returns true only
// when the audit entry was written and leaves what to do on false to the caller.
QCoro::Task<bool> Workspace::recordUserSwitch(Cashier chosen)
{
    AuditStore audit(database());
    auto recording =
        failureOf(audit.recordAudit(QStringLiteral("USER_LOGOUT"), m_data.signedInUserId, m_data.activeBranchId,
                                    QStringLiteral("Keluar untuk berganti ke ") + chosen.name, m_data.signedInUserId,
                                    QStringLiteral("CASHIER"), chosen.id, m_data.signedInUserId));
    const std::optional<QString> failure = co_await std::move(recording);
    co_return !failure.has_value();
}

QCoro::Task<> Workspace::logout()
{
    QPointer<Workspace> self(this);
    // An empty token means a sign-in checked on this device only, which has no server session to
    // end.
    const QString token = session().accessToken();
    Clock& clock = this->clock();
    if (!token.isEmpty()) {
        // Whatever the server answers, or if it never does, this device signs out.
        try {
            SettingsStore settings(database());
            auto addressReading = settings.serverUrl();
            const QString base = co_await std::move(addressReading);
            // Lives in the coroutine frame, so it outlasts the await on the request.
            QNetworkAccessManager network;
            HttpRequest request{
                "POST", QUrl(base + QStringLiteral("/api/v1/auth/logout")), {{"X-User-Session", token.toUtf8()}}, {}};
            auto sending = sendHttp(network, clock, std::move(request), kLogoutTimeout);
            co_await std::move(sending);
        } catch (...) {
        }
    }
    if (!self)
        co_return;
    // Signing out ends this workspace: nothing of it is touched afterwards.
    const std::function<void()> signOut = m_inputs.onSignOut;
    // Called from a local copy, so the callable stays alive even if the call destroys this
    // workspace and its m_inputs.
    signOut();
}

}  // namespace tessaly
