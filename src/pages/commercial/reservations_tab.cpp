/*
 * Shows the promotion reservations held in the commercial page's state as cards and releases one
 * on request. The tab keeps no rows of its own: it redraws from `m_page.state().reservations` when
 * built and on each `stateChanged`, and the refresh button only asks the page to load. Both the
 * card's button and activating a row lead to one release lambda, which starts
 * `releasePromotionReservation`. That coroutine checks the local sales store for the sale, asks
 * for a reason in a dialog, sends the release through the sync service and lets the page finish
 * the write.
 */
#include "pages/commercial/reservations_tab.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/local_minute_text.h"
#include "data/database/local_database.h"
#include "data/database/sales_store.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "pages/commercial/commercial_cards.h"
#include "pages/commercial/commercial_management_page.h"
#include "pages/commercial/commercial_pieces.h"
#include "pages/commercial/commercial_values.h"
#include "pages/commercial/promotion_editor.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QLabel>
#include <QListView>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <memory>

namespace tessaly {

namespace {

// Row height handed to the card delegate; it has to fit the three subtitle lines that `cardOf`
// builds.
const int kReservationCardHeight = 100;
const int kReleaseDialogWidth = 460;
// Least length of the trimmed reason. The check measures `size()` after `trimmed()`, so "  abcd "
// fails with 4 characters and "abcde" passes. The error texts spell out 5 themselves, so a new
// value needs those texts changed with it.
const int kShortestReleaseReason = 5;

// Looks the member up under its snake_case or camelCase name. `absent` is returned only for a null
// value; a present empty string still comes back as empty text, not as `absent`.
QString reservationText(const Json& reservation, const char* key, const char* camelKey, const QString& absent)
{
    const Json& value = jsonMemberOr(reservation, key, camelKey);
    return value.is_null() ? absent : jsonText(value);
}

// The default is empty, and an empty id disables the release button in `cardOf` and makes the
// release lambda do nothing.
QString transactionIdOf(const Json& reservation)
{
    return reservationText(reservation, "transaction_id", "transactionId", {});
}

}  // namespace

// Members are built in declaration order, and `m_heading` takes `m_refresh`, so `m_refresh` must
// stay declared before `m_heading`. `cardOf` is handed to the card list as the function that turns
// each row into a card.
ReservationsTab::ReservationsTab(CommercialManagementPage& page, QWidget* parent)
    : QWidget(parent),
      m_page(page),
      m_refresh(new QToolButton),
      m_heading(new CommercialHeading(QStringLiteral("confirmation_number"), m_refresh)),
      m_cards(new CommercialCardList(QStringLiteral("reservationList"), &ReservationsTab::cardOf))
{
    setObjectName(QStringLiteral("reservationsTab"));
    m_refresh->setObjectName(QStringLiteral("reservationRefresh"));
    m_refresh->setIcon(iconNamed(QStringLiteral("refresh"), theme::kPrimary));
    m_refresh->setIconSize(QSize(24, 24));
    m_refresh->setAutoRaise(true);
    m_cards->delegate()->setCardHeight(kReservationCardHeight);
    arrangeCommercialTab(this, m_heading, m_cards);

    // The release coroutine gets a `QPointer`, so it can see after each of its waits whether the
    // page still exists.
    const QPointer<CommercialManagementPage> pagePointer(&page);
    connect(m_refresh, &QToolButton::clicked, this,
            [pagePointer] { runAction(QStringLiteral("load the commercial page"), pagePointer->load()); });
    // Reads the row from the model's current rows. A row without a transaction id starts nothing,
    // which matches the disabled button.
    const auto release = [this, pagePointer](int row) {
        const QString transactionId = transactionIdOf(m_cards->model()->rows().at(row));
        if (!transactionId.isEmpty())
            runAction(QStringLiteral("release a promotion reservation"),
                      releasePromotionReservation(pagePointer, transactionId));
    };
    // The button name is ignored, because `cardOf` gives each card the single "release" button.
    connect(m_cards->delegate(), &CommercialCardDelegate::buttonClicked, this,
            [release](int row, const QString&, const QPoint&) { release(row); });
    // Activating a row runs the same release as its button, so the keyboard reaches it too.
    connect(m_cards->view(), &QListView::activated, this,
            [release](const QModelIndex& index) { release(index.row()); });
    // Each page state change, for example the reload after `finishWrite`, replaces every card.
    connect(&m_page, &CommercialManagementPage::stateChanged, this,
            [this] { m_cards->showRows(m_page.state().reservations); });
    retranslate();
    // The page may already hold loaded reservations, so the first rows are shown without waiting
    // for a change.
    m_cards->showRows(m_page.state().reservations);
}

QListView* ReservationsTab::list() const
{
    return m_cards->view();
}

CommercialCardModel* ReservationsTab::model() const
{
    return m_cards->model();
}

// The title falls back to "Promosi" when `promotion_id` is null. The subtitle has three lines: the
// receipt id; the cashier (or "-") with the discount in rupiah; and the creation minute with the
// review date from `expires_at`.
CommercialCard ReservationsTab::cardOf(const Json& reservation)
{
    const QString transactionId = transactionIdOf(reservation);
    CommercialCard card;
    card.icon = QStringLiteral("confirmation_number");
    card.title = reservationText(reservation, "promotion_id", "promotionId", QStringLiteral("Promosi"));
    card.subtitle =
        QStringLiteral("Nota: ") + transactionId + QLatin1Char('\n') + QStringLiteral("Kasir: ") +
        reservationText(reservation, "actor_id", "actorId", QStringLiteral("-")) + QStringLiteral(" · Potongan ") +
        commercial::rupiah(jsonMemberOr(reservation, "promotion_discount", "promotionDiscount")) + QLatin1Char('\n') +
        QStringLiteral("Dibuat: ") +
        localMinuteText(reservationText(reservation, "created_at", "createdAt", QStringLiteral("-"))) +
        QStringLiteral(" · Tinjau sebelum ") + commercial::date(jsonMemberOr(reservation, "expires_at", "expiresAt"));
    // The single button is enabled only when the transaction id is not empty.
    card.buttons = {{QStringLiteral("release"), QStringLiteral("lock_open"),
                     tx(QStringLiteral("Lepas reservasi"), QStringLiteral("Release reservation")),
                     !transactionId.isEmpty()}};
    // The card body has no tap action; only its button and row activation release.
    card.tappable = false;
    return card;
}

// Texts are reset before the base class sees the event.
void ReservationsTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

// Only the refresh tooltip switches language through `tx`. The heading and empty message are fixed
// Indonesian texts, and the button label is set by `cardOf` when rows are shown.
void ReservationsTab::retranslate()
{
    m_refresh->setToolTip(tx(QStringLiteral("Muat ulang"), QStringLiteral("Refresh")));
    m_heading->setTexts(QStringLiteral("Reservasi Promosi"),
                        QStringLiteral("Kuota yang ditahan penjualan dan belum diterima server. Lepas hanya setelah "
                                       "memastikan nota tidak ada di perangkat kasir."));
    m_cards->setEmptyMessage(QStringLiteral("Tidak ada reservasi promo yang menunggu."));
}

// Stops at once if the page is already gone; it rechecks the page after every wait below.
QCoro::Task<> releasePromotionReservation(QPointer<CommercialManagementPage> page, QString transactionId)
{
    if (!page)
        co_return;
    std::optional<QString> failure;
    bool onThisDevice = false;
    try {
        // A non-empty sync status means the sale is stored on this device, whatever that status
        // is. Only when it is empty is the pending sale read as a second way to find it here.
        SalesStore sales(page->workspace().database());
        auto statusReading = sales.saleSyncStatus(transactionId);
        const QString syncStatus = co_await std::move(statusReading);
        onThisDevice = !syncStatus.isEmpty();
        if (!onThisDevice) {
            auto pendingReading = sales.pendingSale(transactionId);
            onThisDevice = !(co_await std::move(pendingReading)).isEmpty();
        }
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // The page may have been destroyed while the store was read.
    if (!page)
        co_return;
    // A read failure also blocks the release: the notice shows the error instead of the fixed text
    // about the local receipt.
    if (failure || onThisDevice) {
        page->notice(failure.value_or(
            QStringLiteral("Nota masih tersimpan di perangkat ini. Sinkronkan nota sebelum melepas reservasi.")));
        co_return;
    }

    // The widgets are made without a parent and passed to `runCommercialDialog`, which places them
    // in the dialog.
    auto* warning = new QLabel(QStringLiteral("Pastikan nota ") + transactionId +
                               QStringLiteral(" tidak tersimpan lokal atau di server. Pelepasan dicatat pada audit "
                                              "dan kuota kembali tersedia."));
    warning->setWordWrap(true);
    auto* reason = new QPlainTextEdit;
    reason->setObjectName(QStringLiteral("releaseReason"));
    reason->setTabChangesFocus(true);
    // Room for three text lines plus 16 pixels of padding.
    reason->setFixedHeight(3 * reason->fontMetrics().lineSpacing() + 16);
    // Shared between the check and this coroutine. Each run of the check stores the trimmed text,
    // and after confirmation the release sends the value it last stored.
    auto trimmedReason = std::make_shared<QString>();
    const auto check = [reason, trimmedReason]() -> std::optional<QString> {
        *trimmedReason = reason->toPlainText().trimmed();
        if (trimmedReason->size() < kShortestReleaseReason)
            return tx(QStringLiteral("Alasan minimal 5 karakter."),
                      QStringLiteral("Reason must be at least 5 characters."));
        return std::nullopt;
    };
    auto asking = runCommercialDialog(
        page->window(),
        {.name = QStringLiteral("releaseDialog"),
         .title = tx(QStringLiteral("Lepas reservasi promo?"), QStringLiteral("Release promotion reservation?")),
         .confirmText = tx(QStringLiteral("Lepas"), QStringLiteral("Release")),
         .width = kReleaseDialogWidth},
        {warning, fieldDecoration(tx(QStringLiteral("Alasan (minimal 5 karakter)"),
                                     QStringLiteral("Reason (at least 5 characters)")),
                                  reason)},
        check);
    // A cancelled dialog or a destroyed page ends the task without sending.
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !page)
        co_return;
    // `failure` is still empty here, because any earlier failure already returned. So after this
    // it holds only the release error.
    try {
        auto releasing = page->workspace().sync().releasePromotionReservation(transactionId, *trimmedReason);
        co_await std::move(releasing);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // Gets either the release error or the success text; `finishWrite` takes the page pointer, so
    // it can deal with the page having gone.
    auto ending = CommercialManagementPage::finishWrite(
        page, failure,
        tx(QStringLiteral("Reservasi promo dilepas dan dicatat di audit."),
           QStringLiteral("Promotion reservation released and recorded in audit.")));
    co_await std::move(ending);
}

}  // namespace tessaly

#include "moc_reservations_tab.cpp"
