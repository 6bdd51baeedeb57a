/*
 * Shows the purchase recommendations dialog. showPurchaseRecommendations checks rights and counts
 * pending outbox changes. It then reads rows from the server when it is reachable, or builds them
 * from local products, and fills the dialog with either an empty panel or a card list. When online
 * rows name a preferred supplier, a SupplierDraftRun parented to the dialog drives the draft
 * button. It creates one order per supplier in turn and remembers the ids it gave and the
 * suppliers it finished, so a later press resumes where a failure stopped. Once every supplier is
 * done it closes the dialog with kConfirmed.
 */
#include "pages/purchasing_stock/purchase_recommendations.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/clock.h"
#include "data/database/outbox_store.h"
#include "data/sync/sync_service.h"
#include "domain/sync_advice.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchase_recommendation_rules.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/purchasing_stock/recommendation_list.h"
#include "pages/selling/selling_dialog.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <QBoxLayout>
#include <QHash>
#include <QLabel>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QSet>

#include <exception>

namespace tessaly {

namespace {

constexpr int kRecommendationsWidth = 820;
constexpr int kRecommendationsListHeight = 380;

// The per-supplier run of one opened dialog: the id each supplier's order was given at its first try and the
// suppliers whose order the server holds, so that pressing again after a failure goes on where it stopped.
class SupplierDraftRun final : public QObject {
public:
    // Parented to the dialog, so it lives as long as the dialog does. Suppliers are grouped once
    // here, so each supplier's index, which also ends its order id, stays the same across presses.
    SupplierDraftRun(SellingContext context, SellingDialog* dialog, QPushButton* button, QList<Json> rows)
        : QObject(dialog),
          m_context(std::move(context)),
          m_dialog(dialog),
          m_button(button),
          m_suppliers(recommendationsBySupplier(rows))
    {
        // Each press starts a separate coroutine. The QPointer lets run find out after an await
        // that this object was deleted along with the dialog.
        connect(button, &QPushButton::clicked, this, [this] {
            runAction(QStringLiteral("create purchase-order drafts per supplier"),
                      run(QPointer<SupplierDraftRun>(this)));
        });
    }

private:
    SellingContext m_context;
    // Guarded pointers, because both widgets can be destroyed while a create request is awaited.
    QPointer<SellingDialog> m_dialog;
    QPointer<QPushButton> m_button;
    QList<SupplierRecommendations> m_suppliers;
    // Supplier id to the order body built at the first try, so a retry sends the same id and body
    // instead of building a new one.
    QHash<QString, Json> m_orders;
    // Suppliers whose create call returned without an exception; they are skipped on later
    // presses.
    QSet<QString> m_created;

    // The supplier's order: the one of its first try, else a new one.
    Json orderOf(int index)
    {
        const SupplierRecommendations& supplier = m_suppliers.at(index);
        auto found = m_orders.constFind(supplier.supplierId);
        // The clock is read only when a supplier has no stored order yet, so later tries keep the
        // first timestamp.
        if (found == m_orders.cend())
            found = m_orders.insert(supplier.supplierId,
                                    recommendationDraftOrder(supplier, m_context.workspace->data().activeBranchId,
                                                             m_context.workspace->clock().now(), index));
        return *found;
    }

