#pragma once

#include "domain/cart.h"

#include <QList>
#include <QString>

namespace tessaly {

// One line of a saved cart draft.
struct CartDraftEntry {
    QString productId;
    double quantity = 0;
};

// The draft text of the cart's lines, in order: a JSON array of {"productId", "quantity"} with every quantity
// written as a real number (2 as 2.0); "[]" for an empty cart.
QString cartDraftText(const QList<CartLine>& lines);

// A draft read back: the entries up to the first that does not have the draft's form. `malformed` when the text is
// no JSON array, or an element is no object or has a quantity that is no number; a missing quantity counts as 0.
struct CartDraftReading {
    QList<CartDraftEntry> entries;
    bool malformed = false;
};
CartDraftReading readCartDraft(const QString& text);

}  // namespace tessaly
