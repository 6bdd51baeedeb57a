/*
 * Turns one server order, given as a JSON object, into the texts, the single workflow step and the
 * documents-menu entries of its desk card. It also supplies the interface texts for those steps
 * and entries, and the body of the approval confirmation. The step and the menu both follow from
 * the status code. The step also depends on whether a receipt waits on this device and whether the
 * order carries a usable approval stage. Odd or missing members never fail here: amounts read as
 * 0, texts as empty and the stage as absent.
 */
#include "pages/purchasing_stock/purchase_order_desk_rows.h"

#include "core/app_locale.h"
#include "core/text_format.h"
#include "data/documents/purchasing_document_service.h"
#include "domain/json_reading.h"

#include <nlohmann/json.hpp>

#include <cmath>

namespace tessaly {

namespace {

// Any status other than these five codes gets no step and a menu of only matching and the two PDF
// layouts; PARTIAL matters only for choosing the step.
const QString kDraftCode = QStringLiteral("DRAFT");
const QString kPendingApprovalCode = QStringLiteral("PENDING_APPROVAL");
const QString kApprovedCode = QStringLiteral("APPROVED");
const QString kSentCode = QStringLiteral("SENT");
const QString kPartialCode = QStringLiteral("PARTIAL");

// An amount of the order rounded to whole rupiah; 0 when missing, not a number or beyond a rupiah amount.
qint64 deskAmount(const Json& order, std::string_view key)
{
    return roundHalfAwayFromZero(rupiahNumber(jsonMember(order, key)).value_or(0.0));
}

// The text of the first member present (not null), or the fallback.
QString deskTextOr(const Json& order, std::string_view key, std::string_view fallbackKey)
{
    return jsonTextOrEmpty(jsonMemberOr(order, key, fallbackKey));
}

// The stage as a whole number when the server gave a number a whole number can hold.
std::optional<qint64> approvalStage(const Json& value)
{
    if (!value.is_number())
        return std::nullopt;
    // Only JSON numbers give a stage; a string such as "2" does not. Truncation goes toward zero,
    // so 2.9 gives 2 and -1.5 gives -1; a non-finite value or a truncated magnitude above 9.0e15
    // gives no stage.
    const double stage = std::trunc(value.get<double>());
    if (!std::isfinite(stage) || std::abs(stage) > 9.0e15)
        return std::nullopt;
    // A signed integer is read exactly instead of through the double; an unsigned integer or a
    // float uses the truncated double, which the bound above keeps within qint64.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<qint64>();
    return qint64(stage);
}

// Worked cases: DRAFT gives signatories, secure_assets, matching, portrait, landscape; APPROVED
// gives secure_assets, supplier_link, matching, revision, portrait, landscape; SENT gives
// supplier_link, matching, revision, portrait, landscape.
QStringList menuValuesOf(const QString& status)
{
    const bool draft = status == kDraftCode;
    const bool pending = status == kPendingApprovalCode;
    const bool approved = status == kApprovedCode;
    const bool sent = status == kSentCode;
    QStringList values;
    if (draft || pending)
        values.append(QStringLiteral("signatories"));
    if (draft || pending || approved)
        values.append(QStringLiteral("secure_assets"));
    if (approved || sent)
        values.append(QStringLiteral("supplier_link"));
    values.append(QStringLiteral("matching"));
    if (pending || approved || sent)
        values.append(QStringLiteral("revision"));
    values.append(QStringLiteral("portrait"));
    values.append(QStringLiteral("landscape"));
    return values;
}

}  // namespace

QString deskOrderId(const Json& order)
{
    return jsonTextOrEmpty(jsonMember(order, "id"));
}

PurchaseOrderDeskRow purchaseOrderDeskRow(const Json& order, bool receiptWaiting)
{
    PurchaseOrderDeskRow row;
    row.id = deskOrderId(order);
    const QString status = jsonTextOrEmpty(jsonMember(order, "status"));
    row.title = row.id + QStringLiteral(" · ") + jsonTextOrEmpty(jsonMember(order, "supplier_name"));
    row.statusLine = PurchasingDocumentService::statusLabel(status) + QStringLiteral(" · nilai ") +
                     formatRupiah(deskAmount(order, "total"));
    const Json& expected = jsonMember(order, "expected_at");
    // A missing or null expected_at shows as "-"; any other value, string or not, shows as its
    // JSON text.
    row.receivedLine = QStringLiteral("Diterima ") + formatRupiah(deskAmount(order, "received_total")) +
                       QStringLiteral(" · estimasi ") + (expected.is_null() ? QStringLiteral("-") : jsonText(expected));
    row.approvalSequence = approvalStage(jsonMember(order, "next_approval_sequence"));
    // The checks run in this order, so a waiting receipt beats every status: a DRAFT with a
    // waiting receipt offers Receive, not Submit. PENDING_APPROVAL without a readable stage gets
    // no step.
    if (receiptWaiting || status == kSentCode || status == kPartialCode)
        row.step = DeskStep::Receive;
    else if (status == kDraftCode)
        row.step = DeskStep::Submit;
    else if (status == kPendingApprovalCode && row.approvalSequence)
        row.step = DeskStep::Approve;
    else if (status == kApprovedCode)
        row.step = DeskStep::MarkSent;
    row.menuValues = menuValuesOf(status);
    return row;
}

QString deskStepText(DeskStep step)
{
    switch (step) {
        case DeskStep::Submit:
            return tx(QStringLiteral("Ajukan"), QStringLiteral("Submit"));
        case DeskStep::Approve:
            return tx(QStringLiteral("Setujui"), QStringLiteral("Approve"));
        case DeskStep::MarkSent:
            return tx(QStringLiteral("Tandai Dikirim"), QStringLiteral("Mark as Sent"));
        case DeskStep::Receive:
            return tx(QStringLiteral("Terima"), QStringLiteral("Accept"));
        case DeskStep::None:
            break;
    }
    // None, and any value outside the enum, fall through to an empty text; the view adds no button
    // for None.
    return {};
}

QString deskMenuText(const QString& value)
{
    if (value == QLatin1String("signatories"))
        return tx(QStringLiteral("Atur Penanda Tangan"), QStringLiteral("Configure Signatory"));
    if (value == QLatin1String("secure_assets"))
        return QStringLiteral("Tanda Tangan & Stempel Aman");
    if (value == QLatin1String("supplier_link"))
        return QStringLiteral("Salin Tautan Persetujuan Pemasok");
    if (value == QLatin1String("matching"))
        return QStringLiteral("Cocokkan PO · Terima · Faktur");
    if (value == QLatin1String("revision"))
        return tx(QStringLiteral("Buat Revisi PO"), QStringLiteral("Revise purchase order"));
    if (value == QLatin1String("landscape"))
        return QStringLiteral("PDF Landscape");
    // "portrait", and any value not matched above, give the portrait label.
    return QStringLiteral("PDF Portrait");
}

QString approvalQuestionText(const Json& order)
{
    // Each field falls back to a second member when the first is missing or null; for example, an
    // order without document_number shows its id. The empty entry becomes a blank line once joined
    // with newlines.
    return QStringList{QStringLiteral("Nomor: ") + deskTextOr(order, "document_number", "id"),
                       QStringLiteral("Pemasok: ") + deskTextOr(order, "supplier_name", "supplier_id"),
                       QStringLiteral("Cabang: ") + deskTextOr(order, "branch_name", "branch_id"),
                       QStringLiteral("Nilai: ") + formatRupiah(deskAmount(order, "total")),
                       QString(),
                       QStringLiteral("Periksa rincian sebelum melanjutkan. Keputusan ini akan dicatat.")}
        .join(QLatin1Char('\n'));
}

}  // namespace tessaly