    static QCoro::Task<> run(QPointer<SupplierDraftRun> self)
    {
        // Disabled before the first await, so a press cannot start a second run alongside this
        // one.
        self->m_button->setEnabled(false);
        // Copied because self may be gone after an await, while the context is still needed to
        // check the window.
        const SellingContext context = self->m_context;
        QString failure;
        QString failedSupplier;
        for (int index = 0; index < self->m_suppliers.size(); ++index) {
            const SupplierRecommendations& supplier = self->m_suppliers.at(index);
            if (self->m_created.contains(supplier.supplierId))
                continue;
            // Copied before the await, because the supplier reference points into self and dangles
            // if self is deleted.
            const QString supplierId = supplier.supplierId;
            const QString supplierName = supplier.supplierName.isEmpty() ? supplierId : supplier.supplierName;
            try {
                // orderOf stores the order before the request is sent, so even a failed attempt
                // fixes the id for the next press.
                auto creating = context.workspace->sync().createPurchaseOrder(self->orderOf(index));
                co_await std::move(creating);
            } catch (const std::exception& error) {
                failure = errorText(error);
            }
            // If the run, its dialog or the window is gone, the run stops without a notice and
            // without touching the button.
            if (!self || !self->m_dialog || !context.windowOpen())
                co_return;
            // The first failure ends the loop. Later suppliers are not tried, and the button is
            // enabled again for a retry.
            if (!failure.isEmpty()) {
                failedSupplier = supplierName;
                break;
            }
            self->m_created.insert(supplierId);
        }
        if (!failure.isEmpty()) {
            self->m_button->setEnabled(true);
            context.actions->notify(QStringLiteral("Draft PO pemasok ") + failedSupplier +
                                    QStringLiteral(" belum dibuat: ") + friendlySyncError(failure));
            co_return;
        }
        // The count covers earlier presses as well, because m_created persists. For example, with
        // three suppliers, one created before a failure and two on the next press, the notice says
        // "3 draft PO dibuat".
        self->m_dialog->done(purchase_buttons::kConfirmed);
        context.actions->notify(QString::number(self->m_created.size()) +
                                QStringLiteral(" draft PO dibuat; periksa sebelum diajukan"));
    }
};

// The pending-change sentence is added only online with at least one pending change; offline the
// explanation is about local stock instead.
QWidget* emptyRecommendations(bool online, qint64 pending)
{
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("recommendationsEmpty"));
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    QLabel* icon = iconLabel(QStringLiteral("inventory_2"), theme::kMutedText, 36);
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    QLabel* none = purchasingBoldLabel(
        tx(QStringLiteral("Belum ada barang yang perlu dipesan."), QStringLiteral("No items need ordering.")));
    none->setAlignment(Qt::AlignCenter);
    layout->addWidget(none);
    QString explanation =
        online ? QStringLiteral(
                     "Perhitungan memakai penjualan tersinkron 30 hari, stok cabang, stok minimum, dan PO "
                     "berjalan.")
               : QStringLiteral("Mode offline memakai stok dan batas minimum yang tersimpan di perangkat.");
    if (online && pending >= 1)
        explanation += QStringLiteral(" Ada ") + QString::number(pending) +
                       QStringLiteral(" perubahan lokal yang belum masuk perhitungan server.");
    QLabel* note = purchasingLabel(explanation, "muted");
    note->setObjectName(QStringLiteral("recommendationsExplanation"));
    note->setAlignment(Qt::AlignCenter);
    layout->addWidget(note);
    return box;
}

// The model and delegate are parented to owner, which is the dialog, so they are deleted with it
// and not with the view.
QWidget* recommendationRows(bool online, qint64 pending, QList<Json> rows, QObject* owner)
{
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(theme::kGrid);
    QLabel* explanation = purchasingLabel(
        online ? QStringLiteral("Usulan memperhitungkan penjualan rata-rata, lead time 7 hari, stok pengaman 3 hari, "
                                "minimum stok, dan PO yang masih berjalan.")
               : QStringLiteral("Mode offline: daftar lokal menampilkan barang pada atau di bawah stok minimum. Pilih "
                                "pemasok dan tinjau jumlah sebelum menyimpan PO."),
        "muted");
    explanation->setObjectName(QStringLiteral("recommendationsExplanation"));
    layout->addWidget(explanation);
    if (online && pending > 0) {
        QLabel* warning = purchasingLabel(
            QString::number(pending) + QStringLiteral(" perubahan lokal belum dihitung server. Sinkronkan "
                                                      "sebelum menetapkan PO."),
            "error");
        warning->setObjectName(QStringLiteral("recommendationsWarning"));
        layout->addWidget(warning);
    }
    auto* view = new QListView;
    view->setObjectName(QStringLiteral("recommendationList"));
    // The model receives its own list; the caller keeps its copy for the draft run.
    view->setModel(new RecommendationListModel(std::move(rows), owner));
    view->setItemDelegate(new RecommendationCardDelegate(owner));
    // Tells the view that every card shares one size, so it does not measure each row separately.
    view->setUniformItemSizes(true);
    view->setFrameShape(QFrame::NoFrame);
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Cards take the view's width, whatever the window's.
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Adjust lays the cards out again whenever the view is resized.
    view->setResizeMode(QListView::Adjust);
    view->viewport()->setAutoFillBackground(false);
    view->setMinimumHeight(kRecommendationsListHeight);
    layout->addWidget(view, 1);
    return box;
}

}  // namespace

QCoro::Task<> showPurchaseRecommendations(SellingContext context)
{
    Workspace& workspace = *context.workspace;
    // Without operations rights, only a notice is shown and nothing is read.
    if (!workspace.canManageOperations()) {
        context.actions->notify(QStringLiteral("Hanya Pemilik/Admin yang dapat membuat rekomendasi PO"));
        co_return;
    }
    const bool online = workspace.data().serverReachable;
    qint64 pending = 0;
    QList<Json> rows;
    QString failure;
    try {
        // The pending count is read in both modes, but only the online texts use it.
        OutboxStore outbox(workspace.database());
        auto counting = outbox.pendingCount();
        pending = co_await std::move(counting);
        // The window may have closed during the count; if so, nothing more is read.
        if (!context.windowOpen())
            co_return;
        if (online) {
            auto reading = workspace.sync().purchaseRecommendations(workspace.data().activeBranchId);
            rows = co_await std::move(reading);
        } else {
            // Offline rows have no supplier id, so offersDrafts below stays false.
            rows = offlinePurchaseRecommendations(workspace.data().productList);
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!context.windowOpen())
        co_return;
    if (!failure.isEmpty()) {
        context.actions->notify(friendlySyncError(failure));
        co_return;
    }
    const purchase_buttons::DialogHolder dialog(new SellingDialog(
        context.window(), tx(QStringLiteral("Rekomendasi Pengadaan"), QStringLiteral("Purchase recommendations")),
        QStringLiteral("purchaseRecommendationsDialog"), kRecommendationsWidth));
    // Computed before the rows are moved into SupplierDraftRun below.
    const bool offersDrafts = online && anyPreferredSupplier(rows);
    if (rows.isEmpty())
        dialog->content()->addWidget(emptyRecommendations(online, pending));
    else
        dialog->content()->addWidget(recommendationRows(online, pending, rows, dialog.data()), 1);
    purchase_buttons::addClose(*dialog);
    if (offersDrafts) {
        QPushButton* create = purchase_buttons::addMain(
            *dialog, QStringLiteral("recommendationsCreateDrafts"),
            tx(QStringLiteral("Buat Draf per Pemasok"), QStringLiteral("Create Draft per Supplier")), QString(), false);
        // No pointer is kept; the dialog, as QObject parent, owns the run and deletes it.
        new SupplierDraftRun(context, dialog.data(), create, std::move(rows));
    }
    // The draft run closes the dialog itself on success; otherwise this await ends when the user
    // closes it.
    auto running = runSellingDialog(dialog.data());
    co_await std::move(running);
}

}  // namespace tessaly
