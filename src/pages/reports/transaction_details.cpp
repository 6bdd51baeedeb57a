/*
 * Builds the dialog that shows one sale's details, and finds the item list it shows.
 * saleDetailItems takes the items from the first source that has any: a remote-only row's own
 * items, the local sale lines read through SalesStore and turned into JSON maps, the row's own
 * items, then the central twin's. The dialog takes those items together with the row. It prints
 * cashier, branch, promotion and voucher lines. It then shows either one entry per item or, when
 * there are no items, the row's item_names summary and a note, and ends with the total. The small
 * helpers build dividers, wrapping labels and item entries.
 */
#include "pages/reports/transaction_details.h"

#include "core/row_json.h"
#include "core/text_format.h"
#include "data/database/local_database.h"
#include "data/database/sales_store.h"
#include "domain/json_reading.h"
#include "pages/reports/history_entry.h"
#include "pages/reports/report_filters.h"
#include "pages/reports/report_history.h"
#include "ui/theme/theme.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// A bare frame whose look comes entirely from the theme's "divider" role.
QFrame* divider()
{
    auto* line = new QFrame;
    theme::setRole(line, "divider");
    return line;
}

// Word wrap lets long text break inside the fixed-width column instead of being cut off.
QLabel* line(const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

// Callers treat an empty result as an absent member, as when name falls back to product_id.
QString textOf(const Json& row, const char* key)
{
    return jsonTextOrEmpty(jsonMember(row, key));
}

// The amount is quantity times unit price, rounded only for display. For example, quantity 1.5 at
// 3333 gives 4999.5, which roundHalfAwayFromZero shows as 5000.
QWidget* itemEntry(const Json& item)
{
    QString name = textOf(item, "name");
    if (name.isEmpty())
        name = textOf(item, "product_id");
    // Kept as JSON so the subtitle shows the quantity as jsonText writes it, while realReading
    // gives the number for the amount.
    const Json& quantity = jsonMember(item, "quantity");
    const double unitPrice = realReading(jsonMember(item, "unit_price"));
    const double amount = realReading(quantity) * unitPrice;
    auto* entry = new QWidget;
    entry->setObjectName(QStringLiteral("detailItem"));
    auto* layout = new QHBoxLayout(entry);
    layout->setContentsMargins(0, 4, 0, 4);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(new QLabel(name));
    auto* subtitle =
        new QLabel(jsonText(quantity) + QStringLiteral(" × ") + formatRupiah(roundHalfAwayFromZero(unitPrice)));
    theme::setRole(subtitle, "muted");
    texts->addWidget(subtitle);
    layout->addLayout(texts, 1);
    layout->addWidget(new QLabel(formatRupiah(roundHalfAwayFromZero(amount))));
    return entry;
}

}  // namespace

// Row and twin are taken by value, so the coroutine owns them across the co_await. When even the
// twin has nothing, its empty result is what the caller gets.
QCoro::Task<Json> saleDetailItems(LocalDatabase& database, Json row, Json centralTwin)
{
    // Only a literal true counts. A missing member or any other value goes straight to the local
    // sale lines.
    if (jsonMember(row, "remote_only") == true) {
        Json own = remoteSaleItems(row);
        if (!own.empty())
            co_return own;
    }
    SalesStore sales(database);
    auto reading = sales.saleItems(jsonTextOrEmpty(jsonMember(row, "id")));
    const QList<Row> lines = co_await std::move(reading);
    // Local lines win over the row's own items whenever the store has any for this id.
    if (!lines.isEmpty()) {
        Json items = Json::array();
        for (const Row& saleLine : lines)
            items.push_back(rowToJson(saleLine));
        co_return items;
    }
    // No local lines: fall back to the row's own items, then to the twin's.
    Json own = remoteSaleItems(row);
    if (!own.empty())
        co_return own;
    co_return remoteSaleItems(centralTwin);
}

