#pragma once

#include "core/json.h"
#include "core/timestamp.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <qcoro/qcorotask.h>

class QListView;
class QPushButton;

namespace tessaly {

class CommercialCardList;
class CommercialCardModel;
class CommercialHeading;
class CommercialManagementPage;
struct CommercialCard;

// The promotions tab ("Promosi"): the add button that opens the promotion editor, one card per promotion with its
// state, period and use, a details button and the switch that turns it on or off on the server. A tap or Enter on a
// card shows its details; Space moves the switch of the current card.
class PromotionsTab final : public QWidget {
    Q_OBJECT

public:
    explicit PromotionsTab(CommercialManagementPage& page, QWidget* parent = nullptr);

    QListView* list() const;
    CommercialCardModel* model() const;
    QPushButton* addButton() const { return m_add; }

    // The card of a display row at `now`; `switchesLocked` while a load or a switch request runs.
    static CommercialCard cardOf(const Json& promotion, Timestamp now, bool switchesLocked);
    // Whether the promotion is switched off, not started, ended or applied, with its minimum spend and percent.
    static QString stateText(const Json& promotion, const Json& rule, Timestamp now);
    // The body of the details dialog; the names turn the rule's product and branch ids into names.
    static QString detailsText(const Json& promotion, const Json& rule, const QHash<QString, QString>& productNames,
                               const QHash<QString, QString>& branchNames);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CommercialManagementPage& m_page;
    QPushButton* m_add;
    CommercialHeading* m_heading;
    CommercialCardList* m_cards;

    void showState();
    void showDetails(int row);
    void moveSwitch(int row);
    void retranslate();
};

// Asks the server to switch the promotion on or off, reloads the promotions and tells whether the server's list
// now shows the asked state. One request at a time; never while the promotions load.
QCoro::Task<> setPromotionActive(QPointer<CommercialManagementPage> page, Json promotion, bool active);

}  // namespace tessaly
