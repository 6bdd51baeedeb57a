#pragma once

#include "core/json.h"
#include "pages/commercial/commercial_cards.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tessaly {

// How the owner's overview and control tabs turn the server's answers into rows. Texts are Indonesian, English
// where the language code is "en" and the tab says so.

// The elements of a list that are objects, at most limit of them (all when negative); none when it is no list.
QList<Json> financeObjectRows(const Json& list, qsizetype limit = -1);

// One day of the cash-flow report: the date, "Masuk <cash in>", "Keluar <cash out>" at the end.
CommercialCard dailyCashCard(const Json& day);

// The card of an alert that is no overdue receivable: a cash variance by its register and amount, else the
// message and the event type; critical ones highlighted.
CommercialCard operationalAlertCard(const Json& alert);

// What the card and the dialog of an overdue receivable say.
struct OverdueReceivableText {
    QString title;
    // The card's detail lines, joined by " · " under the title.
    QStringList lines;
    // The dialog's lines: the detail lines, then the invoice amount and what was paid.
    QStringList dialogLines;
};
OverdueReceivableText overdueReceivableText(const Json& alert, const QString& languageCode);
CommercialCard overdueReceivableCard(const Json& alert, const QString& languageCode);

// A closing of the closing list: its document, period and status, with open, sync (pending ones only, disabled
// while a closing runs, and with its reason as tooltip while sendUnavailable says why sending cannot work) and
// print.
CommercialCard closingRowCard(const Json& closing, bool closingBusy, const QString& languageCode,
                              const QString& sendUnavailable = {});

// The id and name a product row of the dashboard names its product by.
QString dashboardProductId(const Json& row);
QString dashboardProductName(const Json& row);

}  // namespace tessaly
