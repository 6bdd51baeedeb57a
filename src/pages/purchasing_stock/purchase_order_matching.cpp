/*
 * Turns the server's three-way matching answer for one purchase order into four metric cards and
 * an item table, shown in a modal dialog. showPurchaseOrderMatching reads the answer through the
 * workspace's sync service, drops it if the window closed in the meantime, turns a failed read
 * into a notice, and otherwise builds the view with purchaseOrderMatchingView before laying out
 * cards and table. matchingLine and matchingTable carry each item from JSON to a read-only row,
 * tinted when quantities differ. matchingNumber and matchingMoney make missing or unreadable
 * values show as 0 instead of failing the view.
 */
#include "pages/purchasing_stock/purchase_order_matching.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/text_format.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/sync_advice.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchase_order_desk_rows.h"
#include "pages/reports/metric_card.h"
#include "pages/selling/selling_dialog.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <QGridLayout>
#include <QHeaderView>
#include <QLayout>
#include <QTableWidget>

#include <exception>

namespace tessaly {

namespace {

constexpr int kMatchingWidth = 850;
// Below this window width the four cards go two per row instead of four.
constexpr int kMatchingNarrow = 600;
constexpr int kMatchingTableHeight = 300;
// The tint of a row whose quantities differ: the error colour at 35 %.
constexpr int kDifferenceAlpha = 89;

// A number of the answer; 0 when missing or not a number.
double matchingNumber(const Json& object, std::string_view key)
{
    const Json& value = jsonMember(object, key);
    return value.is_number() ? value.get<double>() : 0.0;
}

// Rounds the rupiah amount half away from zero before formatting; a missing or unreadable amount
// shows as a formatted 0.
QString matchingMoney(const Json& object, std::string_view key)
{
    return formatRupiah(roundHalfAwayFromZero(rupiahNumber(jsonMember(object, key)).value_or(0.0)));
}

PurchaseOrderMatchingView::Line matchingLine(const Json& item)
{
    // Difference is received minus ordered: ordered 10 and received 8 give "-2", and since 10 != 8
    // the row is tinted; the comparison is exact on doubles.
    const double ordered = matchingNumber(item, "ordered_quantity");
    const double received = matchingNumber(item, "received_quantity");
    return {
        {jsonMemberText(item, "product_name") + QStringLiteral(" (") + jsonMemberText(item, "unit") + QLatin1Char(')'),
         shortestDecimal(ordered), shortestDecimal(received), shortestDecimal(received - ordered),
         matchingMoney(item, "po_unit_cost"), matchingMoney(item, "received_value")},
        ordered != received};
}

QTableWidget* matchingTable(const QList<PurchaseOrderMatchingView::Line>& lines)
{
    // Six columns, one per cell of a Line; rows are allocated up front so setItem fills them by
    // index.
    auto* table = new QTableWidget(int(lines.size()), 6);
    table->setObjectName(QStringLiteral("matchingItems"));
    table->setHorizontalHeaderLabels({tx(QStringLiteral("Produk"), QStringLiteral("Product")), QStringLiteral("PO"),
                                      tx(QStringLiteral("Diterima"), QStringLiteral("Received")),
                                      tx(QStringLiteral("Selisih"), QStringLiteral("Difference")),
                                      tx(QStringLiteral("Harga PO"), QStringLiteral("PO Price")),
                                      tx(QStringLiteral("Nilai diterima"), QStringLiteral("Received Value"))});
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setMinimumSectionSize(90);
    QColor tint = theme::kError;
    tint.setAlpha(kDifferenceAlpha);
    for (int row = 0; row < lines.size(); ++row) {
        const PurchaseOrderMatchingView::Line& line = lines.at(row);
        for (int column = 0; column < line.cells.size(); ++column) {
            auto* cell = new QTableWidgetItem(line.cells.at(column));
            // Column 0 is the product text and stays left-aligned; the five number columns are
            // right-aligned.
            if (column > 0)
                cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (line.differs)
                cell->setBackground(tint);
            table->setItem(row, column, cell);
        }
    }
    table->resizeColumnsToContents();
    // resizeColumnsToContents sizes every column to its text, so the product column is set to
    // stretch again afterwards to take the remaining width.
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->setMinimumHeight(kMatchingTableHeight);
    return table;
}

}  // namespace

PurchaseOrderMatchingView purchaseOrderMatchingView(const Json& result)
{
    PurchaseOrderMatchingView view;
    // Only an explicit false marks the invoice value as an estimate, so a missing key counts as
    // complete; tolerance is the reverse, and only an explicit true earns the verified icon.
    const bool invoiceComplete = jsonMember(result, "invoiceValueComplete") != Json(false);
    const bool withinTolerance = jsonMember(result, "withinTolerance") == Json(true);
    view.cards = {
        {QStringLiteral("Nilai PO"), matchingMoney(result, "orderedValue"), QStringLiteral("description")},
        {QStringLiteral("Diterima"), matchingMoney(result, "receivedValue"), QStringLiteral("inventory_2")},
        {invoiceComplete ? QStringLiteral("Ditagih") : QStringLiteral("Ditagih (estimasi)"),
         matchingMoney(result, "invoicedValue"), QStringLiteral("receipt_long")},
        {QStringLiteral("Selisih"), matchingMoney(result, "variance"),
         withinTolerance ? QStringLiteral("verified") : QStringLiteral("warning")},
    };
    // A missing or non-array items member leaves the table empty; non-object elements are skipped.
    const Json& items = jsonMember(result, "items");
    if (items.is_array()) {
        for (const Json& item : items) {
            if (item.is_object())
                view.lines.append(matchingLine(item));
        }
    }
    return view;
}

QCoro::Task<> showPurchaseOrderMatching(SellingContext context, Json order)
{
    Json result;
    QString failure;
    try {
        // Any exception from starting or awaiting the read becomes failure text instead of leaving
        // the coroutine.
        auto reading = context.workspace->sync().purchaseOrderMatching(deskOrderId(order));
        result = co_await std::move(reading);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // The window may have closed during the await; then nothing is shown, not even the failure
    // notice.
    if (!context.windowOpen())
        co_return;
    if (!failure.isEmpty()) {
        context.actions->notify(QStringLiteral("Pencocokan PO belum dapat dibaca: ") + friendlySyncError(failure));
        co_return;
    }
    const PurchaseOrderMatchingView view = purchaseOrderMatchingView(result);
    const purchase_buttons::DialogHolder dialog(new SellingDialog(
        context.window(), tx(QStringLiteral("Pencocokan Tiga Arah"), QStringLiteral("Three-Way Matching")),
        QStringLiteral("purchaseOrderMatching"), kMatchingWidth));
    auto* cards = new QGridLayout;
    cards->setSpacing(theme::kGrid);
    // Example: a window 500 wide gives 2 per row, so the cards land at (0,0), (0,1), (1,0), (1,1);
    // at 900 wide all four share row 0.
    const int perRow = context.window()->width() < kMatchingNarrow ? 2 : 4;
    for (int position = 0; position < view.cards.size(); ++position) {
        const PurchaseOrderMatchingView::Card& shown = view.cards.at(position);
        auto* card = new MetricCard(shown.label, shown.value, shown.icon);
        card->setProperty("icon", shown.icon);
        card->setMinimumWidth(0);
        card->setMaximumWidth(QWIDGETSIZE_MAX);
        // Four cards share the dialog's width: a smaller value and tighter margins keep a million-rupiah amount whole.
        card->layout()->setContentsMargins(12, 12, 12, 12);
        if (auto* value = card->findChild<QWidget*>(QStringLiteral("metricValue")))
            value->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 600; background: transparent;"));
        cards->addWidget(card, position / perRow, position % perRow);
        // Equal stretch on every used column lets the cards split the dialog's width evenly.
        cards->setColumnStretch(position % perRow, 1);
    }
    dialog->content()->addLayout(cards);
    dialog->content()->addWidget(matchingTable(view.lines), 1);
    purchase_buttons::addClose(*dialog);
    // Awaited so the coroutine, and with it the dialog holder, lasts until the dialog has run.
    auto running = runSellingDialog(dialog.data());
    co_await std::move(running);
}

}  // namespace tessaly
