/*
 * Runs the stock card dialog: a product selector over a stack that shows an indeterminate progress
 * bar, a message, or the list of movement rows. Each selection starts a coroutine load through
 * Workspace::loadStockCard, tagged with a generation number. The answer is dropped unless the
 * panel and workspace still exist and no newer load has started, so quick switching never shows
 * stale rows. The dialog coroutine finishes when the dialog closes.
 */
#include "pages/purchasing_stock/stock_card_dialog.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "domain/user_notice.h"
#include "pages/purchasing_stock/product_selector.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/purchasing_stock/stock_card_rows.h"
#include "pages/purchasing_stock/stock_list_view.h"
#include "pages/selling/selling_dialog.h"
#include "workspace/workspace.h"

#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <optional>

namespace tessaly {

namespace {

constexpr int kStockCardWidth = 820;
constexpr int kStockCardHeight = 520;

// The selector and, below it, the list of the chosen product's movements, its progress or what went wrong.
class StockCardPanel final : public QWidget {
public:
    explicit StockCardPanel(Workspace& workspace) : m_workspace(workspace)
    {
        setObjectName(QStringLiteral("stockCardPanel"));
        setMinimumHeight(kStockCardHeight);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* selector = new ProductSelector(QStringLiteral("stockCardFilter"), QStringLiteral("Filter produk"),
                                             workspace.data().productList, true);
        layout->addWidget(selector);

        m_pages = new QStackedWidget;
        auto* progress = new QProgressBar;
        progress->setObjectName(QStringLiteral("stockCardProgress"));
        // A 0..0 range makes the bar indeterminate, since the load reports no progress.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        auto* waiting = new QWidget;
        auto* waitingLayout = new QVBoxLayout(waiting);
        waitingLayout->addWidget(progress);
        waitingLayout->addStretch(1);
        m_message = purchasingLabel(QString(), "muted");
        m_message->setObjectName(QStringLiteral("stockCardMessage"));
        m_message->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        m_list = new StockListView(QStringLiteral("stockCardList"));
        // The order matters: load() switches to index 0, the waiting page.
        m_pages->addWidget(waiting);
        m_pages->addWidget(m_message);
        m_pages->addWidget(m_list);
        layout->addWidget(m_pages, 1);

        connect(selector, &ProductSelector::productChosen, this, [this](const QString& productId) {
            // An empty id is passed on as no product, the unfiltered load.
            load(productId.isEmpty() ? std::nullopt : std::optional<QString>(productId));
        });
        // The panel opens with the load of every product's movements.
        load(std::nullopt);
    }

private:
    Workspace& m_workspace;
    QStackedWidget* m_pages;
    QLabel* m_message;
    StockListView* m_list;
    // Counts the loads started; an answer is shown only while its load is the latest.
    quint64 m_generation = 0;

    void load(std::optional<QString> productId)
    {
        // The waiting page shows at once, even while an earlier load is still running.
        m_pages->setCurrentIndex(0);
        // The generation is raised before the coroutine starts, so the value it carries equals
        // m_generation until the next load. The QPointer guards let it notice if the panel or
        // workspace is destroyed while it waits.
        runAction(QStringLiteral("load the stock card"),
                  fetchRows(QPointer<StockCardPanel>(this), QPointer<Workspace>(&m_workspace), ++m_generation,
                            std::move(productId)));
    }

    // Static, so it holds no this pointer; it reaches the panel only through the guarded pointer
    // after the await.
    static QCoro::Task<> fetchRows(QPointer<StockCardPanel> panel, QPointer<Workspace> workspace, quint64 generation,
                                   std::optional<QString> productId)
    {
        if (!workspace)
            co_return;
        std::optional<QString> failure;
        QList<Json> movements;
        try {
            auto loading = workspace->loadStockCard(std::move(productId));
            movements = co_await std::move(loading);
        } catch (const std::exception& error) {
            // The failure is kept and shown only after the checks below, so an error from a
            // superseded load or a closed dialog is dropped silently.
            failure = userNotice(errorText(error));
        }
        // The opening load takes generation 1, and choosing A then B takes 2 and 3. If A's answer
        // arrives after B was chosen, 2 != 3 and it is ignored.
        if (!panel || !workspace || generation != panel->m_generation)
            co_return;
        if (failure) {
            panel->showMessage(QStringLiteral("Kartu stok gagal dimuat: ") + *failure);
            co_return;
        }
        // An empty answer shows a message rather than an empty list.
        if (movements.isEmpty()) {
            panel->showMessage(QStringLiteral("Belum ada pergerakan stok di cabang ini."));
            co_return;
        }
        QList<StockListRow> rows;
        rows.reserve(movements.size());
        for (const Json& movement : std::as_const(movements))
            rows.append(stockCardRow(movement));
        panel->m_list->setRows(std::move(rows));
        panel->m_pages->setCurrentWidget(panel->m_list);
    }

    void showMessage(const QString& text)
    {
        m_message->setText(text);
        m_pages->setCurrentWidget(m_message);
    }
};

}  // namespace

QCoro::Task<> runStockCardDialog(Workspace& workspace, QWidget* window)
{
    const purchase_buttons::DialogHolder dialog(
        new SellingDialog(window, tx(QStringLiteral("Kartu Stok"), QStringLiteral("Stock Card")),
                          QStringLiteral("stockCardDialog"), kStockCardWidth));
    // Stretch factor 1 lets the panel take the dialog's spare height.
    dialog->content()->addWidget(new StockCardPanel(workspace), 1);
    purchase_buttons::addClose(*dialog);
    auto running = runSellingDialog(dialog.data());
    co_await std::move(running);
}

}  // namespace tessaly
