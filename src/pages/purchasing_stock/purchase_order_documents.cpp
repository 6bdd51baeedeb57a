/*
 * Turns a purchase order into PurchasingDocumentData and then into a PDF to print or save. A local
 * draft is read from its row and a JSON payload with camelCase members, some with snake_case
 * fallbacks. A server order is read from its JSON with snake_case members, plus separately read
 * items, a fresh status and signature and stamp images. Suppliers, branches and products are
 * matched against the workspace lists, and an unlisted one is built from the id and name the order
 * gives. Present but malformed numbers, and amounts beyond a rupiah amount, throw FormatError,
 * which both coroutines catch and show as one notice. After each await they stop silently once the
 * window has closed.
 */
#include "pages/purchasing_stock/purchase_order_documents.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/clock.h"
#include "core/text_format.h"
#include "data/documents/receipt_service.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/sync_advice.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/selling/selling_dialog.h"
#include "platform/file_selector.h"
#include "platform/printing.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <QHash>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

#include <cmath>
#include <exception>

namespace tessaly {

namespace {

constexpr int kPreviewWidth = 420;
// Any value other than the cancel and confirm codes would do, since sharePurchaseOrder treats
// every other answer as save.
constexpr int kSavePdf = 2;

// The text of a member, or the fallback when it is missing or null.
QString memberTextOr(const Json& object, std::string_view key, const QString& fallback)
{
    const Json& value = jsonMember(object, key);
    // Only a missing or null member takes the fallback; an empty string stays empty.
    return value.is_null() ? fallback : jsonText(value);
}

// A member that must be a number when present: its value, 0 when missing or null.
double numberMember(const Json& object, std::string_view key)
{
    const Json& value = jsonMember(object, key);
    // Unlike a missing member, a present non-number such as "5" throws with the key in its
    // message.
    if (value.is_null())
        return 0;
    if (!value.is_number())
        throw FormatError(
            QStringLiteral("Nilai %1 pada PO bukan angka").arg(QString::fromUtf8(key.data(), key.size())));
    return value.get<double>();
}

// A member amount rounded to whole rupiah (0 when missing); an amount beyond a rupiah amount fails.
qint64 roundedMember(const Json& object, std::string_view key)
{
    const double amount = numberMember(object, key);
    // The bound is checked on the unrounded value, so an amount just above the limit fails instead
    // of rounding in; a missing member passes as 0.
    if (std::abs(amount) > double(kRupiahAmountLimit))
        throw FormatError(
            QStringLiteral("Nilai %1 pada PO melebihi batas").arg(QString::fromUtf8(key.data(), key.size())));
    return roundHalfAwayFromZero(amount);
}

std::optional<Timestamp> parsedMember(const Json& object, std::string_view key)
{
    const Json& value = jsonMember(object, key);
    // A present value whose text does not parse gives no date instead of failing.
    return value.is_null() ? std::nullopt : tryParseIso(jsonText(value));
}

// A line whose amount a rupiah amount can hold.
PurchasingDocumentLine checkedLine(PurchasingDocumentLine line)
{
    // The product of quantity and unit cost is checked as a double by its magnitude; for example,
    // 2.5 at 4000 checks 10000. The message names the product id.
    if (std::abs(line.quantity * double(line.unitCost)) > double(kRupiahAmountLimit))
        throw FormatError(QStringLiteral("Nilai barang %1 pada PO melebihi batas").arg(line.productId));
    return line;
}

// The listed supplier, branch and product of an order, by id.
class ListedRecords {
public:
    // Products are hashed once because every line looks one up; suppliers and branches are found
    // by a scan. The object keeps a reference and pointers into data, so it lives only inside one
    // builder call.
    explicit ListedRecords(const WorkspaceData& data) : m_data(data)
    {
        for (const Product& product : data.productList)
            m_products.insert(product.id, &product);
    }

    std::optional<Supplier> supplier(const QString& id) const
    {
        for (const Supplier& supplier : m_data.supplierList) {
            // The first supplier with a matching id is returned.
            if (supplier.id == id)
                return supplier;
        }
        return std::nullopt;
    }

