/*
 * Shows the sync-queue dialog over the main window and routes each line's action to a repair.
 * showSyncQueue reads the snapshot and stops if the window closed meanwhile. It corrects the
 * workspace's pending outbox count, opens SyncQueueDialog and waits for it to finish before
 * deleting it. The dialog hands the rows to SyncQueueModel and keeps the voided sales for
 * completing a void. A press or Enter on a line either goes straight to closing verification or
 * pops up a menu of retry, cause, audit-lock and archive items. Repairs run through runRepair,
 * whose failures become a notice only while the window is still open.
 */
#include "pages/sync_queue/sync_queue_view.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "core/row_json.h"
#include "data/sync/cloud_session.h"
#include "pages/purchasing_stock/local_purchase_order_drafts.h"
#include "pages/selling/void_sale.h"
#include "pages/sync_queue/sync_queue_actions.h"
#include "pages/sync_queue/sync_queue_delegate.h"
#include "pages/sync_queue/sync_queue_model.h"
#include "pages/sync_queue/sync_queue_snapshot.h"
#include "ui/backdrop_dialog.h"
#include "ui/icons/icon.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

namespace tessaly {

namespace {

constexpr int kSyncQueueViewWidth = 620;
constexpr int kSyncQueueViewListHeight = 360;
// The page index that verifyClosing checks for access and then opens.
constexpr int kFinancePage = 13;
// The finance page's tab "Kontrol", where the owner verifies closings.
constexpr int kControlTab = 9;

// Starts a repair; what fails is a notice while the window is open.
void runRepair(const SellingContext& context, const QString& what, QCoro::Task<> task)
{
    // The error handler captures the context by value, so it can still run after the dialog that
    // started the repair is gone.
    runAction(what, std::move(task), [context](const QString& error) {
        if (context.windowOpen())
            context.actions->notify(error);
    });
}

class SyncQueueDialog final : public BackdropDialog {
public:
    SyncQueueDialog(SellingContext context, SyncQueueSnapshot snapshot)
        : BackdropDialog(context.window(),
                         tx(QStringLiteral("Detail antrean sinkronisasi"), QStringLiteral("Sync queue details"))),
          m_context(std::move(context)),
          m_voidedSales(std::move(snapshot.voidedSales)),
          m_model(new SyncQueueModel(std::move(snapshot.rows), this))
    {
        setObjectName(QStringLiteral("syncQueueView"));
        auto* body = new QWidget;
        body->setFixedWidth(kSyncQueueViewWidth);
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        // An empty queue shows a muted label instead of the list, so m_list stays null and none of
        // the list's signals are connected.
        if (m_model->rowCount() == 0) {
            auto* empty = new QLabel(tx(QStringLiteral("Tidak ada data yang menunggu dikirim."),
                                        QStringLiteral("No data waiting to sync.")));
            empty->setObjectName(QStringLiteral("syncQueueEmpty"));
            theme::setRole(empty, "muted");
            column->addWidget(empty);
        } else {
            column->addWidget(list());
        }
        setBody(body);

        // The safe answer takes Enter; the lines are reached with Tab.
        const DialogButtons buttons =
            addMainButtons(QStringLiteral("syncQueueClose"), QStringLiteral("syncQueueResend"), EnterPresses::Cancel);
        buttons.cancel->setText(tx(QStringLiteral("Tutup"), QStringLiteral("Close")));
        // hasSession is fixed when the dialog opens: with an access token the main button resends
        // everything, without one it offers sign-in. A sign-in made while the dialog is open does
        // not change what the button does.
        const bool hasSession = !m_context.workspace->session().accessToken().isEmpty();
        buttons.main->setIcon(
            iconNamed(hasSession ? QStringLiteral("sync") : QStringLiteral("login"), theme::kSurface));
        buttons.main->setText(hasSession ? tx(QStringLiteral("Kirim Ulang"), QStringLiteral("Retry"))
                                         : tx(QStringLiteral("Masuk kembali"), QStringLiteral("Sign in again")));
        connect(buttons.main, &QPushButton::clicked, this, [this, hasSession] { resendAll(hasSession); });
        buttons.cancel->setFocus();
    }

private:
    SellingContext m_context;
    QList<Row> m_voidedSales;
    SyncQueueModel* m_model;
    // Null until list() builds the view, which the constructor does only when there are rows.
    QListView* m_list = nullptr;

