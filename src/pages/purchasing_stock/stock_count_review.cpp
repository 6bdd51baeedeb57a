/*
 * Runs the review of pending stock counts for users with approval rights. It syncs the branch both
 * ways, fetches the server's counts, applies them to local records and lists the pending ones. It
 * then asks for an approve or reject decision with a note that passes isDecisionNoteLongEnough,
 * and gets an authenticator token. Last, it posts the decision, then syncs, applies and reloads
 * again. Each step returns nothing on cancel or failure and the chain stops there; QPointer checks
 * after every await keep it from using a destroyed workspace.
 */
#include "pages/purchasing_stock/stock_count_review.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "data/database/stock_store.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/sync_advice.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/purchasing_stock/stock_count_rules.h"
#include "pages/purchasing_stock/stock_list_view.h"
#include "pages/selling/selling_dialog.h"
#include "ui/form_field.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

constexpr int kReviewListWidth = 600;
constexpr int kReviewListHeight = 420;
constexpr int kDecisionWidth = 460;
// kCountChosen and kRejectChosen can share 2 because they end different dialogs; approve is 3, so
// the decision dialog can tell its two buttons apart.
constexpr int kCountChosen = 2;
constexpr int kRejectChosen = 2;
constexpr int kApproveChosen = 3;

// Keeps Enter from pressing a decision: only a click (or Space on the focused button) decides.
class DecisionEnterGuard final : public QObject {
public:
    using QObject::QObject;

protected:
    // Installed on both decision buttons; swallowing Return and Enter on a focused button keeps a
    // stray Enter from approving or rejecting a count.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter)
                return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The two-way sync of the branch, then the server's counts, applied to the device's records. Throws what fails.
QCoro::Task<QList<Json>> syncAndApplyCounts(QPointer<Workspace> workspace, QString branchId)
{
    // Each step waits for the one before it. After each await the workspace is checked, and if it
    // is gone the task ends with an empty list.
    auto syncing = workspace->sync().syncTwoWay(branchId);
    co_await std::move(syncing);
    if (!workspace)
        co_return {};
    auto listing = workspace->sync().stockReconciliations(branchId);
    QList<Json> counts = co_await std::move(listing);
    if (!workspace)
        co_return {};
    // The counts are copied into one JSON array because applyRemoteStockReconciliations takes a
    // single Json.
    Json applied = Json::array();
    for (const Json& count : counts)
        applied.push_back(count);
    StockStore stock(workspace->database());
    auto applying = stock.applyRemoteStockReconciliations(std::move(applied));
    co_await std::move(applying);
    // All counts are returned, not only pending ones; fetchPendingCounts filters them through
    // pendingStockCounts.
    co_return counts;
}

// The server's pending counts, or nothing after the notice of a failure (or when the window is gone).
QCoro::Task<std::optional<QList<Json>>> fetchPendingCounts(Workspace& workspace, ShellActions& actions)
{
    const QPointer<Workspace> alive(&workspace);
    std::optional<QString> failure;
    QList<Json> counts;
    try {
        auto fetching = syncAndApplyCounts(alive, workspace.data().activeBranchId);
        counts = co_await std::move(fetching);
    } catch (const std::exception& error) {
        // The raw error text is kept so friendlySyncError can turn it into sync advice for the
        // notice.
        failure = errorText(error);
    }
    if (!alive)
        co_return std::nullopt;
    if (failure) {
        actions.notify(QStringLiteral("Daftar stok opname belum tersedia: ") + friendlySyncError(*failure));
        co_return std::nullopt;
    }
    co_return pendingStockCounts(counts);
}

// The list of pending counts; the position of the chosen one, or nothing when closed without one.
QCoro::Task<std::optional<qsizetype>> chooseCount(QWidget* window, QList<PendingCountTexts> texts)
{
    const purchase_buttons::DialogHolder dialog(
        new SellingDialog(window, tx(QStringLiteral("Persetujuan Stok Opname"), QStringLiteral("Review Stock Counts")),
                          QStringLiteral("stockCountReviewDialog"), kReviewListWidth));
    // Stays -1 unless a row is chosen; the lambda writes it through a reference into this
    // coroutine's frame, which lives until the dialog ends.
    qsizetype chosen = -1;
    // With no pending counts, the dialog shows only a message and a Close button.
    if (texts.isEmpty()) {
        QLabel* empty = purchasingLabel(tx(QStringLiteral("Tidak ada stok opname menunggu."),
                                           QStringLiteral("No stock counts are awaiting review.")),
                                        "muted");
        empty->setObjectName(QStringLiteral("stockCountReviewEmpty"));
        dialog->content()->addWidget(empty);
    } else {
        auto* list = new StockListView(QStringLiteral("stockCountReviewList"));
        list->setMinimumHeight(kReviewListHeight);
        QList<StockListRow> rows;
        rows.reserve(texts.size());
        for (const PendingCountTexts& text : texts)
            rows.append({StockListRow::Badge::None, text.title, text.subtitle, QString(), true});
        list->setRows(std::move(rows));
        SellingDialog* shown = dialog.data();
        // Choosing a row records its position and ends the dialog with kCountChosen.
        QObject::connect(list, &StockListView::rowChosen, shown, [shown, &chosen](qsizetype position) {
            chosen = position;
            shown->done(kCountChosen);
        });
        dialog->content()->addWidget(list);
        list->setFocus();
    }
    purchase_buttons::addClose(*dialog);
    auto running = runSellingDialog(dialog.data());
    const int code = co_await std::move(running);
    // Close or any other result gives nothing, as does a result without a recorded row.
    if (code != kCountChosen || chosen < 0)
        co_return std::nullopt;
    co_return chosen;
}

// The decision dialog; APPROVED or REJECTED with the trimmed note, or nothing when cancelled.
struct StockCountDecision {
    QString decision;
    QString note;
};

QCoro::Task<std::optional<StockCountDecision>> askDecision(QWidget* window, Json count)
{
    const purchase_buttons::DialogHolder dialog(
        new SellingDialog(window, tx(QStringLiteral("Putuskan stok opname"), QStringLiteral("Decide stock count")),
                          QStringLiteral("stockCountDecisionDialog"), kDecisionWidth));
    QLabel* headline = purchasingLabel(decisionHeadline(count));
    headline->setObjectName(QStringLiteral("stockCountDecisionHeadline"));
    dialog->content()->addWidget(headline);
    FieldOptions twoLines;
    twoLines.maxLines = 2;
    // Filled in once the buttons are created below; the change handler reads them through
    // references, so it uses the buttons themselves.
    QPushButton* reject = nullptr;
    QPushButton* approve = nullptr;
    twoLines.onChanged = [&reject, &approve](const QString& note) {
        const bool enough = isDecisionNoteLongEnough(note);
        reject->setEnabled(enough);
        approve->setEnabled(enough);
    };
    auto note = makeFormField(tx(QStringLiteral("Catatan keputusan"), QStringLiteral("Decision note")),
                              QStringLiteral("stockCountDecisionNote"), QString(), twoLines);
    dialog->content()->addWidget(note.get());
    dialog->content()->addWidget(
        purchasingLabel(tx(QStringLiteral("Minimal 5 karakter"), QStringLiteral("At least 5 characters")), "muted"));
    purchase_buttons::addCancel(*dialog);
    reject = dialog->addAction(QStringLiteral("stockCountReject"),
                               tx(QStringLiteral("Tolak"), QStringLiteral("Reject")), kRejectChosen);
    approve = dialog->addAction(QStringLiteral("stockCountApprove"),
                                tx(QStringLiteral("Setujui"), QStringLiteral("Approve")), kApproveChosen);
    theme::setRole(approve, "primary");
    auto* guard = new DecisionEnterGuard(dialog.data());
    for (QPushButton* button : {reject, approve}) {
        // Both buttons start disabled; only the note handler enables them, once the note is long
        // enough.
        button->setEnabled(false);
        button->installEventFilter(guard);
    }
    auto running = runSellingDialog(dialog.data());
    note->setFocus();
    const int code = co_await std::move(running);
    // Cancel or closing the window gives nothing; only the two decision codes produce a decision.
    if (code != kRejectChosen && code != kApproveChosen)
        co_return std::nullopt;
    // The decision word is sent as is in the post body, and the note is trimmed before it is sent.
    co_return StockCountDecision{code == kApproveChosen ? QStringLiteral("APPROVED") : QStringLiteral("REJECTED"),
                                 note->text().trimmed()};
}

// Posts the decision, then syncs and applies the server's counts again and reloads the workspace. Throws what
// fails.
QCoro::Task<> sendDecision(QPointer<Workspace> workspace, ShellActions& actions, QString countId,
                           StockCountDecision decision, QString token)
{
    // Read before the post, so the follow-up sync uses this branch even if the active branch
    // changes while posting.
    const QString branchId = workspace->data().activeBranchId;
    // The body carries the decision word and the note; the token from authorizeSensitiveAction
    // goes with the write.
    auto posting = workspace->sync().operationsWrite(
        stockCountDecisionPath(countId),
        Json{{"decision", toStdString(decision.decision)}, {"note", toStdString(decision.note)}}, QString(), token);
    co_await std::move(posting);
    if (!workspace)
        co_return;
    // The counts are synced and applied again before the reload, so the reload reads the records
    // as they stand after the decision.
    auto refreshing = syncAndApplyCounts(workspace, branchId);
    co_await std::move(refreshing);
    if (!workspace)
        co_return;
    auto reloading = actions.reload();
    co_await std::move(reloading);
}

}  // namespace