// The title is "Transaksi" or "Transaction" plus the first 8 characters of the id, or the whole id
// when it is shorter.
TransactionDetailsDialog::TransactionDetailsDialog(QWidget* window, const Json& row, const Json& items,
                                                   const QString& cashierName)
    : BackdropDialog(window, reportText(QStringLiteral("Transaksi"), QStringLiteral("Transaction")) + QLatin1Char(' ') +
                                 textOf(row, "id").left(8))
{
    setObjectName(QStringLiteral("transactionDetails"));
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(
        line(reportText(QStringLiteral("Kasir"), QStringLiteral("Cashier")) + QStringLiteral(": ") + cashierName));
    layout->addWidget(line(reportText(QStringLiteral("Cabang"), QStringLiteral("Branch")) + QStringLiteral(": ") +
                           textOf(row, "branch_id")));
    // The promotion line appears only when promotion_id is set, and shows the name or else the id.
    // For example, id P1 with no name and discount 5000 gives "Promosi: P1 (-" +
    // formatRupiah(5000) + ")".
    const QString promotionId = textOf(row, "promotion_id");
    if (!promotionId.isEmpty()) {
        const QString name = textOf(row, "promotion_name");
        layout->addWidget(
            line(QStringLiteral("Promosi: ") + (name.isEmpty() ? promotionId : name) + QStringLiteral(" (-") +
                 formatRupiah(wholeNumberReading(jsonMember(row, "promotion_discount"))) + QStringLiteral(")")));
    }
    // The voucher line follows the same pattern, keyed on voucher_code and its own discount.
    const QString voucher = textOf(row, "voucher_code");
    if (!voucher.isEmpty())
        layout->addWidget(line(QStringLiteral("Voucher ") + voucher + QStringLiteral(" (-") +
                               formatRupiah(wholeNumberReading(jsonMember(row, "voucher_discount"))) +
                               QStringLiteral(")")));
    layout->addWidget(divider());
    // A non-array or empty list means there are no item details. The summary appears only when the
    // trimmed names hold more than "-", but the label shows them untrimmed. The note always
    // appears.
    if (!items.is_array() || items.empty()) {
        const QString names = textOf(row, "item_names").trimmed();
        if (!names.isEmpty() && names != QLatin1String("-")) {
            const QString quantity = textOf(row, "item_quantity");
            // A missing item_quantity shows as "-".
            auto* summary = line(textOf(row, "item_names") + QStringLiteral(" · Jumlah: ") +
                                 (quantity.isEmpty() ? QStringLiteral("-") : quantity));
            summary->setObjectName(QStringLiteral("detailItemNames"));
            layout->addWidget(summary);
        }
        auto* note =
            line(QStringLiteral("Rincian harga dan identitas barang belum tersedia. Hubungi dukungan bila "
                                "transaksi ini memerlukan retur."));
        note->setObjectName(QStringLiteral("detailMissingItems"));
        layout->addWidget(note);
    } else {
        for (const Json& item : items)
            layout->addWidget(itemEntry(item));
    }
    layout->addWidget(divider());
    auto* total = line(QStringLiteral("Total: ") + formatRupiah(serverReportInt(jsonMember(row, "total"))));
    total->setObjectName(QStringLiteral("detailTotal"));
    total->setStyleSheet(QStringLiteral("font-weight: 600;"));
    layout->addWidget(total);
    // The stretch keeps a short column at the top of the scroll area.
    layout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("detailScroll"));
    scroll->setWidget(column);
    // Resizable with the horizontal bar off, so the column follows the fixed 460 width and wrapped
    // labels grow downward, scrolling vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFixedWidth(460);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBody(scroll);

    // The empty name asks for no cancel button, only the main one, which is relabelled and
    // accepts.
    QPushButton* close = addMainButtons({}, QStringLiteral("detailClose")).main;
    close->setText(reportText(QStringLiteral("Tutup"), QStringLiteral("Close")));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
}

}  // namespace tessaly

#include "moc_transaction_details.cpp"
