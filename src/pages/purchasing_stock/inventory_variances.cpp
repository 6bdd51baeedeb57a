/*
 * Opens a dialog listing the server's open stock variances for the active branch and lets each one
 * be resolved with a note. showInventoryVariances refuses when the server is not reachable, and
 * otherwise hosts an InventoryVariancePanel. The panel's stacked pages switch between progress
 * (index 0), a message label and a StockActionListView. load bumps a generation counter and starts
 * fetch, which drops any answer that is not from the latest load. A row's button runs resolve,
 * which asks for a note through askResolveNote, sends it, and then reloads on success or clears
 * the row's busy state otherwise.
 */
#include "pages/purchasing_stock/inventory_variances.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/purchasing_stock/stock_transfer_list_view.h"
#include "pages/purchasing_stock/stock_transfer_rules.h"
#include "pages/purchasing_stock/stock_transfer_sending.h"
#include "pages/selling/selling_dialog.h"
#include "ui/form_field.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QTextCursor>
#include <QVBoxLayout>

namespace tessaly {

namespace {

constexpr int kVarianceListWidth = 760;
constexpr int kVarianceListHeight = 460;
constexpr int kResolveDialogWidth = 440;
constexpr int kVarianceSubtitleLines = 2;
// Typed or pasted note text is cut to this many characters by limitTypedText.
constexpr int kResolveNoteLimit = 1000;
const QColor kVarianceWarning(0xEF, 0x6C, 0x00);
// The key of the only button each row gets; the press handler ignores the key.
const QString kResolveKey = QStringLiteral("resolve");

StockActionRow varianceRow(const Json& variance)
{
    return {QStringLiteral("warning"),
            kVarianceWarning,
            varianceTitle(variance),
            varianceSubtitle(variance),
            {{kResolveKey, tx(QStringLiteral("Selesaikan"), QStringLiteral("Complete")), QString(), QString()}}};
}

// Keeps the text of the field to the limit, however it was typed or pasted.
void limitTypedText(QPlainTextEdit* input, int limit)
{
    // The connection's context is the field itself, so the lambda dies with it.
    QObject::connect(input, &QPlainTextEdit::textChanged, input, [input, limit] {
        const QString text = input->toPlainText();
        if (text.size() <= limit)
            return;
        // Blocking signals keeps setPlainText from firing textChanged and re-entering this lambda.
        // The cursor is moved to the end because setPlainText resets it. For example, pasting 1200
        // characters keeps the first 1000.
        const QSignalBlocker quiet(input);
        input->setPlainText(text.left(limit));
        input->moveCursor(QTextCursor::End);
    });
}

// "Selesaikan Selisih": the trimmed note when it has 5 characters or more; nothing when cancelled or shorter.
QCoro::Task<std::optional<QString>> askResolveNote(QWidget* window)
{
    const purchase_buttons::DialogHolder dialog(
        new SellingDialog(window, tx(QStringLiteral("Selesaikan Selisih"), QStringLiteral("Resolve Variance")),
                          QStringLiteral("inventoryVarianceResolveDialog"), kResolveDialogWidth));
    FieldOptions threeLines;
    threeLines.maxLines = 3;
    auto note = makeFormField(QStringLiteral("Hasil pemeriksaan/opname *"), QStringLiteral("inventoryVarianceNote"),
                              QString(), threeLines);
    // When the field has no QPlainTextEdit, the note goes unlimited.
    if (auto* input = note->findChild<QPlainTextEdit*>())
        limitTypedText(input, kResolveNoteLimit);
    dialog->content()->addWidget(note.get());
    purchase_buttons::addCancel(*dialog);
    purchase_buttons::addConfirm(*dialog, QStringLiteral("inventoryVarianceSave"),
                                 tx(QStringLiteral("Simpan"), QStringLiteral("Save")));
    auto running = runSellingDialog(dialog.data());
    note->setFocus();
    const int code = co_await std::move(running);
    const QString typed = note->text().trimmed();
    // A cancel and a too-short note both give nullopt, so resolve handles them alike: nothing is
    // sent.
    if (code != purchase_buttons::kConfirmed || !isTransferReasonLongEnough(typed))
        co_return std::nullopt;
    co_return typed;
}

// The list, its progress, or the text of what went wrong.
class InventoryVariancePanel final : public QWidget {
public:
    InventoryVariancePanel(Workspace& workspace, ShellActions& actions, QWidget* window)
        : m_workspace(workspace), m_actions(actions), m_window(window)
    {
        setObjectName(QStringLiteral("inventoryVariancePanel"));
        // The pages from addStockListPages come first, and load shows index 0 as the progress. The
        // message and the list are added after them.
        m_pages = addStockListPages(this, kVarianceListHeight, QStringLiteral("inventoryVarianceProgress"));
        m_message = purchasingLabel(QString(), "muted");
        m_message->setObjectName(QStringLiteral("inventoryVarianceMessage"));
        m_message->setAlignment(Qt::AlignCenter);
        m_pages->addWidget(m_message);
        m_list = new StockActionListView(QStringLiteral("inventoryVarianceList"), kVarianceSubtitleLines, varianceRow);
        m_pages->addWidget(m_list);
        // The object is taken at its position when pressed and passed by value, so resolve keeps
        // it even if the list is replaced meanwhile.
        connect(m_list, &StockActionListView::buttonPressed, this, [this](qsizetype position, const QString&) {
            runAction(QStringLiteral("resolve a stock variance"),
                      resolve(QPointer<InventoryVariancePanel>(this), position, m_list->objectAt(position)));
        });
        load();
    }

private:
    Workspace& m_workspace;
    ShellActions& m_actions;
    QWidget* m_window;
    QStackedWidget* m_pages;
    QLabel* m_message;
    StockActionListView* m_list;
    // Incremented by every load. fetch shows only an answer whose generation still matches, so an
    // older, slower load cannot overwrite a newer one.
    quint64 m_generation = 0;