    QListView* list()
    {
        m_list = new QListView;
        m_list->setObjectName(QStringLiteral("syncQueueList"));
        m_list->setFixedHeight(kSyncQueueViewListHeight);
        m_list->setFrameShape(QFrame::NoFrame);
        m_list->setMouseTracking(true);
        m_list->setSelectionMode(QAbstractItemView::SingleSelection);
        m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m_list->setResizeMode(QListView::Adjust);
        // Rows may differ in height, so the delegate is asked for each row's size instead of one
        // shared size.
        m_list->setUniformItemSizes(false);
        auto* delegate = new SyncQueueDelegate(m_list);
        m_list->setItemDelegate(delegate);
        m_list->setModel(m_model);
        // The delegate reports a press on a line's action area together with the position that
        // openAction uses for the menu.
        connect(delegate, &SyncQueueDelegate::actionRequested, this,
                [this](const QModelIndex& index, const QPoint& position) { openAction(index.row(), position); });
        // Enter on a line opens its action, as a press on it does.
        connect(m_list, &QListView::activated, this, [this](const QModelIndex& index) {
            // Enter has no press position, so the menu is placed at the bottom-left corner of the
            // action area the delegate draws for that line, mapped from viewport to screen
            // coordinates.
            const QRect item = m_list->visualRect(index);
            const QRect action =
                SyncQueueDelegate::actionRect(item, m_model->line(index.row()).verifiesClosing(), m_list->font());
            openAction(index.row(), m_list->viewport()->mapToGlobal(action.bottomLeft()));
        });
        return m_list;
    }

    void openAction(int row, const QPoint& position)
    {
        const SyncQueueRow& line = m_model->line(row);
        // A closing line has no menu; its single button goes straight to verification.
        if (line.verifiesClosing()) {
            verifyClosing();
            return;
        }
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("syncQueueMenu"));
        // Each open creates a new menu, and WA_DeleteOnClose frees it once it closes.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        // entry and kind are copied out of the model line because the menu callbacks run later and
        // capture them by value.
        const SyncQueueEntry entry = line.entry;
        const SyncQueueKind kind = line.kind();
        addItem(menu, QStringLiteral("syncQueueRetry"), QStringLiteral("sync"), line.retryLabel(),
                [this, entry, kind] { retry(entry, kind); });
        addItem(menu, QStringLiteral("syncQueueCause"), QStringLiteral("info"),
                tx(QStringLiteral("Lihat Penyebab"), QStringLiteral("View reason")), [this, entry] {
                    runRepair(m_context, QStringLiteral("show why a sync failed"), showSyncCause(m_context, entry));
                });
        if (line.showsAuditLock()) {
            QAction* locked = addItem(
                menu, QStringLiteral("syncQueueAuditLock"), QStringLiteral("lock"),
                tx(QStringLiteral("Audit tidak dapat diarsipkan"), QStringLiteral("Audit cannot be archived")), {});
            // The lock item has no callback and is disabled, so it only informs.
            locked->setEnabled(false);
        }
        if (line.offersArchive()) {
            addItem(menu, QStringLiteral("syncQueueArchive"), QStringLiteral("archive"),
                    tx(QStringLiteral("Arsipkan"), QStringLiteral("Archive")), [this, entry] {
                        runRepair(m_context, QStringLiteral("archive a sync queue item"),
                                  archiveSyncEntry(m_context, entry, QPointer<QDialog>(this)));
                    });
        }
        menu->popup(position);
    }

