#pragma once

#include "core/json.h"
#include "core/timestamp.h"

#include <QWidget>

class QListView;
class QPushButton;

namespace tessaly {

class CommercialCardList;
class CommercialCardModel;
class CommercialHeading;
class CommercialManagementPage;
struct CommercialCard;

// The batch tab ("Batch & Kedaluwarsa"): one card per batch of the page, highlighted when it expires within 30
// days (or has expired), with the receive button; a tap on a batch that is not waiting for the server corrects its
// quantity after a count.
class BatchTab final : public QWidget {
    Q_OBJECT

public:
    explicit BatchTab(CommercialManagementPage& page, QWidget* parent = nullptr);

    QListView* list() const;
    CommercialCardModel* model() const;

    // The card of a batch row at the moment `now`.
    static CommercialCard cardOf(const Json& batch, Timestamp now);
    // Whether the batch's expiry reads as a time before now plus 30 days.
    static bool expiresSoon(const Json& batch, Timestamp now);

protected:
    void changeEvent(QEvent* event) override;

private:
    CommercialManagementPage& m_page;
    QPushButton* m_receive;
    CommercialHeading* m_heading;
    CommercialCardList* m_cards;

    void retranslate();
};

}  // namespace tessaly