    void load()
    {
        m_pages->setCurrentIndex(0);
        runAction(QStringLiteral("load the stock variances"),
                  fetch(QPointer<InventoryVariancePanel>(this), QPointer<Workspace>(&m_workspace), ++m_generation));
    }

    void showMessage(const QString& text)
    {
        m_message->setText(text);
        m_pages->setCurrentWidget(m_message);
    }

    static QCoro::Task<> fetch(QPointer<InventoryVariancePanel> panel, QPointer<Workspace> workspace,
                               quint64 generation)
    {
        // The workspace is read before any suspension. The branch captured here also filters the
        // answer, so the result belongs to the branch that was asked for.
        const QString branchId = workspace->data().activeBranchId;
        std::optional<QString> failure;
        QList<Json> variances;
        try {
            auto loading = workspace->sync().inventoryVariances(branchId);
            variances = co_await std::move(loading);
        } catch (const std::exception& error) {
            failure = transferFailureText(error);
        }
        // Staleness is checked before any failure or result is shown, so a stale error is dropped
        // too.
        if (!panel || !workspace || generation != panel->m_generation)
            co_return;
        if (failure) {
            panel->showMessage(*failure);
            co_return;
        }
        // An answer with no variance for this branch shows the "none open" message instead of an
        // empty list.
        QList<Json> open = variancesOfBranch(variances, branchId);
        if (open.isEmpty()) {
            panel->showMessage(QStringLiteral("Tidak ada selisih stok terbuka."));
            co_return;
        }
        panel->m_list->setObjects(std::move(open));
        panel->m_pages->setCurrentWidget(panel->m_list);
    }

    static QCoro::Task<> resolve(QPointer<InventoryVariancePanel> panel, qsizetype position, Json variance)
    {
        // The references are taken while the panel is certainly alive; the workspace's survival
        // across awaits is then checked through alive.
        Workspace& workspace = panel->m_workspace;
        ShellActions& actions = panel->m_actions;
        const QPointer<Workspace> alive(&workspace);
        // The row is busy for the whole ask-and-send sequence.
        panel->m_list->setBusy(position, true);
        auto asking = askResolveNote(panel->m_window);
        const std::optional<QString> note = co_await std::move(asking);
        if (!panel || !alive)
            co_return;
        std::optional<QString> failure;
        if (note) {
            try {
                auto resolving = workspace.sync().resolveInventoryVariance(jsonMemberText(variance, "id"), *note);
                co_await std::move(resolving);
            } catch (const std::exception& error) {
                failure = transferFailureText(error);
            }
            if (!panel || !alive)
                co_return;
        }
        // Cancelled, too short or refused: only a refusal is reported. The busy flag is cleared
        // only when the position is still within the list's rows, since the list can hold fewer
        // rows by now.
        if (!note || failure) {
            if (failure)
                actions.notify(*failure);
            if (position < panel->m_list->rowCount())
                panel->m_list->setBusy(position, false);
            co_return;
        }
        // On success the reload replaces every row, so no busy flag needs clearing.
        panel->load();
        actions.notify(QStringLiteral("Selisih stok telah diselesaikan"));
    }
};

}  // namespace

QCoro::Task<> showInventoryVariances(Workspace& workspace, ShellActions& actions, QWidget* window)
{
    // The server check comes before the dialog is built, so nothing opens without a connection.
    if (!workspace.data().serverReachable) {
        actions.notify(QStringLiteral("Pemeriksaan selisih stok membutuhkan koneksi ke server"));
        co_return;
    }
    const purchase_buttons::DialogHolder dialog(new SellingDialog(
        window, tx(QStringLiteral("Selisih Stok Belum Diselesaikan"), QStringLiteral("Unresolved Stock Variance")),
        QStringLiteral("inventoryVarianceDialog"), kVarianceListWidth));
    // The panel gets stretch 1 and so takes the dialog's spare height.
    dialog->content()->addWidget(new InventoryVariancePanel(workspace, actions, window), 1);
    purchase_buttons::addClose(*dialog);
    auto running = runSellingDialog(dialog.data());
    co_await std::move(running);
}

}  // namespace tessaly
