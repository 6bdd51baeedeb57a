/*
 * Edits a purchase order's four signatories (a name and a title each), its approval limit and
 * whether the PDF shows the names. kSignatories maps each slot to the order's snake_case keys and
 * to the update body's camelCase keys. signatoryEntriesOf reads an order into SignatoryEntries,
 * and signatoryUpdate turns typed entries into the body, or into nothing when the limit is no
 * whole rupiah amount. editPurchaseOrderSignatories builds the dialog, and its Save button sends
 * the typed entries through sendSignatories.
 */
#include "pages/purchasing_stock/purchase_order_signatories.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/text_format.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/purchase_order_amount.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchase_dialog_work.h"
#include "pages/purchasing_stock/purchase_order_desk_rows.h"
#include "pages/purchasing_stock/purchasing_fields.h"
#include "pages/selling/selling_dialog.h"
#include "ui/form_field.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <QBoxLayout>
#include <QCheckBox>
#include <QPushButton>
#include <QScrollArea>

#include <array>
#include <cmath>

namespace tessaly {

namespace {

// The signatories dialog's fixed width.
constexpr int kSignatoriesWidth = 650;
// A window narrower than this puts each title under its name.
constexpr int kSignatoriesNarrow = 600;
// The scroll area's minimum height, lowered to half the window's height on short windows.
constexpr int kSignatoriesHeight = 420;

struct SignatoryKeys {
    const char* words;
    const char* orderName;
    const char* orderTitle;
    const char* bodyName;
    const char* bodyTitle;
};

// The slot order is prepared, reviewed, approved and then supplier. An index i means the same slot
// in the entries' names and titles, in the dialog's rows and in the object names signatoryName0 to
// signatoryName3.
constexpr std::array<SignatoryKeys, 4> kSignatories{{
    {"Dibuat oleh", "prepared_name", "prepared_title", "preparedName", "preparedTitle"},
    {"Diperiksa oleh", "reviewed_name", "reviewed_title", "reviewedName", "reviewedTitle"},
    {"Disetujui oleh", "approved_name", "approved_title", "approvedName", "approvedTitle"},
    {"Pemasok", "supplier_signer_name", "supplier_signer_title", "supplierSignerName", "supplierSignerTitle"},
}};

// The limit the server gave, as the whole number the field takes; other text as it stands, for the user to mend.
QString signatoryLimitText(const Json& limit)
{
    std::optional<double> number = limit.is_number() ? std::optional(limit.get<double>()) : std::nullopt;
    if (limit.is_string()) {
        bool readable = false;
        const double read = jsonText(limit).trimmed().toDouble(&readable);
        if (readable)
            number = read;
    }
    if (number && std::isfinite(*number) && std::abs(*number) < 9.0e15)
        return QString::number(roundHalfAwayFromZero(*number));
    return jsonTextOrEmpty(limit);
}

// Throws before any request when signatoryUpdate refuses the limit, so nothing half-typed reaches
// the server.
QCoro::Task<> sendSignatories(SyncService& sync, QString orderId, SignatoryEntries entries)
{
    const std::optional<Json> body = signatoryUpdate(entries);
    if (!body)
        throw ArgumentError(QStringLiteral("Batas kewenangan harus nominal rupiah utuh, misalnya 5.000.000."));
    auto updating = sync.updatePurchaseOrderSignatories(orderId, *body);
    co_await std::move(updating);
}

}  // namespace

// Each slot's name and title are read by that slot's order keys.
SignatoryEntries signatoryEntriesOf(const Json& order)
{
    SignatoryEntries entries;
    for (qsizetype i = 0; i < qsizetype(kSignatories.size()); ++i) {
        entries.names[i] = jsonMemberText(order, kSignatories.at(i).orderName);
        entries.titles[i] = jsonMemberText(order, kSignatories.at(i).orderTitle);
    }
    entries.limit = signatoryLimitText(jsonMember(order, "approval_limit"));
    // Only an explicit JSON false hides the names; a missing value or any other value shows them.
    entries.showNames = jsonMember(order, "show_signatory_names") != Json(false);
    return entries;
}

// Names and titles are sent trimmed, and all four slots are always present. An empty or blank
// limit is sent as null. Any other limit must parse as a whole rupiah amount, or no body is
// returned at all.
std::optional<Json> signatoryUpdate(const SignatoryEntries& entries)
{
    Json body = Json::object();
    for (qsizetype i = 0; i < qsizetype(kSignatories.size()); ++i) {
        body[kSignatories.at(i).bodyName] = toStdString(entries.names.value(i).trimmed());
        body[kSignatories.at(i).bodyTitle] = toStdString(entries.titles.value(i).trimmed());
    }
    if (entries.limit.trimmed().isEmpty()) {
        body["approvalLimit"] = nullptr;
    } else {
        const std::optional<qint64> limit = parsePurchaseOrderAmount(entries.limit);
        if (!limit)
            return std::nullopt;
        body["approvalLimit"] = *limit;
    }
    body["showSignatoryNames"] = entries.showNames;
    return body;
}

// Returns false only when the window closed; a cancel and a save both return true.
QCoro::Task<bool> editPurchaseOrderSignatories(SellingContext context, Json order)
{
    const SignatoryEntries start = signatoryEntriesOf(order);
    const purchase_buttons::DialogHolder dialog(
        new SellingDialog(context.window(), tx(QStringLiteral("Penanda Tangan PO"), QStringLiteral("PO Signatory")),
                          QStringLiteral("purchaseOrderSignatories"), kSignatoriesWidth));
    auto* fields = new QWidget;
    auto* layout = new QVBoxLayout(fields);
    layout->setContentsMargins(0, 0, theme::kGrid, 0);
    layout->setSpacing(10);
    // Decided once, from the window's width when the dialog opens.
    const bool narrow = context.window()->width() < kSignatoriesNarrow;
    QList<std::pair<FormField*, FormField*>> signers;
    for (qsizetype i = 0; i < qsizetype(kSignatories.size()); ++i) {
        const QString index = QString::number(i);
        FormField* name = makeFormField(QLatin1String(kSignatories.at(i).words) + QStringLiteral(" — nama"),
                                        QStringLiteral("signatoryName") + index, start.names.at(i))
                              .release();
        FormField* title =
            makeFormField(QStringLiteral("Jabatan"), QStringLiteral("signatoryTitle") + index, start.titles.at(i))
                .release();
        auto* row = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
        row->setSpacing(theme::kGrid);
        row->addWidget(name, 1);
        row->addWidget(title, 1);
        layout->addLayout(row);
        signers.append(std::pair(name, title));
    }
    FormField* limit =
        purchasingAmountField(QStringLiteral("Batas kewenangan"), QStringLiteral("signatoryLimit"), start.limit);
    layout->addWidget(limit);
    auto* showNames = new QCheckBox(QStringLiteral("Tampilkan nama dan jabatan pada PDF"));
    showNames->setObjectName(QStringLiteral("signatoryShowNames"));
    showNames->setChecked(start.showNames);
    layout->addWidget(showNames);
    layout->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("signatoriesScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(fields);
    // The scroll area paints its widget in the page colour; the fields sit on the card.
    fields->setAutoFillBackground(false);
    // For example, a 700 pixel window gives min(420, 350) = 350.
    scroll->setMinimumHeight(std::min(kSignatoriesHeight, context.window()->height() / 2));
    dialog->content()->addWidget(scroll);

    purchase_buttons::addCancel(*dialog);
    QPushButton* save =
        purchase_buttons::addMain(*dialog, QStringLiteral("signatoriesSave"),
                                  tx(QStringLiteral("Simpan"), QStringLiteral("Save")), QString(), true);
    SyncService* sync = &context.workspace->sync();
    const QString orderId = deskOrderId(order);
    // The lambda reads the fields at each press of Save, so the sent entries are the typed ones
    // and not the start values. Failures are prefixed with the "not updated" text.
    sendWhileOpen(*dialog, save, *context.actions, QStringLiteral("Penanda tangan PO belum diperbarui: "),
                  [sync, orderId, signers, limit, showNames] {
                      SignatoryEntries typed;
                      for (qsizetype i = 0; i < signers.size(); ++i) {
                          typed.names[i] = signers.at(i).first->text();
                          typed.titles[i] = signers.at(i).second->text();
                      }
                      typed.limit = limit->text();
                      typed.showNames = showNames->isChecked();
                      return sendSignatories(*sync, orderId, typed);
                  });
    auto running = runSellingDialog(dialog.data());
    // The first name field takes the focus.
    signers.first().first->setFocus();
    const int answer = co_await std::move(running);
    if (!context.windowOpen())
        co_return false;
    // The success notice is shown only when the dialog ended with kConfirmed.
    if (answer == purchase_buttons::kConfirmed)
        context.actions->notify(QStringLiteral("Penanda tangan PO diperbarui"));
    co_return true;
}

}  // namespace tessaly
