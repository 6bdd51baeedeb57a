/*
 * Builds the card of one sales-history entry: a receipt number and net total, the time, item names
 * and quantities, branch, cashier and payment, tags for status, sync, discount and promotion, and
 * the action buttons. historyActionButton makes each button, either as a labelled text button or
 * as an icon tool button. historyActions(entry, canApproveReturns) chooses which actions the card
 * shows. The card answers each click by emitting actionRequested(action), so whoever owns the card
 * carries out the action.
 */
#include "pages/reports/history_card.h"

#include "core/app_locale.h"
#include "core/text_format.h"
#include "domain/json_reading.h"
#include "pages/reports/report_filters.h"
#include "ui/flow_layout.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// A rounded pill whose background is the given colour.
QLabel* tag(const QString& text, const QString& ground)
{
    auto* label = new QLabel(text);
    label->setObjectName(QStringLiteral("historyTag"));
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: 12px; padding: 4px 10px;").arg(ground));
    return label;
}

QString orDash(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("-") : text;
}

}  // namespace

// On a card, Details and FinishVoid become labelled text buttons; every other case becomes a 40 px
// icon tool button. Return's tooltip also depends on onCard.
QAbstractButton* historyActionButton(HistoryAction action, bool onCard, QWidget* parent)
{
    const QColor colour = theme::kPrimary;
    if (action == HistoryAction::Details && onCard) {
        auto* button = new QPushButton(iconNamed(QStringLiteral("receipt"), colour),
                                       tx(QStringLiteral("Rincian"), QStringLiteral("Details")), parent);
        button->setObjectName(QStringLiteral("historyDetails"));
        theme::setRole(button, "text");
        return button;
    }
    if (action == HistoryAction::FinishVoid && onCard) {
        auto* button =
            new QPushButton(iconNamed(QStringLiteral("upload"), colour), QStringLiteral("Selesaikan batal"), parent);
        button->setObjectName(QStringLiteral("historyFinishVoid"));
        theme::setRole(button, "text");
        return button;
    }
    auto* button = new QToolButton(parent);
    button->setMinimumSize(40, 40);
    button->setAutoRaise(true);
    switch (action) {
        case HistoryAction::Details:
            button->setObjectName(QStringLiteral("historyDetails"));
            button->setIcon(iconNamed(QStringLiteral("receipt"), colour));
            button->setToolTip(QStringLiteral("Rincian barang"));
            break;
        case HistoryAction::Return:
            button->setObjectName(QStringLiteral("historyReturn"));
            button->setIcon(iconNamed(QStringLiteral("undo"), colour));
            button->setToolTip(onCard ? QStringLiteral("Proses retur") : QStringLiteral("Retur transaksi"));
            break;
        case HistoryAction::Void:
            button->setObjectName(QStringLiteral("historyVoid"));
            // Void is the only action drawn in the error colour.
            button->setIcon(iconNamed(QStringLiteral("cancel"), theme::kError));
            button->setToolTip(QStringLiteral("Batalkan transaksi"));
            break;
        case HistoryAction::FinishVoid:
            button->setObjectName(QStringLiteral("historyFinishVoid"));
            button->setIcon(iconNamed(QStringLiteral("upload"), colour));
            button->setToolTip(QStringLiteral("Selesaikan pembatalan di server"));
            break;
    }
    // Tool buttons show only an icon, so their accessible name is taken from the tooltip.
    button->setAccessibleName(button->toolTip());
    return button;
}

// itemColumns must hold at least two entries, item names first and quantities second. A value of
// "-" in either entry marks it as missing.
HistoryCard::HistoryCard(const HistoryEntry& entry, const QStringList& itemColumns, const ReportDirectory& directory,
                         bool canApproveReturns, QWidget* parent)
    : QFrame(parent)
{
    setObjectName(QStringLiteral("historyCard"));
    theme::setRole(this, "card");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(4);

    const QString id = entry.id();
    // Only the first 8 characters of the id are shown; an empty id shows as "Nota -".
    auto* receipt = new QLabel(QStringLiteral("Nota ") + (id.isEmpty() ? QStringLiteral("-") : id.left(8)));
    receipt->setObjectName(QStringLiteral("historyReceipt"));
    receipt->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* total = new QLabel(formatRupiah(entry.netTotal()));
    total->setObjectName(QStringLiteral("historyTotal"));
    total->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* top = new QHBoxLayout;
    top->addWidget(receipt, 1);
    top->addWidget(total);
    layout->addLayout(top);

    layout->addWidget(new QLabel(historyTimeText(entry, QStringLiteral("-"))));
    // When the item names are missing, a placeholder sentence is shown instead of "-".
    auto* names = new QLabel(itemColumns.at(0) == QLatin1String("-") ? QStringLiteral("Rincian barang belum tersedia")
                                                                     : itemColumns.at(0));
    names->setObjectName(QStringLiteral("historyItems"));
    names->setWordWrap(true);
    layout->addWidget(names);
    // The quantity line is left out entirely when the quantities are missing.
    if (itemColumns.at(1) != QLatin1String("-"))
        layout->addWidget(new QLabel(QStringLiteral("Jumlah: ") + itemColumns.at(1)));
    // The branch is shown as its raw id, while the cashier id is turned into a name through the
    // directory. An empty branch or an empty payment shows as "-".
    auto* detail = new QLabel(orDash(entry.text(HistoryKey::BranchId)) + QStringLiteral(" · ") +
                              directory.cashierName(entry.text(HistoryKey::CashierId)) + QStringLiteral(" · ") +
                              orDash(entry.text(HistoryKey::PaymentMethod)));
    theme::setRole(detail, "note");
    layout->addWidget(detail);

    auto* tags = new FlowLayout(8);
    const bool voided = entry.isVoided();
    auto* status = tag(entry.statusText(AppLocale::instance().isEnglish()),
                       voided ? QStringLiteral("#FFE4E1") : QStringLiteral("#DCFAE6"));
    status->setObjectName(QStringLiteral("historyStatus"));
    tags->addWidget(status);
    auto* sync = tag(historyCardSyncLabel(entry), QStringLiteral("#EEF2FA"));
    sync->setObjectName(QStringLiteral("historySync"));
    tags->addWidget(sync);
    // The discount tag appears only when the discount reads as a positive whole number; zero or a
    // reading that is not a number adds no tag.
    const qint64 discount = wholeNumberReading(entry.value(HistoryKey::Discount));
    if (discount > 0)
        tags->addWidget(tag(QStringLiteral("Diskon ") + formatRupiah(discount), QStringLiteral("#FFF4E5")));
    const QString promotionId = entry.text(HistoryKey::PromotionId);
    // A promotion tag needs a promotion id; its text uses the promotion's name when there is one
    // and the id otherwise.
    if (!promotionId.isEmpty()) {
        const QString promotionName = entry.text(HistoryKey::PromotionName);
        tags->addWidget(tag(QStringLiteral("Promo ") + (promotionName.isEmpty() ? promotionId : promotionName),
                            QStringLiteral("#F5EFFA")));
    }
    layout->addLayout(tags);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Each button is parented to the card and kept in m_buttons. The lambda captures the action by
    // value, so each button emits its own action.
    for (HistoryAction action : historyActions(entry, canApproveReturns)) {
        QAbstractButton* button = historyActionButton(action, true, this);
        connect(button, &QAbstractButton::clicked, this, [this, action] { Q_EMIT actionRequested(action); });
        buttons->addWidget(button);
        m_buttons.append(button);
    }
    layout->addLayout(buttons);
}

}  // namespace tessaly

#include "moc_history_card.cpp"
