/*
 * Shows the purchase-order desk: a dialog listing the server's orders, each row with its next step
 * and a documents menu. loadPurchaseOrderDesk reads the orders and resends any revision saved as
 * waiting. It reads the orders again when one was accepted, then adds the ids of orders with
 * pending receipts. DeskPanel runs a step or menu entry with its row busy and reads the list again
 * when the action reports a change. A load counter keeps an older read from replacing a newer one,
 * and every await is followed by a window or panel check before anything is shown.
 */
#include "pages/purchasing_stock/purchase_order_desk.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "data/database/purchase_draft_store.h"
#include "data/database/settings_store.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/sync_advice.h"
#include "pages/purchasing_stock/local_purchase_order_drafts.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchase_order_desk_rows.h"
#include "pages/purchasing_stock/purchase_order_desk_view.h"
#include "pages/purchasing_stock/purchase_order_documents.h"
#include "pages/purchasing_stock/purchase_order_matching.h"
#include "pages/purchasing_stock/purchase_order_receiving.h"
#include "pages/purchasing_stock/purchase_order_revision.h"
#include "pages/purchasing_stock/purchase_order_signatories.h"
#include "pages/purchasing_stock/purchase_secure_assets.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/purchasing_stock/supplier_approval_link.h"
#include "pages/selling/selling_dialog.h"
#include "ui/confirm_dialog.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <QDebug>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <exception>