    QAction* addItem(QMenu* menu, const QString& name, const QString& icon, const QString& text,
                     std::function<void()> chosen)
    {
        QAction* action = menu->addAction(iconNamed(icon, theme::kMutedText), escapeMnemonic(text));
        action->setObjectName(name);
        // A null callback leaves the action unconnected, which is what the audit-lock item relies
        // on.
        if (chosen)
            connect(action, &QAction::triggered, this, std::move(chosen));
        return action;
    }

    void retry(const SyncQueueEntry& entry, SyncQueueKind kind)
    {
        // Void, draft, photo and audit lines close the dialog before starting their repair. The
        // other kinds keep it open and pass a QPointer to the dialog, which turns null if the
        // dialog is deleted while the retry runs.
        switch (kind) {
            case SyncQueueKind::Void: {
                accept();
                // The void line is matched to its sale by id among the sales read with the
                // snapshot; when none matches, the dialog has already closed and nothing further
                // happens.
                for (const Row& sale : m_voidedSales) {
                    if (sale.optionalText(QStringLiteral("id")) == entry.transactionId) {
                        runRepair(m_context, QStringLiteral("complete a void"),
                                  voidSaleDialog(m_context, rowToJson(sale)));
                        return;
                    }
                }
                return;
            }
            case SyncQueueKind::PurchaseOrderDraft:
                accept();
                runRepair(m_context, QStringLiteral("open the purchase-order drafts"),
                          showLocalPurchaseOrderDrafts(m_context));
                return;
            case SyncQueueKind::Photo:
            case SyncQueueKind::Audit:
                accept();
                runRepair(m_context, QStringLiteral("sync with the server"),
                          m_context.workspace->syncOrOfferSignIn(*m_context.actions));
                return;
            default:
                runRepair(m_context, QStringLiteral("retry a sync queue item"),
                          retrySyncEntry(m_context, entry, QPointer<QDialog>(this)));
        }
    }

    void verifyClosing()
    {
        accept();
        Workspace& workspace = *m_context.workspace;
        // The finance tab is switched to Kontrol only when the page is accessible; openPage is
        // called either way.
        if (workspace.canAccessPage(kFinancePage))
            workspace.update([](WorkspaceData& data) { data.financeTab = kControlTab; });
        m_context.actions->openPage(kFinancePage);
    }

    void resendAll(bool hasSession)
    {
        // The dialog closes first; then every queued item is resent or, without a session, the
        // cloud sign-in is offered.
        accept();
        if (hasSession)
            runRepair(m_context, QStringLiteral("resend the sync queue"),
                      m_context.workspace->retryAllSync(*m_context.actions));
        else
            runRepair(m_context, QStringLiteral("offer the cloud sign-in"), m_context.actions->promptCloudSignIn());
    }
};

}  // namespace

QCoro::Task<> showSyncQueue(Workspace& workspace, ShellActions& actions, QWidget* window)
{
    const SellingContext context{&workspace, &actions, window};
    auto reading = readSyncQueue(workspace);
    SyncQueueSnapshot snapshot = co_await std::move(reading);
    // The window can close during the reads; then no dialog is created.
    if (!context.windowOpen())
        co_return;
    const qint64 pending = snapshot.pendingCount;
    // The read count replaces the workspace's count only when they differ: 7 read against 5 shown
    // updates it to 7, while equal counts skip the update.
    if (pending != workspace.data().pendingOutboxCount)
        workspace.update([pending](WorkspaceData& data) { data.pendingOutboxCount = pending; });
    auto* dialog = new SyncQueueDialog(context, std::move(snapshot));
    dialog->open();
    // The dialog can be deleted while finished is awaited; the QPointer keeps deleteLater from
    // being called on a freed object.
    const QPointer<QDialog> shown(dialog);
    auto finished = qCoro(dialog, &QDialog::finished);
    co_await std::move(finished);
    if (shown)
        shown->deleteLater();
}

}  // namespace tessaly