QCoro::Task<> runStockCountReview(Workspace& workspace, ShellActions& actions, QWidget* window)
{
    // Without approval rights the review ends silently, with no notice, unlike the count itself.
    if (!workspace.canApproveShifts())
        co_return;
    const QPointer<Workspace> alive(&workspace);
    auto fetching = fetchPendingCounts(workspace, actions);
    const std::optional<QList<Json>> pending = co_await std::move(fetching);
    if (!pending || !alive)
        co_return;
    auto choosing = chooseCount(window, pendingCountTexts(*pending, workspace.data().productList));
    const std::optional<qsizetype> chosen = co_await std::move(choosing);
    if (!chosen || !alive)
        co_return;
    const Json count = pending->at(*chosen);
    auto deciding = askDecision(window, count);
    const std::optional<StockCountDecision> decision = co_await std::move(deciding);
    if (!decision || !alive)
        co_return;
    // Verification comes after the decision is made and before anything is sent; without a token
    // the flow ends.
    auto authorizing =
        actions.authorizeSensitiveAction(QStringLiteral("STOCK_ADJUSTMENT"),
                                         QStringLiteral("Keputusan stok opname memerlukan verifikasi Authenticator."));
    const std::optional<QString> token = co_await std::move(authorizing);
    if (!token || !alive)
        co_return;

    std::optional<QString> failure;
    try {
        // The count's id forms the path the decision is posted to.
        auto sending = sendDecision(alive, actions, jsonMemberText(count, "id"), *decision, *token);
        co_await std::move(sending);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!alive)
        co_return;
    // The failure may come after the post succeeded, during the sync or the reload, so the notice
    // asks the user to check the list instead of saying the decision was lost.
    if (failure) {
        actions.notify(QStringLiteral("Keputusan belum dapat dipastikan: ") + friendlySyncError(*failure) +
                       QStringLiteral(". Periksa kembali daftar stok opname."));
        co_return;
    }
    // Reaching here means the post, the follow-up sync and the reload all completed, so the notice
    // follows the decision sent.
    actions.notify(decision->decision == QLatin1String("APPROVED") ? QStringLiteral("Stok opname disetujui di server")
                                                                   : QStringLiteral("Stok opname ditolak di server"));
}

}  // namespace tessaly
