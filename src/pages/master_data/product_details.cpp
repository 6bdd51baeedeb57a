/*
 * Shows one product's details in a dialog that starts with a busy bar and then shows either an
 * error line or four tabs: summary, branch stocks, batches and recent movements. productDetailData
 * gathers the data one read after another from the stock store, the commercial cache and the
 * workspace's stock card, throwing a StateError if the workspace goes away between reads.
 * showProductDetails opens the dialog, starts its load without waiting for it and waits for the
 * dialog to finish. When the user chose to edit and the workspace still exists, it runs the
 * product dialog for the same product. Batch and movement entries are JSON objects read through
 * jsonText, which accepts alternative key spellings.
 */
#include "pages/master_data/product_details.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/text_format.h"
#include "data/database/commercial_cache.h"
#include "data/database/stock_store.h"
#include "data/documents/receipt_service.h"
#include "pages/master_data/product_list_rules.h"
#include "pages/selling/product_dialog.h"
#include "ui/product_image.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabWidget>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <exception>
#include <initializer_list>

namespace tessaly {

namespace {

// Dialog sizing: the content width, the bounds of the content height, and the width from which a
// ProductDetailValue puts label and value on one line.
constexpr int kContentWidth = 680;
constexpr int kMinimumHeight = 280;
constexpr int kMaximumHeight = 660;
constexpr int kValueBreakpoint = 480;

// The first of the keys that the object holds with a value, as text.
std::optional<QString> jsonText(const Json& object, std::initializer_list<const char*> keys)
{
    // Anything but a JSON object yields nothing. Keys are tried in order, and a null value counts
    // as absent; for example, {"productId": "P1"} asked for product_id then productId gives P1.
    // Non-string values, such as a numeric quantity, come back as the text toJsonText makes of
    // them.
    if (!object.is_object())
        return std::nullopt;
    for (const char* key : keys) {
        const auto found = object.find(key);
        if (found == object.end() || found->is_null())
            continue;
        return found->is_string() ? fromStdString(found->get<std::string>()) : toJsonText(*found);
    }
    return std::nullopt;
}

QString rowQuantityText(const Row& row)
{
    // A missing or null quantity reads as 0; otherwise shortestDecimal formats the number.
    if (!row.contains(QStringLiteral("quantity")) || row.isNull(QStringLiteral("quantity")))
        return QStringLiteral("0");
    return shortestDecimal(row.real(QStringLiteral("quantity")));
}

// Makes a word-wrapping label; role, when given, is passed to theme::setRole for its styling.
QLabel* textLabel(const QString& text, const char* role = nullptr)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    if (role)
        theme::setRole(label, role);
    return label;
}

// One entry of a list tab: a title, a line below it and a quantity at the right.
QWidget* entryRow(const QString& title, const QString& subtitle, const QString& trailing)
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 6, 0, 6);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(title, "title"));
    texts->addWidget(textLabel(subtitle, "muted"));
    // The texts column takes the stretch, so the quantity label keeps its natural width at the
    // right edge.
    layout->addLayout(texts, 1);
    auto* quantity = new QLabel(trailing);
    quantity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(quantity);
    return row;
}

// A tab's page: its widgets from the top, scrolling when they are taller than the dialog.
QWidget* scrollingTab(const QList<QWidget*>& widgets)
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(4, 12, 4, 12);
    layout->setSpacing(theme::kGrid);
    for (QWidget* widget : widgets)
        layout->addWidget(widget);
    // The stretch keeps short pages packed at the top, and widgetResizable lets the content follow
    // the scroll area's width.
    layout->addStretch();
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

}  // namespace

QCoro::Task<ProductDetailData> productDetailData(Workspace& workspace, Product product)
{
    // The QPointer becomes null when the workspace is destroyed, which goOn checks after each
    // await; workspace itself is used again only after such a check.
    const QPointer<Workspace> alive(&workspace);
    // The reads go on only while the signed-in period (and with it the database) lasts.
    const auto goOn = [&alive] {
        if (!alive)
            throw StateError(QStringLiteral("Jendela sudah ditutup"));
    };
    ProductDetailData data;
    StockStore stock(workspace.database());
    // Each task is stored and then moved into co_await, so the four reads run one after another,
    // not at once.
    auto timeline = stock.productTimeline(product.id);
    data.timeline = co_await std::move(timeline);
    goOn();
    auto branchStocks = stock.productBranchStocks(product.id);
    data.branchStocks = co_await std::move(branchStocks);
    goOn();
    CommercialCache cache(workspace.database());
    auto batches = cache.localInventoryBatches();
    const QList<Json> allBatches = co_await std::move(batches);
    goOn();
    // The cache returns batches of every product, so only those whose product_id or productId text
    // equals this product's id are kept; a batch with neither key never matches.
    for (const Json& batch : allBatches) {
        if (jsonText(batch, {"product_id", "productId"}) == product.id)
            data.batches.append(batch);
    }
    auto movements = workspace.loadStockCard(product.id);
    data.movements = co_await std::move(movements);
    co_return data;
}

