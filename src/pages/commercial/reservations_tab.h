#pragma once

#include "core/json.h"

#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QListView;
class QToolButton;

namespace tessaly {

class CommercialCardList;
class CommercialCardModel;
class CommercialHeading;
class CommercialManagementPage;
struct CommercialCard;

// The reservations tab ("Reservasi Promo"): the promotion uses that the server still holds for sales it has not
// received, each with the button that releases it; a refresh button reloads the page.
class ReservationsTab final : public QWidget {
    Q_OBJECT

public:
    explicit ReservationsTab(CommercialManagementPage& page, QWidget* parent = nullptr);

    QListView* list() const;
    CommercialCardModel* model() const;

    static CommercialCard cardOf(const Json& reservation);

protected:
    void changeEvent(QEvent* event) override;

private:
    CommercialManagementPage& m_page;
    QToolButton* m_refresh;
    CommercialHeading* m_heading;
    CommercialCardList* m_cards;

    void retranslate();
};

// Releases the reservation of the sale after the user confirmed it with a reason; refused while the sale is on
// this device, whatever its sync status, or its upload waits in the outbox.
QCoro::Task<> releasePromotionReservation(QPointer<CommercialManagementPage> page, QString transactionId);

}  // namespace tessaly