namespace tessaly {

namespace {

// The dialog's width, given to SellingDialog.
constexpr int kDeskWidth = 780;
// The most height the list gets, however tall the window.
constexpr int kDeskHeight = 500;
// What the dialog's title and buttons take of the window's height.
constexpr int kDeskChrome = 170;

// The desk's list, or nothing: the window closed meanwhile, or the read failed, which is a notice with the advice.
QCoro::Task<std::optional<PurchaseOrderDeskList>> loadOrNotify(SellingContext context)
{
    std::optional<PurchaseOrderDeskList> list;
    QString failure;
    try {
        auto loading = loadPurchaseOrderDesk(context);
        list = co_await std::move(loading);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // A failure is told only while the window is open; either way list stays empty, since the
    // assignment never happened.
    if (!failure.isEmpty() && context.windowOpen())
        context.actions->notify(friendlySyncError(failure));
    co_return list;
}

// The desk's list and what it does with it; lives inside the dialog.
class DeskPanel final : public QWidget {
public:
    DeskPanel(SellingContext context, PurchaseOrderDeskList list, int height) : m_context(std::move(context))
    {
        setObjectName(QStringLiteral("purchaseOrderDeskPanel"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        // Switches between the list view and the empty label; its fixed height is the one
        // showPurchaseOrderDesk fitted to the window.
        m_pages = new QStackedWidget;
        m_view = new PurchaseOrderDeskView;
        m_empty = purchasingLabel(QString(), "muted");
        m_empty->setObjectName(QStringLiteral("purchaseOrderDeskEmpty"));
        m_empty->setAlignment(Qt::AlignCenter);
        m_pages->addWidget(m_view);
        m_pages->addWidget(m_empty);
        m_pages->setFixedHeight(height);
        layout->addWidget(m_pages);
        connect(m_view, &PurchaseOrderDeskView::stepRequested, this, &DeskPanel::startStep);
        connect(m_view, &PurchaseOrderDeskView::menuChosen, this, &DeskPanel::chooseFromMenu);
        // Before showList, so the empty label has its text when it is first shown.
        retranslate();
        showList(std::move(list));
    }

protected:
    void changeEvent(QEvent* event) override
    {
        // The empty label's text is set again through tx, so a language switch needs no rebuild.
        if (event->type() == QEvent::LanguageChange)
            retranslate();
        QWidget::changeEvent(event);
    }

private:
    SellingContext m_context;
    QStackedWidget* m_pages;
    PurchaseOrderDeskView* m_view;
    QLabel* m_empty;
    // Counts the loads started; only the latest one's list is shown.
    int m_loads = 0;

    void retranslate()
    {
        m_empty->setText(tx(QStringLiteral("Belum ada Purchase Order"), QStringLiteral("No purchase orders yet")));
    }

    void showList(PurchaseOrderDeskList list)
    {
        // The view gets the orders even when empty, so no rows of an older list remain behind the
        // label.
        m_pages->setCurrentWidget(list.orders.isEmpty() ? static_cast<QWidget*>(m_empty) : m_view);
        m_view->setOrders(std::move(list.orders), std::move(list.waitingReceipts));
    }

    void startStep(int position)
    {
        // Copied, since a reload may replace the view's orders while the step runs.
        const Json order = m_view->orders().at(position);
        // The row is worked out anew from the order and whether a receipt waits; DeskStep::None
        // has nothing to run.
        const PurchaseOrderDeskRow row = purchaseOrderDeskRow(order, m_view->receiptWaiting(deskOrderId(order)));
        if (row.step == DeskStep::None)
            return;
        runAction(QStringLiteral("run a purchase-order step"),
                  runOnRow(QPointer<DeskPanel>(this), row.id, performStep(m_context, order, row)));
    }

    void chooseFromMenu(int position, const QString& value)
    {
        const Json order = m_view->orders().at(position);
        runAction(QStringLiteral("run a purchase-order document action"),
                  runOnRow(QPointer<DeskPanel>(this), deskOrderId(order), performMenuEntry(m_context, order, value)));
    }

    // Runs the order's action with its row disabled; a failure is a notice with the advice, a change reads the
    // list again.
    static QCoro::Task<> runOnRow(QPointer<DeskPanel> panel, QString orderId, QCoro::Task<bool> action)
    {
        // Marked busy by the order's id before the action is awaited.
        panel->m_view->setBusy(orderId, true);
        const SellingContext context = panel->m_context;
        QString failure;
        bool changed = false;
        try {
            changed = co_await std::move(action);
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
        // A panel deleted meanwhile ends here, with no notice and no busy reset.
        if (!panel)
            co_return;
        if (!failure.isEmpty())
            context.actions->notify(friendlySyncError(failure));
        else if (changed) {
            // Reloaded before the busy flag is cleared; the panel is checked again, since the
            // reload awaits.
            auto reloading = reload(panel);
            co_await std::move(reloading);
            if (!panel)
                co_return;
        }
        // Goes by id, not position, since the reload may have given the view other orders.
        panel->m_view->setBusy(orderId, false);
    }

    // The documents-menu entry; true when the list is to be read again.
    static QCoro::Task<bool> performMenuEntry(SellingContext context, Json order, QString value)
    {
        // Only signatories, secure assets and revision can ask for a reload; link copying,
        // matching and sharing always return false.
        if (value == QLatin1String("signatories")) {
            auto editing = editPurchaseOrderSignatories(context, std::move(order));
            co_return co_await std::move(editing);
        }
        if (value == QLatin1String("secure_assets")) {
            auto managing = managePurchaseSecureAssets(context, std::move(order));
            co_return co_await std::move(managing);
        }
        if (value == QLatin1String("supplier_link")) {
            auto copying = copySupplierApprovalLink(context, std::move(order));
            co_await std::move(copying);
            co_return false;
        }
        if (value == QLatin1String("matching")) {
            auto showing = showPurchaseOrderMatching(context, std::move(order));
            co_await std::move(showing);
            co_return false;
        }
        if (value == QLatin1String("revision")) {
            auto revising = revisePurchaseOrder(context, std::move(order));
            co_await std::move(revising);
            // A revision asks for a reload whenever the window is still open, whatever its dialog
            // ended with.
            co_return context.windowOpen();
        }
        // Any other value is a share, landscape only for "landscape".
        auto sharing = sharePurchaseOrder(context, std::move(order), value == QLatin1String("landscape"));
        co_await std::move(sharing);
        co_return false;
    }

    // The step itself; true when the list is to be read again.
    static QCoro::Task<bool> performStep(SellingContext context, Json order, PurchaseOrderDeskRow row)
    {
        SyncService& sync = context.workspace->sync();
        switch (row.step) {
            case DeskStep::Submit: {
                auto submitting = sync.submitPurchaseOrder(row.id);
                co_await std::move(submitting);
                co_return true;
            }
            case DeskStep::Approve: {
                // A cancel or a window closed during the question ends the step with nothing
                // changed.
                auto asking =
                    askConfirmation(context.window(),
                                    {QStringLiteral("approvePurchaseOrder"), QStringLiteral("Setujui Purchase Order?"),
                                     approvalQuestionText(order), tx(QStringLiteral("Batal"), QStringLiteral("Cancel")),
                                     QStringLiteral("Ya, setujui"), QStringLiteral("check_circle")});
                const bool approved = co_await std::move(asking);
                if (!approved || !context.windowOpen())
                    co_return false;
                // The row's approval sequence goes with the approval.
                auto approving = sync.approvePurchaseOrder(row.id, *row.approvalSequence);
                co_await std::move(approving);
                co_return true;
            }
            case DeskStep::MarkSent: {
                auto sending = sync.sendPurchaseOrder(row.id);
                co_await std::move(sending);
                co_return true;
            }
            case DeskStep::Receive: {
                auto receiving = receivePurchaseOrder(context, order);
                co_await std::move(receiving);
                // Receiving asks for a reload whatever receivePurchaseOrder did.
                co_return true;
            }
            case DeskStep::None:
                break;
        }
        co_return false;
    }

    // Reads the list again and shows it; a failure is a notice and the list stays as it was.
    static QCoro::Task<> reload(QPointer<DeskPanel> panel)
    {
        // Numbered before awaiting: when reloads 3 and 4 overlap and 3 finishes last, its list is
        // dropped.
        const int load = ++panel->m_loads;
        auto loading = loadOrNotify(panel->m_context);
        std::optional<PurchaseOrderDeskList> list = co_await std::move(loading);
        // The panel is checked first, since the await may have outlived it.
        if (panel && list && load == panel->m_loads)
            panel->showList(std::move(*list));
    }
};

}  // namespace

QCoro::Task<std::optional<PurchaseOrderDeskList>> loadPurchaseOrderDesk(SellingContext context)
{
    SyncService& sync = context.workspace->sync();
    SettingsStore settings(context.workspace->database());
    PurchaseDraftStore drafts(context.workspace->database());
    PurchaseOrderDeskList list;
    auto listing = sync.purchaseOrders();
    // A closed window after any await gives nothing, so the caller shows no dialog.
    list.orders = co_await std::move(listing);
    if (!context.windowOpen())
        co_return std::nullopt;
    // Waiting revisions are settings keyed by this prefix and the order id, read in one go.
    const QString revisionPrefix = QLatin1String(kWaitingRevisionPrefix);
    auto readingRevisions = settings.settingsWithPrefix(revisionPrefix);
    const QHash<QString, QString> revisions = co_await std::move(readingRevisions);
    if (!context.windowOpen())
        co_return std::nullopt;
    bool resent = false;
    // Skipped when no revision waits; otherwise each order with a stored revision is resent in
    // turn.
    for (qsizetype position = 0; !revisions.isEmpty() && position < list.orders.size(); ++position) {
        const QString orderId = deskOrderId(list.orders.at(position));
        const QString stored = revisions.value(revisionPrefix + orderId);
        if (stored.isEmpty())
            continue;
        auto resending = sendWaitingRevision(sync, settings, orderId, stored);
        const RevisionSending sent = co_await std::move(resending);
        if (!context.windowOpen())
            co_return std::nullopt;
        // Only an accepted revision causes the second read; a refused one is a notice, and a
        // still-waiting one only a debug line.
        resent = resent || sent.outcome == RevisionSending::Outcome::Accepted;
        if (sent.outcome == RevisionSending::Outcome::Refused)
            context.actions->notify(revisionSendingNotice(sent));
        else if (sent.outcome == RevisionSending::Outcome::Waiting)
            qDebug().noquote() << "Failed to resend the revision of purchase order" << orderId << sent.text;
    }
    if (resent) {
        // Read again so the desk shows the orders as the accepted revisions left them.
        auto listingAgain = sync.purchaseOrders();
        list.orders = co_await std::move(listingAgain);
        if (!context.windowOpen())
            co_return std::nullopt;
    }
    auto readingReceipts = drafts.pendingPurchaseReceiptOrderIds();
    list.waitingReceipts = co_await std::move(readingReceipts);
    if (!context.windowOpen())
        co_return std::nullopt;
    co_return std::move(list);
}

QCoro::Task<> showPurchaseOrderDesk(SellingContext context)
{
    // The permission check comes before any read.
    if (!context.workspace->canManageOperations()) {
        context.actions->notify(QStringLiteral("Hanya Pemilik/Admin yang dapat mengelola PO"));
        co_return;
    }
    // With the server unreachable, the local drafts are shown instead of the desk.
    if (!context.workspace->data().serverReachable) {
        auto drafts = showLocalPurchaseOrderDrafts(context);
        co_await std::move(drafts);
        co_return;
    }
    auto loading = loadOrNotify(context);
    std::optional<PurchaseOrderDeskList> list = co_await std::move(loading);
    if (!list || !context.windowOpen())
        co_return;
    // The holder deletes the dialog with deleteLater when this coroutine ends.
    const purchase_buttons::DialogHolder dialog(new SellingDialog(context.window(), QStringLiteral("Purchase Order"),
                                                                  QStringLiteral("purchaseOrderDesk"), kDeskWidth));
    // A window 600 high gives 430; one 300 high gives 130, raised to 160; a tall one is capped at
    // 500.
    const int height = std::clamp(context.window()->height() - kDeskChrome, 160, kDeskHeight);
    dialog->content()->addWidget(new DeskPanel(context, std::move(*list), height));
    // Close is the only button added to the dialog; every other action lives in the panel's rows.
    purchase_buttons::addClose(*dialog);
    auto running = runSellingDialog(dialog.data());
    co_await std::move(running);
}

}  // namespace tessaly