// ---- value rows ----

ProductDetailValue::ProductDetailValue(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent),
      m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this)),
      m_label(new QLabel(label)),
      m_value(new QLabel(value))
{
    setObjectName(QStringLiteral("productDetailValue"));
    m_layout->setContentsMargins(0, 4, 0, 4);
    theme::setRole(m_label, "muted");
    m_value->setWordWrap(true);
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_layout->addWidget(m_label);
    m_layout->addWidget(m_value, 1);
    // Arranges once at the construction width, so the layout is set before the first resize event.
    arrangeFor(width());
}

void ProductDetailValue::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeFor(event->size().width());
}

void ProductDetailValue::arrangeFor(int width)
{
    const bool sideBySide = width >= kValueBreakpoint;
    if (sideBySide == m_sideBySide &&
        m_layout->direction() == (sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom))
        return;
    m_sideBySide = sideBySide;
    m_layout->setDirection(sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_layout->setSpacing(sideBySide ? 16 : 2);
    // Stretch index 1 is the value label, the second widget added.
    m_layout->setStretch(1, sideBySide ? 1 : 0);
    m_value->setAlignment((sideBySide ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
}

// ---- the dialog ----

ProductDetailsDialog::ProductDetailsDialog(QWidget* window, Product product, bool mayEdit, QList<Branch> branches)
    : BackdropDialog(window, product.name),
      m_product(std::move(product)),
      m_branches(std::move(branches)),
      m_content(new QStackedWidget),
      m_tabs(new QTabWidget),
      m_failure(textLabel(QString(), "error"))
{
    setObjectName(QStringLiteral("productDetailsDialog"));
    // Without a window, the sizes fall back to the content width and the maximum height.
    const int windowWidth = window ? window->width() : kContentWidth;
    const int windowHeight = window ? window->height() : kMaximumHeight;
    // The card is at most 680 plus 24 on each side, 728 pixels, and shrinks to the window less a
    // grid margin on each side, never below zero.
    const int cardWidth = std::min(kContentWidth + 2 * 24, std::max(0, windowWidth - 2 * theme::kGrid));
    setCardWidth(cardWidth);
    // The content height is 70 percent of the window, clamped: an 800-pixel window gives 560, a
    // 300-pixel one 280 and a 1000-pixel one 660.
    m_content->setFixedHeight(std::clamp(int(windowHeight * 0.7), kMinimumHeight, kMaximumHeight));

    auto* progress = new QProgressBar;
    progress->setObjectName(QStringLiteral("productDetailProgress"));
    // A range of 0 to 0 makes the bar an indeterminate busy indicator.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    auto* loading = new QWidget;
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch();
    loadingLayout->addWidget(progress);
    loadingLayout->addStretch();
    // The loading page is added first, so the stack shows it until load switches to the failure
    // page or the tabs.
    m_content->addWidget(loading);
    m_failure->setObjectName(QStringLiteral("productDetailFailure"));
    m_failure->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_content->addWidget(m_failure);
    m_tabs->setObjectName(QStringLiteral("productDetailTabs"));
    m_tabs->setUsesScrollButtons(true);
    m_tabs->setDocumentMode(true);
    m_content->addWidget(m_tabs);
    setBody(m_content);

    // Without the right to edit, closing is the dialog's one answer.
    const DialogButtons buttons =
        mayEdit ? addMainButtons(QStringLiteral("productDetailClose"), QStringLiteral("productDetailEdit"))
                : addMainButtons({}, QStringLiteral("productDetailClose"));
    // With editing, the close button is the cancel button; without it, the single main button is
    // the close button and is tied to reject here.
    QPushButton* close = buttons.cancel ? buttons.cancel : buttons.main;
    close->setText(tx(QStringLiteral("Tutup"), QStringLiteral("Close")));
    if (mayEdit) {
        buttons.main->setText(tx(QStringLiteral("Ubah produk"), QStringLiteral("Edit product")));
        // kEditResult is the result showProductDetails checks before it opens the product dialog.
        connect(buttons.main, &QPushButton::clicked, this, [this] { done(kEditResult); });
    } else {
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
    }
}

QCoro::Task<> ProductDetailsDialog::load(Workspace& workspace)
{
    // self guards against the dialog being deleted during the await, in which case nothing is
    // shown. AppError and std::exception messages become the failure text; once the await ends
    // without another exception, exactly one of failure and data is set.
    const QPointer<ProductDetailsDialog> self(this);
    std::optional<QString> failure;
    std::optional<ProductDetailData> data;
    try {
        auto loading = productDetailData(workspace, m_product);
        data = co_await std::move(loading);
    } catch (const AppError& error) {
        failure = error.message();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (!self)
        co_return;
    if (failure)
        showFailure(*failure);
    else
        showData(*data);
}

void ProductDetailsDialog::showFailure(const QString& error)
{
    m_failure->setText(QStringLiteral("Rincian produk belum dapat dimuat: ") + error);
    m_content->setCurrentWidget(m_failure);
}

void ProductDetailsDialog::showData(const ProductDetailData& data)
{
    // Tabs are added only once data arrives, in the order summary, branch stock, batches, history.
    m_tabs->addTab(summaryTab(data), QStringLiteral("Ringkasan"));
    m_tabs->addTab(branchStockTab(data), QStringLiteral("Stok cabang"));
    m_tabs->addTab(batchTab(data), QStringLiteral("Batch"));
    m_tabs->addTab(historyTab(data), QStringLiteral("Riwayat"));
    m_content->setCurrentWidget(m_tabs);
}

QWidget* ProductDetailsDialog::summaryTab(const ProductDetailData& data) const
{
    auto* identity = new QWidget;
    auto* identityLayout = new QHBoxLayout(identity);
    identityLayout->setContentsMargins(0, 0, 0, 0);
    identityLayout->setSpacing(theme::kGrid * 2);
    identityLayout->addWidget(new ProductImage(m_product, 72), 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(2);
    lines->addWidget(textLabel(m_product.id + QStringLiteral(" · ") + m_product.barcode, "title"));
    lines->addWidget(textLabel(m_product.category + QStringLiteral(" · ") + m_product.unit, "muted"));
    lines->addWidget(textLabel(ReceiptService::money(m_product.price)));
    lines->addStretch();
    identityLayout->addLayout(lines, 1);

    // A timeline without the key passes nullopt, so productDateLabel chooses the text for an
    // unrecorded date.
    const auto dateOf = [&data](const QString& key) {
        return productDateLabel(data.timeline.contains(key) ? data.timeline.optionalText(key) : std::nullopt);
    };
    auto* note = textLabel(QStringLiteral("Tanggal mengikuti catatan yang tersedia. Produk lama tanpa catatan "
                                          "pembuatan menampilkan “Belum tercatat”."),
                           "muted");
    return scrollingTab(
        {identity,
         new ProductDetailValue(QStringLiteral("Stok cabang aktif"),
                                productStockText(m_product) + QLatin1Char(' ') + m_product.unit),
         new ProductDetailValue(QStringLiteral("Ditambahkan pada"), dateOf(QStringLiteral("created"))),
         new ProductDetailValue(QStringLiteral("Stok masuk pertama"), dateOf(QStringLiteral("first_received"))),
         new ProductDetailValue(QStringLiteral("Stok masuk terakhir"), dateOf(QStringLiteral("last_received"))), note});
}

QWidget* ProductDetailsDialog::branchStockTab(const ProductDetailData& data) const
{
    QList<QWidget*> widgets{textLabel(QStringLiteral("Stok yang tercatat pada perangkat ini"), "muted")};
    if (data.branchStocks.isEmpty())
        widgets.append(textLabel(QStringLiteral("Belum ada data cabang.")));
    // Each row shows the branch name, or branch_id when the name is absent or empty, when it was
    // last updated, and rowQuantityText with the product's unit.
    for (const Row& row : data.branchStocks) {
        const QString name = row.optionalText(QStringLiteral("branch_name")).value_or(QString());
        const std::optional<QString> updated = row.optionalText(QStringLiteral("updated_at"));
        widgets.append(entryRow(name.isEmpty() ? row.text(QStringLiteral("branch_id")) : name,
                                updated ? QStringLiteral("Diperbarui ") + productDateLabel(updated)
                                        : QStringLiteral("Belum ada pergerakan tercatat"),
                                rowQuantityText(row) + QLatin1Char(' ') + m_product.unit));
    }
    return scrollingTab(widgets);
}

QWidget* ProductDetailsDialog::batchTab(const ProductDetailData& data) const
{
    QList<QWidget*> widgets;
    if (data.batches.isEmpty())
        widgets.append(textLabel(QStringLiteral("Belum ada batch yang tercatat.")));
    for (const Json& batch : data.batches) {
        const std::optional<QString> branchId = jsonText(batch, {"branch_id", "branchId"});
        // Shows the batch's branch id, or a dash when it has none, unless a known branch has that
        // id, whose name then replaces it; with duplicate ids the last matching branch in the list
        // wins.
        QString branch = branchId.value_or(QStringLiteral("-"));
        for (const Branch& known : m_branches) {
            if (branchId && known.id == *branchId)
                branch = known.name;
        }
        // A batch without a number gets a placeholder title, and one without a quantity shows 0.
        widgets.append(entryRow(
            jsonText(batch, {"batch_number", "batchNumber"}).value_or(QStringLiteral("Tanpa nomor")),
            branch + QStringLiteral(" · Kedaluwarsa ") + productDateLabel(jsonText(batch, {"expires_at", "expiresAt"})),
            jsonText(batch, {"quantity"}).value_or(QStringLiteral("0")) + QLatin1Char(' ') + m_product.unit));
    }
    return scrollingTab(widgets);
}

QWidget* ProductDetailsDialog::historyTab(const ProductDetailData& data) const
{
    QList<QWidget*> widgets{textLabel(QStringLiteral("Pergerakan terakhir · cabang aktif"), "muted")};
    if (data.movements.isEmpty())
        widgets.append(textLabel(QStringLiteral("Belum ada pergerakan stok.")));
    // Only the first kMovementLimit movements are shown, in the order loadStockCard returned them.
    const qsizetype shown = std::min<qsizetype>(data.movements.size(), kMovementLimit);
    for (qsizetype index = 0; index < shown; ++index) {
        const Json& movement = data.movements.at(index);
        // The title joins the movement type with the quantity and unit, and the subtitle joins the
        // reference id with the date; the trailing text is empty, and each entry gets the
        // productMovement object name.
        QWidget* entry = entryRow(
            jsonText(movement, {"movement_type"}).value_or(QStringLiteral("Stok")) + QStringLiteral(" · ") +
                jsonText(movement, {"quantity"}).value_or(QStringLiteral("0")) + QLatin1Char(' ') + m_product.unit,
            jsonText(movement, {"reference_id"}).value_or(QString()) + QStringLiteral(" · ") +
                productDateLabel(jsonText(movement, {"occurred_at"})),
            QString());
        entry->setObjectName(QStringLiteral("productMovement"));
        widgets.append(entry);
    }
    return scrollingTab(widgets);
}

QCoro::Task<> showProductDetails(Workspace& workspace, ShellActions& actions, QWidget* window, Product product)
{
    // The workspace may go away while the dialog is open, so alive is checked before editing.
    const QPointer<Workspace> alive(&workspace);
    QPointer<ProductDetailsDialog> dialog =
        new ProductDetailsDialog(window, product, workspace.canManageOperations(), workspace.data().branchList);
    // open returns at once; load runs under runAction while this coroutine waits on finished. load
    // checks its own pointer, so the dialog may be gone before loading ends.
    dialog->open();
    runAction(QStringLiteral("load the product details"), dialog->load(workspace));
    auto closing = qCoro(dialog.data(), &QDialog::finished);
    const int result = co_await std::move(closing);
    // The dialog is scheduled for deletion only if it still exists at this point.
    if (dialog)
        dialog->deleteLater();
    // Any result other than kEditResult, such as closing, ends here; editing uses the product copy
    // this function was given, not the data the dialog loaded.
    if (result != ProductDetailsDialog::kEditResult || !alive)
        co_return;
    auto editing = runProductDialog(workspace, actions, product);
    co_await std::move(editing);
}

}  // namespace tessaly

#include "moc_product_details.cpp"
