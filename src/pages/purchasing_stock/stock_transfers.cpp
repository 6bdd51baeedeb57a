/*
 * Shows the interbranch transfer list and runs its row buttons. showStockTransfers refuses when
 * the server is unreachable, otherwise opens a SellingDialog that holds a StockTransferPanel. If
 * that dialog ends with "Ajukan", it opens the request dialog after the list is gone. The panel
 * stacks a progress page, a failure page and the list. Each load() starts a fetch tagged with a
 * new generation, and only the latest fetch updates the pages. A row button goes through runStep,
 * which prints, or runs step() and then reloads the list or clears the row's busy state.
 */
#include "pages/purchasing_stock/stock_transfers.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/sync_advice.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/purchasing_stock/stock_transfer_list_view.h"
#include "pages/purchasing_stock/stock_transfer_rules.h"
#include "pages/purchasing_stock/stock_transfer_sending.h"
#include "pages/selling/selling_dialog.h"
#include "ui/form_field.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

constexpr int kTransferListWidth = 760;
constexpr int kTransferListHeight = 480;
constexpr int kRejectDialogWidth = 440;
constexpr int kTransferSubtitleLines = 3;
// Result code of the "Ajukan" button, given to addAction and compared with the dialog's result in
// showStockTransfers.
constexpr int kRequestChosen = 2;
// Key of the print button, kept apart from the transferActionPath keys that step() compares
// against.
const QString kPrintKey = QStringLiteral("print");

QString offlineTransferNotice()
{
    return QStringLiteral("Transfer stok membutuhkan koneksi ke server");
}

// The print button comes first. Then comes one button for each action that transferActions allows
// for this transfer, keyed by its path; step() compares that key.
StockActionRow transferRow(const Json& transfer)
{
    StockActionRow row{QStringLiteral("swap_horiz"),
                       theme::kPrimary,
                       transferTitle(transfer),
                       transferSubtitle(transfer),
                       {{kPrintKey, QString(), QStringLiteral("print"), QStringLiteral("Cetak dokumen transfer")}}};
    for (const TransferAction action : transferActions(transfer))
        row.buttons.append({transferActionPath(action), transferActionText(action), QString(), QString()});
    return row;
}

// "Tolak Transfer": the trimmed reason, or nothing when cancelled.
QCoro::Task<std::optional<QString>> askRejectReason(QWidget* window)
{
    const purchase_buttons::DialogHolder dialog(
        new SellingDialog(window, tx(QStringLiteral("Tolak Transfer"), QStringLiteral("Reject Transfer")),
                          QStringLiteral("stockTransferRejectDialog"), kRejectDialogWidth));
    FieldOptions twoLines;
    twoLines.maxLines = 2;
    auto reason = makeFormField(QStringLiteral("Alasan penolakan *"), QStringLiteral("stockTransferRejectReason"),
                                QString(), twoLines);
    dialog->content()->addWidget(reason.get());
    dialog->content()->addWidget(purchasingLabel(QStringLiteral("Minimal 5 karakter"), "muted"));
    purchase_buttons::addCancel(*dialog);
    purchase_buttons::addConfirm(*dialog, QStringLiteral("stockTransferRejectConfirm"),
                                 tx(QStringLiteral("Tolak"), QStringLiteral("Reject")));
    // The task is created before the focus call, so the dialog is already running when the reason
    // field takes focus.
    auto running = runSellingDialog(dialog.data());
    reason->setFocus();
    const int code = co_await std::move(running);
    if (code != purchase_buttons::kConfirmed)
        co_return std::nullopt;
    // Only trimmed here; step() checks the minimum length.
    co_return reason->text().trimmed();
}

