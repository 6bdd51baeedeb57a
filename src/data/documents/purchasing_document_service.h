#pragma once

#include "core/timestamp.h"
#include "domain/master_data.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

// The kinds of purchasing document; the document's title does not depend on it.
enum class PurchasingDocumentType { PurchaseOrder };

// One line of the item table.
struct PurchasingDocumentLine {
    QString productId;  // printed in the SKU column
    QString name;
    QString unit;
    double quantity = 0;
    qint64 unitCost = 0;

    // Quantity × unit cost rounded to whole rupiah, halves away from zero.
    qint64 subtotal() const;
};

// Everything one purchasing document shows; made by the caller for one build.
struct PurchasingDocumentData {
    PurchasingDocumentType type = PurchasingDocumentType::PurchaseOrder;
    QString number;  // under the title and in the QR code
    Timestamp date;
    CompanyProfile company;
    Supplier supplier;
    Branch branch;  // the destination
    QList<PurchasingDocumentLine> lines;
    QString status;  // a purchase-order status code, printed through statusLabel
    QString preparedName;
    std::optional<Timestamp> expectedAt;
    std::optional<Timestamp> dueDate;
    QString paymentTerms;
    QString note;
    QString terms;
    QString reviewedName;
    QString approvedName;
    QString preparedTitle;
    QString reviewedTitle;
    QString approvedTitle;
    QString supplierSignerName;
    QString supplierSignerTitle;
    bool showSignatoryNames = true;
    qint64 discount = 0;
    qint64 tax = 0;
    qint64 shippingCost = 0;
    qint64 otherCost = 0;
    std::optional<QByteArray> approvedSignatureImage;
    std::optional<QByteArray> companyStampImage;
    QString language;  // a code beginning with "en" in any case prints English, anything else Indonesian

    // The sum of the lines' subtotals.
    qint64 subtotal() const;
    // Subtotal − discount + tax + shipping + other costs.
    qint64 total() const;
};

// The purchase-order document as a PDF, landscape (215 × 140 mm) or portrait (140 × 215 mm), continued over as many
// pages as its item table needs, each page with its footer; and the texts of purchase-order statuses. Money and
// quantities are written by formatRupiah and quantityText (core/text_format.h).
class PurchasingDocumentService {
public:
    PurchasingDocumentService() = delete;

    // Built off the UI thread. A missing font, a logo file that cannot be read, or a logo, signature or stamp that
    // is no image fails it; a logo path that names no file only leaves the logo out.
    static QCoro::Task<QByteArray> build(PurchasingDocumentData data, bool landscape);
    // The same, on the calling thread.
    static QByteArray buildNow(const PurchasingDocumentData& data, bool landscape);

    // The text of a status code compared in upper case ("partial" → "Diterima Sebagian"); an unknown code as it is.
    static QString statusLabel(const QString& status, bool english = false);
    // The date in the computer's local time as dd/MM/yyyy; "-" for none.
    static QString date(std::optional<Timestamp> value);
};

}  // namespace tessaly
