#pragma once

#include "core/json.h"
#include "core/row.h"
#include "core/timestamp.h"
#include "data/documents/purchasing_document_service.h"
#include "pages/selling/selling_context.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

struct WorkspaceData;

// What the window knows that a purchase-order document falls back on: its lists, active branch and signed-in user,
// the interface's language and the time of the build.
struct PurchaseOrderDocumentContext {
    const WorkspaceData& data;
    QString language;
    Timestamp now;
};

// The document of a local draft (its row: id, status, created_at) from its decoded payload. Suppliers, branches and
// products the window does not list are shown by their ids. Fails when `items` is no list or a quantity or amount
// is no number (or passes a rupiah amount).
PurchasingDocumentData localDraftDocument(const PurchaseOrderDocumentContext& context, const Row& draft,
                                          const Json& payload);

// The server images of an order's approved signature and company stamp.
struct PurchaseOrderImages {
    std::optional<QByteArray> signature;
    std::optional<QByteArray> stamp;
};
// The document of a server order as the desk listed it, with its fetched items and its fresh status. Fails when an
// item has no numeric quantity or an amount is no number.
PurchasingDocumentData serverOrderDocument(const PurchaseOrderDocumentContext& context, const Json& order,
                                           const QList<Json>& items, const QString& freshStatus,
                                           PurchaseOrderImages images);

// The proposed file name of an order's PDF: its number lower-cased, the characters a file name cannot hold
// (/\:*?"<>|) as "_", then "-landscape.pdf" or "-portrait.pdf".
QString purchaseOrderFileName(const QString& number, bool landscape);

// Prints a local draft in the orientation of the invoice setting on the configured printer, or through the print
// dialog when it is not found; the outcome is a notice while the window is open.
QCoro::Task<> printLocalPurchaseOrder(SellingContext context, Row draft, Json payload);

// Fetches a server order's items, fresh status and secure images, shows a preview, then prints through the print
// dialog or saves the PDF where the user chooses. A failure is the notice "Dokumen PO gagal dibuat: " + advice.
QCoro::Task<> sharePurchaseOrder(SellingContext context, Json order, bool landscape);

}  // namespace tessaly
