/*
 * Builds the batch tab: a receive button, a heading and a card list whose cards are computed from
 * the page's batch rows at draw time, using the workspace clock's current time. The list is filled
 * from the page state in the constructor and again on every stateChanged from the page. Tapping or
 * activating a card starts the adjust action for that row unless the batch is pending. The receive
 * button starts the receive action. Both actions run through runAction and hold the page only
 * through a QPointer.
 */
#include "pages/commercial/batch_tab.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "core/clock.h"
#include "domain/json_reading.h"
#include "pages/commercial/batch_actions.h"
#include "pages/commercial/commercial_cards.h"
#include "pages/commercial/commercial_management_page.h"
#include "pages/commercial/commercial_pieces.h"
#include "pages/commercial/commercial_values.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <chrono>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

// Only the exact text "pending" counts; a missing or other sync_status reads as not pending.
bool isPending(const Json& batch)
{
    return jsonTextOrEmpty(jsonMember(batch, "sync_status")) == QLatin1String("pending");
}

}  // namespace

// The card rule captures a pointer to the clock rather than a time, so each card is judged against
// the moment it is painted; the clock must outlive the card list.
BatchTab::BatchTab(CommercialManagementPage& page, QWidget* parent)
    : QWidget(parent),
      m_page(page),
      m_receive(new QPushButton),
      m_heading(new CommercialHeading(QStringLiteral("inventory_2"), m_receive)),
      m_cards(new CommercialCardList(
          QStringLiteral("batchList"),
          [clock = &page.workspace().clock()](const Json& batch) { return cardOf(batch, clock->now()); }))
{
    setObjectName(QStringLiteral("batchTab"));
    m_receive->setObjectName(QStringLiteral("batchReceive"));
    theme::setRole(m_receive, "primary");
    arrangeCommercialTab(this, m_heading, m_cards);

    // The actions get a QPointer, not the reference, so that a coroutine still running after the
    // page is destroyed can see that it has gone.
    const QPointer<CommercialManagementPage> pagePointer(&page);
    connect(m_receive, &QPushButton::clicked, this,
            [pagePointer] { runAction(QStringLiteral("receive a batch"), receiveBatch(pagePointer)); });
    // The row is looked up in the model's rows when the signal arrives. The batch is copied by
    // value into the action, so a reload that later replaces the rows does not change what is
    // adjusted.
    const auto adjust = [this, pagePointer](int row) {
        const Json batch = m_cards->model()->rows().at(row);
        // The tapped signal already skips untappable cards, but QListView::activated fires for
        // every row, so without this check a pending batch could be adjusted from the keyboard.
        if (!isPending(batch))
            runAction(QStringLiteral("adjust a batch"), adjustBatch(pagePointer, batch));
    };
    connect(m_cards->delegate(), &CommercialCardDelegate::tapped, this, adjust);
    connect(m_cards->view(), &QListView::activated, this, [adjust](const QModelIndex& index) { adjust(index.row()); });
    connect(&m_page, &CommercialManagementPage::stateChanged, this,
            [this] { m_cards->showRows(m_page.state().batches); });
    retranslate();
    m_cards->showRows(m_page.state().batches);
}

QListView* BatchTab::list() const
{
    return m_cards->view();
}

CommercialCardModel* BatchTab::model() const
{
    return m_cards->model();
}

bool BatchTab::expiresSoon(const Json& batch, Timestamp now)
{
    // An empty, missing or unparsable expiry gives no timestamp, and such a batch is never
    // highlighted.
    const std::optional<Timestamp> expiry = tryParseIso(jsonTextOrEmpty(jsonMember(batch, "expires_at")).trimmed());
    // The bound is now plus 720 hours, and any expiry before it counts, including one already
    // past. An expiry 29 days ahead is highlighted; one 31 days ahead is not.
    return expiry && *expiry < now + std::chrono::hours(24 * 30);
}

CommercialCard BatchTab::cardOf(const Json& batch, Timestamp now)
{
    const bool pending = isPending(batch);
    // The pending_receipt flag matters only on a pending row; on a synchronised row it is ignored.
    const bool pendingReceipt = pending && commercial::isTrue(jsonMember(batch, "pending_receipt"));
    CommercialCard card;
    card.highlighted = expiresSoon(batch, now);
    card.icon = card.highlighted ? QStringLiteral("warning") : QStringLiteral("inventory_2");
    card.title = jsonTextOrEmpty(jsonMember(batch, "product_name")) + QStringLiteral(" · ") +
                 jsonTextOrEmpty(jsonMember(batch, "batch_number"));
    // A pending receipt takes the receipt suffix instead of the adjustment suffix, so a card never
    // shows both.
    if (pendingReceipt)
        card.title += QStringLiteral(" · Penerimaan tertunda");
    else if (pending)
        card.title += QStringLiteral(" · Penyesuaian tertunda");
    // Falls back to the branch id when the row has no branch name.
    QString branch = jsonTextOrEmpty(jsonMember(batch, "branch_name"));
    if (branch.isEmpty())
        branch = jsonTextOrEmpty(jsonMember(batch, "branch_id"));
    card.subtitle = QStringLiteral("Cabang ") + branch + QStringLiteral(" · Diterima ") +
                    commercial::date(jsonMember(batch, "received_at")) + QStringLiteral(" · Kedaluwarsa ") +
                    commercial::date(jsonMember(batch, "expires_at"));
    if (pending)
        card.subtitle += QStringLiteral(" · lokal, menunggu sinkronisasi");
    // A pending receipt prefixes the quantity with "+", so a quantity of 12 shows as "+12".
    card.trailing =
        (pendingReceipt ? QStringLiteral("+") : QString()) + commercial::quantity(jsonMember(batch, "quantity"));
    // Pending cards are not tappable, so the delegate emits no tapped signal for them.
    card.tappable = !pending;
    return card;
}

void BatchTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void BatchTab::retranslate()
{
    // Only the button text goes through tx; the heading and the empty message are the same in both
    // languages.
    m_receive->setText(tx(QStringLiteral("Terima Batch"), QStringLiteral("Receive batch")));
    m_heading->setTexts(QStringLiteral("Batch Inventori"),
                        QStringLiteral("Pantau nomor batch, jumlah, dan tanggal kedaluwarsa."));
    m_cards->setEmptyMessage(QStringLiteral("Belum ada batch inventori."));
}

}  // namespace tessaly

#include "moc_batch_tab.cpp"