// The list, its progress or its load failure with "Coba lagi".
class StockTransferPanel final : public QWidget {
public:
    // The page order matters: addStockListPages supplies the progress page at index 0. The failure
    // page must land at index 1, which fetch selects by index, and the list comes after it.
    StockTransferPanel(Workspace& workspace, ShellActions& actions, QWidget* window)
        : m_workspace(workspace), m_actions(actions), m_window(window)
    {
        setObjectName(QStringLiteral("stockTransferPanel"));
        m_pages = addStockListPages(this, kTransferListHeight, QStringLiteral("stockTransferProgress"));

        auto* failed = new QWidget;
        auto* failedLayout = new QVBoxLayout(failed);
        failedLayout->addStretch(1);
        auto* icon = new QLabel;
        icon->setPixmap(iconNamed(QStringLiteral("error_outline"), theme::kError).pixmap(40, 40));
        icon->setAlignment(Qt::AlignCenter);
        failedLayout->addWidget(icon);
        m_failure = purchasingLabel(QString());
        m_failure->setObjectName(QStringLiteral("stockTransferFailure"));
        m_failure->setAlignment(Qt::AlignCenter);
        failedLayout->addWidget(m_failure);
        m_retry = new QPushButton(tx(QStringLiteral("Coba lagi"), QStringLiteral("Try again")));
        m_retry->setObjectName(QStringLiteral("stockTransferRetry"));
        theme::setRole(m_retry, "outlined");
        failedLayout->addWidget(m_retry, 0, Qt::AlignHCenter);
        failedLayout->addStretch(1);
        m_pages->addWidget(failed);

        m_list = new StockActionListView(QStringLiteral("stockTransferList"), kTransferSubtitleLines, transferRow);
        m_pages->addWidget(m_list);

        connect(m_retry, &QPushButton::clicked, this, [this] { load(); });
        // The row's transfer is copied at the press, so the step works on that object even if the
        // list reloads meanwhile.
        connect(m_list, &StockActionListView::buttonPressed, this, [this](qsizetype position, const QString& key) {
            runAction(QStringLiteral("run a stock transfer step"),
                      runStep(QPointer<StockTransferPanel>(this), position, m_list->objectAt(position), key));
        });
        load();
    }

    StockActionListView* list() const { return m_list; }

private:
    Workspace& m_workspace;
    ShellActions& m_actions;
    QWidget* m_window;
    QStackedWidget* m_pages;
    QLabel* m_failure;
    QPushButton* m_retry;
    StockActionListView* m_list;
    // Counts the loads started; an answer is shown only while its load is the latest.
    quint64 m_generation = 0;

    void load()
    {
        // Shows the progress page until this load's answer arrives.
        m_pages->setCurrentIndex(0);
        // The generation is incremented before the fetch starts, so any older fetch still running
        // sees a mismatch and drops its answer.
        runAction(QStringLiteral("load the stock transfers"),
                  fetch(QPointer<StockTransferPanel>(this), QPointer<Workspace>(&m_workspace), ++m_generation));
    }

    // Static, with QPointers, because the panel or the workspace may be destroyed while the
    // transfers load.
    static QCoro::Task<> fetch(QPointer<StockTransferPanel> panel, QPointer<Workspace> workspace, quint64 generation)
    {
        // Read before the await, so the filter below uses the branch the request was made for,
        // even if the active branch changes meanwhile.
        const QString branchId = workspace->data().activeBranchId;
        std::optional<QString> failure;
        QList<Json> transfers;
        try {
            auto loading = workspace->sync().stockTransfers(branchId);
            transfers = co_await std::move(loading);
        } catch (const std::exception& error) {
            failure = friendlySyncError(errorText(error));
        }
        // Drops the answer when the panel or workspace is gone, or when a newer load has started.
        if (!panel || !workspace || generation != panel->m_generation)
            co_return;
        if (failure) {
            panel->m_failure->setText(QStringLiteral("Riwayat transfer gagal dimuat: ") + *failure);
            panel->m_pages->setCurrentIndex(1);
            co_return;
        }
        // Only transfers that transfersOfBranch keeps for this branch are listed.
        panel->m_list->setObjects(transfersOfBranch(transfers, branchId));
        panel->m_pages->setCurrentWidget(panel->m_list);
    }