    // The listed branch, or one named by the name given.
    Branch branch(const QString& id, const QString& nameWhenUnlisted) const
    {
        for (const Branch& branch : m_data.branchList) {
            if (branch.id == id)
                return branch;
        }
        // An unlisted branch keeps the id and takes the given name; its other fields keep their
        // defaults.
        Branch unlisted;
        unlisted.id = id;
        unlisted.name = nameWhenUnlisted;
        return unlisted;
    }

    const Product* product(const QString& id) const { return m_products.value(id, nullptr); }

private:
    const WorkspaceData& m_data;
    QHash<QString, const Product*> m_products;
};

Supplier unlistedSupplier(const QString& id, const QString& name)
{
    Supplier supplier;
    supplier.id = id;
    supplier.name = name;
    return supplier;
}

// The members every order shows as they are: terms, signatories.
struct OrderTextKeys {
    std::string_view paymentTerms, note, terms, reviewedName, preparedTitle, reviewedTitle, approvedTitle,
        supplierSignerName, supplierSignerTitle, showSignatoryNames;
};

void fillTexts(PurchasingDocumentData& document, const Json& order, const OrderTextKeys& keys)
{
    document.paymentTerms = memberTextOr(order, keys.paymentTerms, {});
    document.note = memberTextOr(order, keys.note, {});
    document.terms = memberTextOr(order, keys.terms, {});
    document.reviewedName = memberTextOr(order, keys.reviewedName, {});
    document.preparedTitle = memberTextOr(order, keys.preparedTitle, {});
    document.reviewedTitle = memberTextOr(order, keys.reviewedTitle, {});
    document.approvedTitle = memberTextOr(order, keys.approvedTitle, {});
    document.supplierSignerName = memberTextOr(order, keys.supplierSignerName, {});
    document.supplierSignerTitle = memberTextOr(order, keys.supplierSignerTitle, {});
    const Json& show = jsonMember(order, keys.showSignatoryNames);
    // Names show unless the member is the boolean false: missing, null, true, 0 and the string
    // "false" all give true.
    document.showSignatoryNames = !(show.is_boolean() && !show.get<bool>());
}

QString documentFailureText(const std::exception& error)
{
    return QStringLiteral("Dokumen PO gagal dibuat: ") + friendlySyncError(errorText(error));
}

// The preview before a server order's document is made: cancelled (0), print (1) or save (kSavePdf).
QCoro::Task<int> askPrintOrSave(QWidget* window, PurchasingDocumentData document, bool landscape)
{
    const purchase_buttons::DialogHolder dialog(new SellingDialog(
        window, QStringLiteral("PDF PO ") + (landscape ? QStringLiteral("landscape") : QStringLiteral("portrait")),
        QStringLiteral("purchaseOrderPreview"), kPreviewWidth));
    // The preview text has three lines: the number, then the line count and total, then the
    // print-or-save prompt.
    QLabel* text = purchasingLabel(QStringLiteral("Nomor ") + document.number + QLatin1Char('\n') +
                                   QString::number(document.lines.size()) + QStringLiteral(" item · nilai ") +
                                   ReceiptService::money(document.total()) + QLatin1Char('\n') +
                                   QStringLiteral("Pilih cetak atau simpan ke lokasi pilihan."));
    text->setObjectName(QStringLiteral("purchaseOrderPreviewText"));
    dialog->content()->addWidget(text);
    purchase_buttons::addCancel(*dialog);
    dialog->addAction(QStringLiteral("purchaseOrderSavePdf"),
                      tx(QStringLiteral("Simpan PDF"), QStringLiteral("Save PDF")), kSavePdf);
    purchase_buttons::addConfirm(*dialog, QStringLiteral("purchaseOrderPrint"),
                                 tx(QStringLiteral("Cetak"), QStringLiteral("Print")));
    // The answer is the result of the pressed button: the cancel code, kSavePdf or the confirm
    // code.
    auto running = runSellingDialog(dialog.data());
    co_return co_await std::move(running);
}

}  // namespace

PurchasingDocumentData localDraftDocument(const PurchaseOrderDocumentContext& context, const Row& draft,
                                          const Json& payload)
{
    const ListedRecords listed(context.data);
    PurchasingDocumentData document;
    // A draft without an id gets an empty number; one without a readable created_at is dated now.
    document.number = draft.optionalText(QStringLiteral("id")).value_or(QString());
    document.date =
        tryParseIso(draft.optionalText(QStringLiteral("created_at")).value_or(QString())).value_or(context.now);
    document.company = context.data.company;
    const QString supplierId = memberTextOr(payload, "supplierId", {});
    // An unlisted supplier is named by its id, or "-" when the payload gives none.
    document.supplier =
        listed.supplier(supplierId)
            .value_or(unlistedSupplier(supplierId, supplierId.isEmpty() ? QStringLiteral("-") : supplierId));
    // A payload without branchId uses the active branch; an unlisted branch is named by its id.
    const QString branchId = memberTextOr(payload, "branchId", context.data.activeBranchId);
    document.branch = listed.branch(branchId, branchId);

    const Json& items = jsonMember(payload, "items");
    // Missing or null items give a document with no lines, since iterating a null nlohmann value
    // yields nothing. Any other non-array fails, and non-object entries are skipped.
    if (!items.is_null() && !items.is_array())
        throw FormatError(QStringLiteral("Daftar barang draf PO tidak valid"));
    for (const Json& item : items) {
        if (!item.is_object())
            continue;
        PurchasingDocumentLine line;
        line.productId = jsonTextOrEmpty(jsonMemberOr(item, "productId", "product_id"));
        const Product* product = listed.product(line.productId);
        // An unlisted product shows its id as the name and pcs as the unit.
        line.name = product ? product->name : line.productId;
        line.unit = product ? product->unit : QStringLiteral("pcs");
        // A missing quantity reads as 0 here, whereas the server builder requires one.
        line.quantity = numberMember(item, "quantity");
        // unitCost is used when present and not null; otherwise unit_cost is used, which reads 0
        // when missing.
        line.unitCost =
            jsonMember(item, "unitCost").is_null() ? roundedMember(item, "unit_cost") : roundedMember(item, "unitCost");
        document.lines.append(checkedLine(std::move(line)));
    }

    // A PENDING draft prints as PENDING_APPROVAL; any other draft status, or none, prints as
    // DRAFT.
    document.status = draft.optionalText(QStringLiteral("status")) == QLatin1String("PENDING")
                          ? QStringLiteral("PENDING_APPROVAL")
                          : QStringLiteral("DRAFT");
    document.preparedName = memberTextOr(payload, "preparedName", context.data.signedInUserId);
    document.approvedName = memberTextOr(payload, "approvedName", {});
    document.expectedAt = parsedMember(payload, "expectedAt");
    document.dueDate = parsedMember(payload, "dueDate");
    fillTexts(document, payload,
              {"paymentTerms", "note", "terms", "reviewedName", "preparedTitle", "reviewedTitle", "approvedTitle",
               "supplierSignerName", "supplierSignerTitle", "showSignatoryNames"});
    // The four extra amounts read as 0 when missing and fail when malformed or beyond the limit.
    document.discount = roundedMember(payload, "discount");
    document.tax = roundedMember(payload, "tax");
    document.shippingCost = roundedMember(payload, "shippingCost");
    document.otherCost = roundedMember(payload, "otherCost");
    document.language = context.language;
    return document;
}

PurchasingDocumentData serverOrderDocument(const PurchaseOrderDocumentContext& context, const Json& order,
                                           const QList<Json>& items, const QString& freshStatus,
                                           PurchaseOrderImages images)
{
    const ListedRecords listed(context.data);
    PurchasingDocumentData document;
    // The number falls back from document_number to id, then to empty.
    document.number = memberTextOr(order, "document_number", memberTextOr(order, "id", {}));
    document.date = parsedMember(order, "created_at").value_or(context.now);
    document.company = context.data.company;
    const QString supplierId = memberTextOr(order, "supplier_id", {});
    document.supplier =
        listed.supplier(supplierId)
            .value_or(unlistedSupplier(supplierId, memberTextOr(order, "supplier_name", QStringLiteral("Pemasok"))));
    const QString branchId = memberTextOr(order, "branch_id", {});
    document.branch = listed.branch(branchId, memberTextOr(order, "branch_name", branchId));

    for (const Json& item : items) {
        PurchasingDocumentLine line;
        line.productId = memberTextOr(item, "product_id", {});
        const Product* product = listed.product(line.productId);
        // For the name, the item's product_name wins over the listed product; for the unit, the
        // listed product wins over the item's unit.
        line.name = memberTextOr(item, "product_name", product ? product->name : QStringLiteral("-"));
        line.unit = product ? product->unit : memberTextOr(item, "unit", QStringLiteral("pcs"));
        // Unlike a draft, a server line without a numeric quantity fails instead of reading 0.
        if (!jsonMember(item, "quantity").is_number())
            throw FormatError(QStringLiteral("Jumlah barang %1 pada PO bukan angka").arg(line.productId));
        line.quantity = numberMember(item, "quantity");
        line.unitCost = roundedMember(item, "unit_cost");
        document.lines.append(checkedLine(std::move(line)));
    }

    // The status comes from the caller, not the order's own member, so the document shows the
    // state just read from the server.
    document.status = freshStatus;
    // The prepared name falls back from prepared_name to created_by to the signed-in user's id.
    document.preparedName =
        memberTextOr(order, "prepared_name", memberTextOr(order, "created_by", context.data.signedInUserId));
    document.approvedName = memberTextOr(order, "approved_name", memberTextOr(order, "approved_by", {}));
    document.expectedAt = parsedMember(order, "expected_at");
    document.dueDate = parsedMember(order, "due_date");
    fillTexts(document, order,
              {"payment_terms", "note", "terms", "reviewed_name", "prepared_title", "reviewed_title", "approved_title",
               "supplier_signer_name", "supplier_signer_title", "show_signatory_names"});
    document.discount = roundedMember(order, "discount");
    document.tax = roundedMember(order, "tax");
    document.shippingCost = roundedMember(order, "shipping_cost");
    document.otherCost = roundedMember(order, "other_cost");
    document.approvedSignatureImage = std::move(images.signature);
    document.companyStampImage = std::move(images.stamp);
    document.language = context.language;
    return document;
}

QString purchaseOrderFileName(const QString& number, bool landscape)
{
    // Lower-cased, with characters that file systems commonly refuse replaced; "PO/A:1" in
    // portrait gives "po_a_1-portrait.pdf".
    QString name = number.toLower();
    for (QChar& character : name) {
        if (QStringLiteral("/\\:*?\"<>|").contains(character))
            character = QLatin1Char('_');
    }
    return name + (landscape ? QStringLiteral("-landscape.pdf") : QStringLiteral("-portrait.pdf"));
}

QCoro::Task<> printLocalPurchaseOrder(SellingContext context, Row draft, Json payload)
{
    Workspace& workspace = *context.workspace;
    // The settings are copied before the first await; their invoiceLandscape picks the
    // orientation, and drafts get no preview or choice.
    const PrinterSettings printer = workspace.data().printerSetup;
    QString failure;
    std::optional<PrintResult> printed;
    // Any failure while building or printing becomes the failure text, and printed then stays
    // empty.
    try {
        const PurchasingDocumentData document = localDraftDocument(
            {workspace.data(), AppLocale::instance().languageCode(), workspace.clock().now()}, draft, payload);
        auto building = PurchasingDocumentService::build(document, printer.invoiceLandscape);
        QByteArray pdf = co_await std::move(building);
        // The build may outlast the window; nothing is printed or shown then.
        if (!context.windowOpen())
            co_return;
        auto printing =
            ReceiptService::printPdfBytes(*workspace.plugins().printing, std::move(pdf), document.number, printer);
        printed = co_await std::move(printing);
    } catch (const std::exception& error) {
        failure = documentFailureText(error);
    }
    if (!context.windowOpen())
        co_return;
    // Three outcomes: an exception gives the failure text, success gives the opened notice, and a
    // printer error shows its text, or "no printer available" when that text is empty.
    if (!printed)
        context.actions->notify(failure);
    else if (printed->ok)
        context.actions->notify(QStringLiteral("PO dibuka untuk dicetak"));
    else
        context.actions->notify(QStringLiteral("Cetak PO gagal: ") +
                                (printed->error.isEmpty() ? QStringLiteral("printer tidak tersedia") : printed->error));
}

QCoro::Task<> sharePurchaseOrder(SellingContext context, Json order, bool landscape)
{
    Workspace& workspace = *context.workspace;
    QString failure;
    try {
        // Items are read by the id the desk's copy carries; a missing id reads as empty.
        const QString orderId = memberTextOr(order, "id", {});
        SyncService& sync = workspace.sync();
        auto readingItems = sync.purchaseOrderItems(orderId);
        const QList<Json> items = co_await std::move(readingItems);
        if (!context.windowOpen())
            co_return;
        auto listing = sync.purchaseOrders();
        const QList<Json> orders = co_await std::move(listing);
        if (!context.windowOpen())
            co_return;
        // The status comes from a fresh listing, since the desk's copy may be older; an order no
        // longer listed keeps its own status.
        QString freshStatus = memberTextOr(order, "status", {});
        for (const Json& listed : orders) {
            if (memberTextOr(listed, "id", {}) == orderId) {
                freshStatus = memberTextOr(listed, "status", {});
                break;
            }
        }
        PurchaseOrderImages images;
        // Signature and stamp are read one after the other, each from the asset id the order
        // names.
        auto readingSignature = sync.purchaseSecureAssetBytes(memberTextOr(order, "approved_signature_asset_id", {}));
        images.signature = co_await std::move(readingSignature);
        if (!context.windowOpen())
            co_return;
        auto readingStamp = sync.purchaseSecureAssetBytes(memberTextOr(order, "company_stamp_asset_id", {}));
        images.stamp = co_await std::move(readingStamp);
        if (!context.windowOpen())
            co_return;

        const PurchasingDocumentData document =
            serverOrderDocument({workspace.data(), AppLocale::instance().languageCode(), workspace.clock().now()},
                                order, items, freshStatus, std::move(images));
        auto asking = askPrintOrSave(context.window(), document, landscape);
        const int answer = co_await std::move(asking);
        // Cancel ends here, before any PDF is built.
        if (!context.windowOpen() || answer == purchase_buttons::kCancelled)
            co_return;
        auto building = PurchasingDocumentService::build(document, landscape);
        const QByteArray pdf = co_await std::move(building);
        if (!context.windowOpen())
            co_return;
        // Print opens the platform's print dialog and ends without a notice; any other answer
        // saves.
        if (answer == purchase_buttons::kConfirmed) {
            auto printing = workspace.plugins().printing->printWithDialog(pdf, document.number);
            co_await std::move(printing);
            co_return;
        }
        auto saving = workspace.plugins().fileSelector->saveFile(QStringLiteral("Pilih lokasi penyimpanan PO"),
                                                                 purchaseOrderFileName(document.number, landscape), pdf,
                                                                 {QStringLiteral("PDF (*.pdf)")});
        const std::optional<QString> path = co_await std::move(saving);
        // No path, as when the save is cancelled, gives no notice; a saved file is announced as a
        // file URL.
        if (path && context.windowOpen())
            context.actions->notify(QStringLiteral("PDF PO tersimpan: ") + QUrl::fromLocalFile(*path).toString());
        co_return;
    } catch (const std::exception& error) {
        failure = documentFailureText(error);
    }
    // Every failure above, from reading, building, printing or saving, ends in this one notice,
    // shown only while the window is open.
    if (context.windowOpen())
        context.actions->notify(failure);
}

}  // namespace tessaly
