#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// What the cash tab decides about a register and its dialogs, without widgets.

// One built-in reason for cash coming in or going out: the code sent and the Indonesian label shown.
struct CashCategory {
    QString code;
    QString label;
};

// The built-in reasons of a direction ("IN" or "OUT"), in their order; none for any other direction.
QList<CashCategory> defaultCashCategories(const QString& direction);

// What the user may do with a register, by its status: the card's buttons and the entries of its manage menu,
// each as an action code (OPEN, IN, OUT, CLOSE, SETTINGS, DEACTIVATE, REACTIVATE).
struct CashRegisterOffer {
    QList<QString> buttons;
    QList<QString> menu;
};
CashRegisterOffer cashRegisterOffer(const Json& drawer);

// "Terbuka" for ACTIVE, "Nonaktif" for INACTIVE, "Tertutup" for anything else (Indonesian; the page translates).
QString cashStatusLabel(const QString& status);

// The Indonesian text of an action's button or menu entry ("Kas masuk", "Edit nama kas", ...).
QString cashActionText(const QString& action);

// A whole number of 0 or more typed as plain digits (blanks around it ignored); nothing for anything else,
// digit grouping ("12.500") included.
std::optional<qint64> typedWholeRupiah(const QString& text);

// The line under the counted cash of the close dialog: how the count compares with the recorded balance, or
// empty while the text is no whole number.
QString countedCashLine(const QString& countedText, qint64 recordedBalance);

// The body of a cash in or out, its keys in the order the server expects; movementLabelId only when not empty.
Json cashTransactionBody(const QString& id, const QString& drawerId, const QString& transactionType,
                         const QString& category, const QString& movementLabelId, qint64 amount,
                         const QString& description, const QString& createdBy);

// An id as one segment of a request path, percent-encoded ("a/b" → "a%2Fb"; a UUID stays as it is).
QString financePathSegment(const QString& id);

}  // namespace tessaly