    // One button of a row: printing, or a step of the transfer, with the row's buttons disabled until it ends.
    static QCoro::Task<> runStep(QPointer<StockTransferPanel> panel, qsizetype position, Json transfer, QString key)
    {
        // The panel is dereferenced only before the first await, while the button press that
        // started this coroutine proves it alive.
        Workspace& workspace = panel->m_workspace;
        ShellActions& actions = panel->m_actions;
        const QPointer<Workspace> alive(&workspace);
        // Printing leaves the row's buttons enabled and never reloads.
        if (key == kPrintKey) {
            auto printing = printStockTransfer(workspace, actions, std::move(transfer));
            co_await std::move(printing);
            co_return;
        }
        panel->m_list->setBusy(position, true);
        auto stepping = panel->step(std::move(transfer), key);
        // The panel can be destroyed during the step, so both pointers are checked before the
        // panel is touched again.
        const bool reload = co_await std::move(stepping);
        if (!panel || !alive)
            co_return;
        // A reload replaces every row, so busy is not cleared; otherwise the flag is cleared only
        // if the row position still exists.
        if (reload)
            panel->load();
        else if (position < panel->m_list->rowCount())
            panel->m_list->setBusy(position, false);
    }

    // True when the list is to be loaded again.
    QCoro::Task<bool> step(Json transfer, QString key)
    {
        const QPointer<StockTransferPanel> self(this);
        Workspace& workspace = m_workspace;
        ShellActions& actions = m_actions;
        const QPointer<Workspace> alive(&workspace);
        // A receipt reloads the shell data and the list whenever the workspace survives the
        // dialog, whatever the dialog's outcome.
        if (key == transferActionPath(TransferAction::Receive)) {
            auto receiving = receiveStockTransferDialog(workspace, actions, m_window, std::move(transfer));
            co_await std::move(receiving);
            if (!alive)
                co_return false;
            auto reloading = actions.reload();
            co_await std::move(reloading);
            co_return true;
        }
        // Steps other than reject send an empty JSON object.
        Json body = Json::object();
        if (key == transferActionPath(TransferAction::Reject)) {
            auto asking = askRejectReason(m_window);
            const std::optional<QString> reason = co_await std::move(asking);
            if (!reason || !alive)
                co_return false;
            // A short reason is reported and nothing is sent.
            if (!isTransferReasonLongEnough(*reason)) {
                actions.notify(QStringLiteral("Alasan penolakan minimal 5 karakter"));
                co_return false;
            }
            body = Json{{"reason", toStdString(*reason)}};
        }
        std::optional<QString> failure;
        try {
            // The button key doubles as the action, and the transfer's "id" member is the transfer
            // id.
            auto sending = sendStockTransferRequest(workspace, jsonMemberText(transfer, "id"), key, std::move(body));
            co_await std::move(sending);
        } catch (const std::exception& error) {
            failure = transferFailureText(error);
        }
        if (!alive)
            co_return false;
        if (failure) {
            actions.notify(*failure);
            co_return false;
        }
        // Only a successful send reloads the list; a failure leaves the rows as they were.
        co_return true;
    }
};

}  // namespace

QCoro::Task<> showStockTransfers(Workspace& workspace, ShellActions& actions, QWidget* window)
{
    // Checked before anything is built, so an offline workspace only gets the notice.
    if (!workspace.data().serverReachable) {
        actions.notify(offlineTransferNotice());
        co_return;
    }
    const QPointer<Workspace> alive(&workspace);
    // Stays cancelled if the dialog never returns a code.
    int code = purchase_buttons::kCancelled;
    {
        // Scoped so the list dialog is destroyed before the request dialog opens.
        const purchase_buttons::DialogHolder dialog(new SellingDialog(
            window, tx(QStringLiteral("Transfer Stok Antar-Cabang"), QStringLiteral("Interbranch Stock Transfer")),
            QStringLiteral("stockTransferDialog"), kTransferListWidth));
        dialog->content()->addWidget(new StockTransferPanel(workspace, actions, window), 1);
        purchase_buttons::addClose(*dialog);
        QPushButton* request =
            dialog->addAction(QStringLiteral("stockTransferRequestButton"),
                              tx(QStringLiteral("Ajukan"), QStringLiteral("Submit")), kRequestChosen, true);
        request->setIcon(iconNamed(QStringLiteral("add"), theme::kSurface));
        auto running = runSellingDialog(dialog.data());
        code = co_await std::move(running);
    }
    // Any result but "Ajukan", or a workspace destroyed while the list was open, ends here.
    if (code != kRequestChosen || !alive)
        co_return;
    auto requesting = stockTransferDialog(workspace, actions, window);
    co_await std::move(requesting);
}

}  // namespace tessaly
