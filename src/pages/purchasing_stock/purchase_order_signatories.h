#pragma once

#include "core/json.h"
#include "pages/selling/selling_context.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

// The signatory editor's entries: names and titles of the preparer, reviewer, approver and the supplier's signer,
// the authority limit as typed, and whether the document prints them.
struct SignatoryEntries {
    QStringList names{QString(), QString(), QString(), QString()};
    QStringList titles{QString(), QString(), QString(), QString()};
    QString limit;
    bool showNames = true;
};

// The entries an order starts the editor with: its texts (empty when missing), its limit as a whole number (a
// server's 5000000.0 gives 5000000), the switch off only for the JSON value false.
SignatoryEntries signatoryEntriesOf(const Json& order);

// The body of the update, texts trimmed; the limit read as a typed rupiah amount, null when empty. Nothing for a
// limit that is no such amount.
std::optional<Json> signatoryUpdate(const SignatoryEntries& entries);

// "Penanda Tangan PO": edits the order's signatories on the server ("Penanda tangan PO diperbarui"); a refused limit
// or a failed update is a notice and the dialog stays with what was typed. True once the dialog has closed (the
// desk then reads its list again).
QCoro::Task<bool> editPurchaseOrderSignatories(SellingContext context, Json order);

}  // namespace tessaly
