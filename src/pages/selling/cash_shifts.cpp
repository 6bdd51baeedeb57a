/*
 * Runs the till's cashier shift dialogs: opening or closing the signed-in user's shift on this
 * device, a status list of the branch's recent shifts, and the follow-up dialogs that send a
 * recount or a variance decision to the server. showShiftHistory gathers local shifts, unsent
 * outbox entries and the central shift list through readShiftStatus, then builds one ShiftList
 * entry per shift; tapping an entry that has a follow-up closes the list and opens decideShift or
 * recountShift. After a successful send, both follow-ups reopen the history so the new central
 * state shows. The coroutines check context.windowOpen() after their awaits before touching
 * widgets or notifying. Each dialog is held by a DialogHolder, which deletes it with deleteLater.
 */
#include "pages/selling/cash_shifts.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/text_format.h"
#include "core/timestamp.h"
#include "data/database/local_database.h"
#include "data/database/outbox_store.h"
#include "data/database/shift_store.h"
#include "data/documents/receipt_service.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/sync_advice.h"
#include "pages/selling/selling_dialog.h"
#include "ui/form_field.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>
#include <QScopedPointer>
#include <QUrl>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

#include <optional>

namespace tessaly {

namespace {

constexpr int kShiftWidth = 420;
constexpr int kHistoryWidth = 620;
constexpr int kHistoryHeight = 420;
constexpr int kFollowUpWidth = 480;
// The status list shows at most this many recent shifts of the active branch.
constexpr int kHistoryLimit = 30;
// The trimmed minimum length of a recount or decision reason. The "Minimal 5 karakter" help text
// states the number separately, so a change here has to be made there as well.
constexpr int kMinimumReasonLength = 5;
// Result codes given to addAction. The cancel buttons return 0, and callers treat any result other
// than these two as a cancel.
constexpr int kConfirm = 1;
constexpr int kReject = 2;

using DialogHolder = QScopedPointer<SellingDialog, QScopedPointerDeleteLater>;

// The amount field of the shift dialogs: what is typed stays as typed, the reading decides.
QLineEdit* addAmountField(SellingDialog& dialog, const QString& label, const QString& objectName, qint64 prefill)
{
    // Captioned as the form fields below it are.
    auto* caption = new QLabel(label);
    // The "note" role styles the caption like the help text under the reason fields.
    theme::setRole(caption, "note");
    dialog.content()->addWidget(caption);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Rp ")));
    // The prefill is written as plain digits without grouping, for example 500000, and is read
    // back through typedCash like anything the user types.
    auto* field = new QLineEdit(QString::number(prefill));
    caption->setBuddy(field);
    field->setObjectName(objectName);
    // This is only a hint for on-screen keyboards and does not stop other characters being typed,
    // so the text is still checked on confirm.
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    field->setMinimumHeight(40);
    row->addWidget(field, 1);
    dialog.content()->addLayout(row);
    return field;
}

// Adds a reason field of up to two lines. onChanged is handed to the FormField so callers can
// re-enable their buttons while the user types, and withHelp adds the minimum-length note under
// it.
FormField* addReasonField(SellingDialog& dialog, const QString& label, const QString& objectName, bool withHelp,
                          std::function<void(const QString&)> onChanged = {})
{
    FieldOptions options;
    options.maxLines = 2;
    options.onChanged = std::move(onChanged);
    auto* field = new FormField(label, std::move(options));
    field->setObjectName(objectName);
    dialog.content()->addWidget(field);
    if (withHelp) {
        auto* help = new QLabel(tx(QStringLiteral("Minimal 5 karakter"), QStringLiteral("At least 5 characters")));
        theme::setRole(help, "note");
        dialog.content()->addWidget(help);
    }
    return field;
}

// The cash typed into a shift dialog: a rupiah amount of 0 or more, none for anything else.
std::optional<qint64> typedCash(const QString& text)
{
    // A parsed negative amount is rejected, for example a reading of -1 gives none, while 0 is
    // kept so a shift can open with no cash.
    const std::optional<qint64> amount = parseTypedRupiah(text);
    return amount && *amount >= 0 ? amount : std::nullopt;
}

// Returns the label so callers can name or restyle it, as the error message and the central advice
// do.
QLabel* addText(SellingDialog& dialog, const QString& text)
{
    auto* label = new QLabel(text);
    label->setWordWrap(true);
    dialog.content()->addWidget(label);
    return label;
}

// The shifts, one entry widget each, wrapped to the list's width: no sideways scrolling in a narrow window.
class ShiftList final : public QListWidget {
public:
    ShiftList()
    {
        setObjectName(QStringLiteral("shiftList"));
        // Entries are fitted to the viewport width, so a horizontal bar would never have anything
        // to scroll.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        // Only a tap acts on an entry; none is marked as chosen.
        setSelectionMode(QAbstractItemView::NoSelection);
        // Keeps keyboard focus in the dialog, since the list has no selection to move through.
        setFocusPolicy(Qt::NoFocus);
        setStyleSheet(
            QStringLiteral("QListWidget#shiftList::item { border-bottom: 1px solid %1; }").arg(theme::kBorder.name()));
    }

    // The item must already belong to this list. fitEntry reads the item widget, so it can only
    // run after setItemWidget.
    void addEntry(QListWidgetItem* item, QWidget* entry)
    {
        setItemWidget(item, entry);
        fitEntry(item);
    }

protected:
    // The viewport's resizes arrive here too (a vertical scroll bar coming or going).
    void resizeEvent(QResizeEvent* event) override
    {
        // The base handler runs first so that viewport() already reports the new width when the
        // entries are refitted.
        QListWidget::resizeEvent(event);
        for (int i = 0; i < count(); ++i)
            fitEntry(item(i));
    }

private:
    // Sets the row height from the entry's height at the viewport width, so wrapped titles and
    // subtitles get the lines they need. When the entry has no height-for-width or reports a
    // negative value, its plain size hint is used instead.
    void fitEntry(QListWidgetItem* item)
    {
        const QWidget* entry = itemWidget(item);
        const int width = viewport()->width();
        const int height = entry->hasHeightForWidth() ? entry->heightForWidth(width) : -1;
        item->setSizeHint(QSize(width, height >= 0 ? height : entry->sizeHint().height()));
    }
};

// Upper-cases the status so that comparisons with "PENDING_APPROVAL", "OPEN" and the others do not
// depend on the server's casing.
QString statusOf(const Json& record)
{
    return jsonTextOrEmpty(jsonMember(record, "status")).toUpper();
}

// When the shift was opened, "dd/MM/yyyy HH:mm" in local time; the stored text when it reads as no time.
QString openedAtText(const QString& openedAt)
{
    // When the text cannot be parsed as an ISO time, it is shown exactly as stored rather than
    // hidden.
    const std::optional<Timestamp> instant = tryParseIso(openedAt);
    if (!instant)
        return openedAt;
    return QDateTime::fromMSecsSinceEpoch(epochMillis(*instant))
        .toLocalTime()
        .toString(QStringLiteral("dd/MM/yyyy HH:mm"));
}

// Builds the failure notice: the lead, then the readable sync error, then advice to check the
// shift on the central side, because the request may or may not have taken effect.
QString shiftActionFailure(const QString& lead, const QString& failure)
{
    return lead + friendlySyncError(failure) + QStringLiteral(". Periksa status shift di pusat.");
}

// Everything the status list is built from. pending holds outbox transaction ids of the form
// "SHIFT-OPEN-<id>" and "SHIFT-CLOSE-<id>", central maps a shift id to its server record, and
// centralAdvice is set only when the central listing failed.
struct ShiftStatusData {
    QList<Row> shifts;
    QSet<QString> pending;
    QHash<QString, Json> central;
    std::optional<QString> centralAdvice;
};

// The two local reads are not guarded, so their errors leave this coroutine. Only a failure of the
// central listing is caught, and it leaves central empty and sets centralAdvice.
QCoro::Task<ShiftStatusData> readShiftStatus(Workspace& workspace)
{
    ShiftStatusData data;
    ShiftStore shifts(workspace.database());
    auto readingShifts = shifts.recentShifts(workspace.data().activeBranchId, kHistoryLimit);
    data.shifts = co_await std::move(readingShifts);
    OutboxStore outbox(workspace.database());
    auto readingPending = outbox.pendingShiftTransactionIds();
    const QStringList pending = co_await std::move(readingPending);
    // Turned into a set because each entry makes two membership lookups.
    data.pending = QSet<QString>(pending.begin(), pending.end());
    try {
        auto listing = workspace.sync().operationsList(QStringLiteral("/shifts"));
        const QList<Json> records = co_await std::move(listing);
        // QHash::insert replaces an earlier entry, so if the server lists an id twice, the later
        // record is kept.
        for (const Json& record : records)
            data.central.insert(jsonText(jsonMember(record, "id")), record);
    } catch (const std::exception& error) {
        data.centralAdvice = friendlySyncError(errorText(error));
    }
    co_return data;
}

// What the user may do with a shift from the status list.
enum class ShiftFollowUp { None, Decide, Recount };

// Decide applies to a variance waiting for approval when the user may approve shifts. Recount
// applies to a REOPEN_REQUIRED shift when it belongs to the signed-in cashier or the user can
// manage users. An empty status, as when there is no central record, gives None.
ShiftFollowUp followUpOf(const Workspace& workspace, const Row& shift, const QString& centralStatus)
{
    if (centralStatus == QLatin1String("PENDING_APPROVAL") && workspace.canApproveShifts())
        return ShiftFollowUp::Decide;
    if (centralStatus == QLatin1String("REOPEN_REQUIRED") &&
        (shift.text(QStringLiteral("cashier_id")) == workspace.data().signedInUserId || workspace.canManageUsers()))
        return ShiftFollowUp::Recount;
    return ShiftFollowUp::None;
}

// The stored status ("open", "closed") in the interface's language.
QString localStatusText(const QString& status)
{
    if (status == QLatin1String("open"))
        return tx(QStringLiteral("terbuka"), QStringLiteral("open"));
    if (status == QLatin1String("closed"))
        return tx(QStringLiteral("ditutup"), QStringLiteral("closed"));
    return status;
}

// Builds one list entry. The title is the cashier's name and the opening time, and the subtitle
// holds the local status, the central label, the central variance when there is one, and a tap
// hint when a follow-up exists.
QWidget* shiftEntry(const Workspace& workspace, const Row& shift, const ShiftStatusData& data, ShiftFollowUp followUp)
{
    const QString id = shift.text(QStringLiteral("id"));
    const Json* found = data.central.contains(id) ? &*data.central.find(id) : nullptr;
    // A shift with no central record gets a null Json, which shiftCentralLabel reads as not found
    // or not checked.
    const Json record = found ? *found : Json();
    const QString centralStatus = statusOf(record);
    const bool pending = data.pending.contains(QStringLiteral("SHIFT-OPEN-") + id) ||
                         data.pending.contains(QStringLiteral("SHIFT-CLOSE-") + id);
    QString icon = QStringLiteral("point_of_sale");
    // A central state that needs action takes precedence over a pending send in choosing the icon.
    if (centralStatus == QLatin1String("PENDING_APPROVAL") || centralStatus == QLatin1String("REOPEN_REQUIRED"))
        icon = QStringLiteral("warning");
    else if (pending)
        icon = QStringLiteral("cloud_upload");

    auto* entry = new QWidget;
    entry->setObjectName(QStringLiteral("shiftEntry"));
    auto* layout = new QHBoxLayout(entry);
    layout->setContentsMargins(theme::kGrid, theme::kGrid, theme::kGrid, theme::kGrid);
    layout->addWidget(iconLabel(icon, theme::kPrimary, 24), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(workspace.cashierName(shift.text(QStringLiteral("cashier_id"))) + QStringLiteral(" · ") +
                             openedAtText(shift.text(QStringLiteral("opened_at"))));
    title->setObjectName(QStringLiteral("shiftTitle"));
    title->setWordWrap(true);
    texts->addWidget(title);
    QString subtitle = tx(QStringLiteral("Lokal: "), QStringLiteral("Local: ")) +
                       localStatusText(shift.text(QStringLiteral("status"))) +
                       tx(QStringLiteral(" · Pusat: "), QStringLiteral(" · Central: ")) +
                       shiftCentralLabel(id, data.pending, record, !data.centralAdvice);
    const Json& variance = jsonMember(record, "variance");
    // The variance line appears only when the central record has a non-null "variance".
    if (!variance.is_null())
        subtitle += tx(QStringLiteral("\nSelisih pusat: "), QStringLiteral("\nCentral variance: ")) +
                    ReceiptService::money(wholeNumberReading(variance));
    if (followUp != ShiftFollowUp::None)
        subtitle += tx(QStringLiteral("\nKetuk untuk menindaklanjuti"), QStringLiteral("\nTap to follow up"));
    auto* subtitleLabel = new QLabel(subtitle);
    subtitleLabel->setObjectName(QStringLiteral("shiftSubtitle"));
    subtitleLabel->setWordWrap(true);
    theme::setRole(subtitleLabel, "muted");
    texts->addWidget(subtitleLabel);
    layout->addLayout(texts, 1);
    // The chevron marks the same entries as the tap hint, namely those with a follow-up.
    if (followUp != ShiftFollowUp::None)
        layout->addWidget(iconLabel(QStringLiteral("chevron_right"), theme::kMutedText, 24));
    return entry;
}

}  // namespace

// Unsent openings and closings are checked first, so they are reported even when a central record
// exists. After them, a null record depends on whether the central side was read, the known
// central statuses get their own wording, and any other status is returned as its upper-cased
// text.
QString shiftCentralLabel(const QString& shiftId, const QSet<QString>& pendingTransactionIds, const Json& record,
                          bool centralRead)
{
    if (pendingTransactionIds.contains(QStringLiteral("SHIFT-OPEN-") + shiftId))
        return tx(QStringLiteral("Menunggu pengiriman buka shift"),
                  QStringLiteral("Waiting to send the shift opening"));
    if (pendingTransactionIds.contains(QStringLiteral("SHIFT-CLOSE-") + shiftId))
        return tx(QStringLiteral("Menunggu pengiriman tutup shift"),
                  QStringLiteral("Waiting to send the shift closing"));
    if (record.is_null())
        return centralRead
                   ? tx(QStringLiteral("Belum ditemukan di pusat"), QStringLiteral("Not found on the server yet"))
                   : tx(QStringLiteral("Tersimpan di perangkat"), QStringLiteral("Saved on this device"));
    const QString status = statusOf(record);
    if (status == QLatin1String("PENDING_APPROVAL"))
        return tx(QStringLiteral("Perlu persetujuan selisih"), QStringLiteral("Variance needs approval"));
    if (status == QLatin1String("REOPEN_REQUIRED"))
        return tx(QStringLiteral("Perlu hitung ulang"), QStringLiteral("Recount needed"));
    if (status == QLatin1String("CLOSED"))
        return tx(QStringLiteral("Ditutup di pusat"), QStringLiteral("Closed on the server"));
    if (status == QLatin1String("OPEN"))
        return tx(QStringLiteral("Terbuka di pusat"), QStringLiteral("Open on the server"));
    return status;
}

// Opens a shift when the signed-in user has no active shift on the active branch and closes that
// shift otherwise. It returns early with a notice when the role cannot manage shifts.
QCoro::Task<> shiftDialog(SellingContext context)
{
    Workspace& workspace = *context.workspace;
    ShellActions& actions = *context.actions;
    if (!workspace.canManageShifts()) {
        actions.notify(QStringLiteral("Peran ini tidak dapat mengelola shift kas"));
        co_return;
    }
    ShiftStore shifts(workspace.database());
    auto reading = shifts.activeShift(workspace.data().signedInUserId, workspace.data().activeBranchId);
    const std::optional<Row> open = co_await std::move(reading);
    if (!context.windowOpen())
        co_return;
    // Everything shown from here on depends on this flag: the title, the texts, the prefill and
    // which store call is made on confirm.
    const bool closing = open.has_value();

    DialogHolder dialog(
        new SellingDialog(context.window(),
                          closing ? tx(QStringLiteral("Tutup Shift Kasir"), QStringLiteral("Close Cashier Shift"))
                                  : tx(QStringLiteral("Buka Shift Kasir"), QStringLiteral("Open Cashier Shift")),
                          QStringLiteral("shiftDialog"), kShiftWidth));
    addText(*dialog,
            closing ? tx(QStringLiteral("Masukkan uang tunai fisik di laci kas."),
                         QStringLiteral("Enter the cash physically in the drawer."))
                    : tx(QStringLiteral("Masukkan modal awal uang tunai."), QStringLiteral("Enter the opening cash.")));
    QLineEdit* amount =
        addAmountField(*dialog,
                       closing ? tx(QStringLiteral("Kas fisik saat tutup"), QStringLiteral("Cash counted at closing"))
                               : tx(QStringLiteral("Modal awal kas"), QStringLiteral("Opening cash")),
                       QStringLiteral("shiftAmount"), closing ? open->integer(QStringLiteral("opening_cash")) : 0);
    FormField* reason = addReasonField(
        *dialog,
        tx(QStringLiteral("Alasan bila kas fisik berbeda"), QStringLiteral("Reason if the counted cash differs")),
        QStringLiteral("shiftReason"), false);
    dialog->addAction(QStringLiteral("shiftCancel"), tx(QStringLiteral("Batal"), QStringLiteral("Cancel")), 0);
    QPushButton* confirm = dialog->addAction(QStringLiteral("shiftConfirm"),
                                             closing ? tx(QStringLiteral("Tutup Shift"), QStringLiteral("Close Shift"))
                                                     : tx(QStringLiteral("Buka Shift"), QStringLiteral("Open Shift")),
                                             kConfirm, true);
    // An emptied field holds no amount to confirm: Enter leaves the dialog open until one is typed.
    const auto requireAmount = [confirm, amount] { confirm->setEnabled(!amount->text().trimmed().isEmpty()); };
    QObject::connect(amount, &QLineEdit::textChanged, confirm, requireAmount);
    // Called once here because the prefilled text raises no textChanged.
    requireAmount();
    QLabel* message = nullptr;
    amount->setFocus();
    amount->selectAll();

    // A refusal keeps the dialog, and what was typed, open with its message until the cashier cancels.
    for (;;) {
        auto running = runSellingDialog(dialog.data());
        const int result = co_await std::move(running);
        // Cancel returns 0, so only the confirm button goes on to record anything.
        if (result != kConfirm || !context.windowOpen())
            co_return;
        std::optional<QString> refusal;
        if (const std::optional<qint64> cash = typedCash(amount->text())) {
            try {
                auto recording =
                    closing ? shifts.closeShift(*cash, reason->text().trimmed(), *open)
                            : shifts.openShift(workspace.data().activeBranchId, workspace.data().signedInUserId, *cash);
                co_await std::move(recording);
            } catch (const StateError& error) {
                refusal = error.message();
            }
        } else {
            refusal = tx(QStringLiteral("Masukkan nominal rupiah 0 atau lebih; contoh 500.000"),
                         QStringLiteral("Enter a rupiah amount of 0 or more; e.g. 500.000"));
        }
        if (!context.windowOpen())
            co_return;
        if (!refusal)
            break;
        // The error label is added once, on the first refusal, and reused for later ones.
        if (!message) {
            message = addText(*dialog, {});
            message->setObjectName(QStringLiteral("shiftMessage"));
            theme::setRole(message, "error");
        }
        message->setText(*refusal);
        amount->setFocus();
    }
    // Reloads the shell after a successful recording so the till reflects the new shift state
    // before the notice appears.
    auto reloading = actions.reload();
    co_await std::move(reloading);
    if (context.windowOpen())
        actions.notify(closing ? QStringLiteral("Shift ditutup di perangkat; menunggu sinkronisasi pusat")
                               : QStringLiteral("Shift dibuka di perangkat; menunggu sinkronisasi pusat"));
}

QCoro::Task<> showShiftHistory(SellingContext context)
{
    Workspace& workspace = *context.workspace;
    auto reading = readShiftStatus(workspace);
    const ShiftStatusData data = co_await std::move(reading);
    if (!context.windowOpen())
        co_return;

    DialogHolder dialog(new SellingDialog(
        context.window(), tx(QStringLiteral("Status Shift Kasir"), QStringLiteral("Cashier Shift Status")),
        QStringLiteral("shiftHistoryDialog"), kHistoryWidth));
    // Fixing the height of the content's parent keeps the dialog the same size and leaves
    // scrolling to the list.
    dialog->content()->parentWidget()->setFixedHeight(kHistoryHeight);
    if (data.centralAdvice) {
        QLabel* advice = addText(*dialog, tx(QStringLiteral("Status pusat belum dapat diperiksa: "),
                                             QStringLiteral("The central status could not be checked: ")) +
                                              *data.centralAdvice);
        advice->setObjectName(QStringLiteral("shiftCentralAdvice"));
        advice->setStyleSheet(QStringLiteral("color: %1;").arg(theme::kDeepOrange.name()));
    }
    // Records which entry was tapped. It is set only by the click handler below, so an unset value
    // means the dialog was closed.
    struct Chosen {
        QString id;
        ShiftFollowUp followUp = ShiftFollowUp::None;
    };
    std::optional<Chosen> chosen;
    if (data.shifts.isEmpty()) {
        addText(*dialog, tx(QStringLiteral("Belum ada shift di perangkat ini."),
                            QStringLiteral("There are no shifts on this device yet.")))
            ->setObjectName(QStringLiteral("shiftEmpty"));
        dialog->content()->addStretch();
    } else {
        auto* list = new ShiftList;
        for (const Row& shift : data.shifts) {
            const QString id = shift.text(QStringLiteral("id"));
            const Json* found = data.central.contains(id) ? &*data.central.find(id) : nullptr;
            const ShiftFollowUp followUp = followUpOf(workspace, shift, found ? statusOf(*found) : QString());
            auto* item = new QListWidgetItem(list);
            item->setData(Qt::UserRole, id);
            // The follow-up is kept as an int next to the id, so the click handler needs neither
            // the rows nor the central map.
            item->setData(Qt::UserRole + 1, int(followUp));
            if (followUp == ShiftFollowUp::None)
                item->setFlags(Qt::ItemIsEnabled);
            list->addEntry(item, shiftEntry(workspace, shift, data, followUp));
        }
        // The handler writes into chosen, which lives in this coroutine frame, and closes the
        // dialog. The dialog's result is then ignored, and chosen decides what happens next.
        QObject::connect(list, &QListWidget::itemClicked, dialog.data(),
                         [&chosen, dialog = dialog.data()](QListWidgetItem* item) {
                             const auto followUp = ShiftFollowUp(item->data(Qt::UserRole + 1).toInt());
                             if (followUp == ShiftFollowUp::None)
                                 return;
                             chosen = Chosen{item->data(Qt::UserRole).toString(), followUp};
                             dialog->done(kConfirm);
                         });
        dialog->content()->addWidget(list, 1);
    }
    dialog->addAction(QStringLiteral("shiftHistoryClose"), tx(QStringLiteral("Tutup"), QStringLiteral("Close")), 0);
    auto running = runSellingDialog(dialog.data());
    co_await std::move(running);
    if (!chosen || !context.windowOpen())
        co_return;
    if (chosen->followUp == ShiftFollowUp::Decide) {
        auto deciding = decideShift(context, chosen->id);
        co_await std::move(deciding);
    } else {
        // A Recount follow-up arises only from a REOPEN_REQUIRED central record, so the record
        // passed here is the one the list was built from.
        auto recounting = recountShift(context, chosen->id, data.central.value(chosen->id));
        co_await std::move(recounting);
    }
}

// Shows the server's expected cash, prefills the server's counted cash, and sends the recount
// together with its reason.
QCoro::Task<> recountShift(SellingContext context, QString shiftId, Json record)
{
    DialogHolder dialog(new SellingDialog(
        context.window(), tx(QStringLiteral("Hitung Ulang Kas Shift"), QStringLiteral("Recount Shift Cash")),
        QStringLiteral("shiftRecountDialog"), kFollowUpWidth));
    addText(*dialog, tx(QStringLiteral("Kas menurut pusat: "), QStringLiteral("Cash according to the server: ")) +
                         ReceiptService::money(wholeNumberReading(jsonMember(record, "expected_cash"))));
    QLineEdit* amount = addAmountField(
        *dialog, tx(QStringLiteral("Kas fisik hasil hitung ulang"), QStringLiteral("Cash counted in the recount")),
        QStringLiteral("recountAmount"), wholeNumberReading(jsonMember(record, "counted_cash")));
    QPushButton* save = nullptr;
    FormField* reason = nullptr;
    // Takes save and reason by reference because both are assigned after the lambda exists, and
    // the null check stops it from running until both are set.
    auto evaluate = [&save, &reason, amount] {
        if (save && reason)
            save->setEnabled(typedCash(amount->text()) && reason->text().trimmed().size() >= kMinimumReasonLength);
    };
    reason =
        addReasonField(*dialog, tx(QStringLiteral("Alasan hitung ulang"), QStringLiteral("Reason for the recount")),
                       QStringLiteral("recountReason"), true, [&evaluate](const QString&) { evaluate(); });
    dialog->addAction(QStringLiteral("recountCancel"), tx(QStringLiteral("Batal"), QStringLiteral("Cancel")), 0);
    save = dialog->addAction(QStringLiteral("recountSave"),
                             tx(QStringLiteral("Simpan Hitung Ulang"), QStringLiteral("Save Recount")), kConfirm, true);
    QObject::connect(amount, &QLineEdit::textChanged, dialog.data(), [&evaluate] { evaluate(); });
    evaluate();
    amount->setFocus();
    auto running = runSellingDialog(dialog.data());
    const int result = co_await std::move(running);
    // Both values are read as soon as the dialog returns, before the early return.
    const qint64 counted = typedCash(amount->text()).value_or(0);
    const QString note = reason->text().trimmed();
    if (result != kConfirm || !context.windowOpen())
        co_return;

    Json body = Json::object();
    body["countedCash"] = counted;
    body["note"] = toStdString(note);
    std::optional<QString> failure;
    try {
        // The id is percent-encoded so that characters such as '/' stay inside one path segment.
        auto sending = context.workspace->sync().operationsWrite(
            QStringLiteral("/shifts/") + QString::fromLatin1(QUrl::toPercentEncoding(shiftId)) +
                QStringLiteral("/recount"),
            body);
        co_await std::move(sending);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // A failed send is reported as uncertain, and the history is not reopened.
    if (failure) {
        if (context.windowOpen())
            context.actions->notify(
                shiftActionFailure(QStringLiteral("Hasil hitung ulang belum dapat dipastikan: "), *failure));
        co_return;
    }
    if (!context.windowOpen())
        co_return;
    context.actions->notify(QStringLiteral("Hasil hitung ulang tersimpan di pusat"));
    // Reopens the status list so that the recount's new central state can be checked.
    auto showing = showShiftHistory(context);
    co_await std::move(showing);
}

// Lets an approver approve a shift variance or send the shift back for correction. The choice
// needs a reason and an Authenticator verification before it goes to the server.
QCoro::Task<> decideShift(SellingContext context, QString shiftId)
{
    DialogHolder dialog(new SellingDialog(
        context.window(), tx(QStringLiteral("Periksa Selisih Shift"), QStringLiteral("Review Shift Variance")),
        QStringLiteral("shiftDecisionDialog"), kFollowUpWidth));
    addText(*dialog,
            tx(QStringLiteral("Periksa kas fisik dan catatan shift sebelum memberi keputusan. Keputusan dicatat di "
                              "pusat."),
               QStringLiteral("Check the counted cash and the shift's notes before deciding. The decision is recorded "
                              "on the server.")));
    QPushButton* reject = nullptr;
    QPushButton* approve = nullptr;
    FormField* reason =
        addReasonField(*dialog, tx(QStringLiteral("Alasan keputusan"), QStringLiteral("Reason for the decision")),
                       QStringLiteral("decisionReason"), true, [&reject, &approve](const QString& text) {
                           const bool enough = text.trimmed().size() >= kMinimumReasonLength;
                           reject->setEnabled(enough);
                           approve->setEnabled(enough);
                       });
    dialog->addAction(QStringLiteral("decisionCancel"), tx(QStringLiteral("Batal"), QStringLiteral("Cancel")), 0);
    reject = dialog->addAction(QStringLiteral("decisionReject"),
                               tx(QStringLiteral("Minta Koreksi"), QStringLiteral("Request Correction")), kReject);
    approve = dialog->addAction(QStringLiteral("decisionApprove"),
                                tx(QStringLiteral("Setujui"), QStringLiteral("Approve")), kConfirm, true);
    // Both decisions stay disabled until the reason reaches the minimum length.
    reject->setEnabled(false);
    approve->setEnabled(false);
    auto running = runSellingDialog(dialog.data());
    const int result = co_await std::move(running);
    const QString note = reason->text().trimmed();
    // Only the approve or reject result goes on. Cancel and a closed window end here without
    // anything being sent.
    if ((result != kConfirm && result != kReject) || !context.windowOpen())
        co_return;
    // kConfirm comes from "Setujui" and means approve; kReject comes from "Minta Koreksi" and
    // means a correction is requested.
    const bool approved = result == kConfirm;

    auto authorizing = context.actions->authorizeSensitiveAction(
        QStringLiteral("SHIFT_VARIANCE_APPROVAL"),
        tx(QStringLiteral("Persetujuan selisih shift memerlukan verifikasi Authenticator."),
           QStringLiteral("Approving a shift variance requires Authenticator verification.")));
    const std::optional<QString> token = co_await std::move(authorizing);
    // When no token comes back, the decision is dropped without a notice.
    if (!token || !context.windowOpen())
        co_return;
    Json body = Json::object();
    body["approved"] = approved;
    body["note"] = toStdString(note);
    std::optional<QString> failure;
    try {
        auto sending = context.workspace->sync().operationsWrite(
            QStringLiteral("/shifts/") + QString::fromLatin1(QUrl::toPercentEncoding(shiftId)) +
                QStringLiteral("/decision"),
            body, QString(), *token);
        co_await std::move(sending);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (failure) {
        if (context.windowOpen())
            context.actions->notify(shiftActionFailure(QStringLiteral("Keputusan belum dapat dipastikan: "), *failure));
        co_return;
    }
    if (!context.windowOpen())
        co_return;
    context.actions->notify(approved ? QStringLiteral("Selisih shift disetujui di pusat")
                                     : QStringLiteral("Shift dikembalikan untuk koreksi"));
    // After a successful decision, the status list is reopened to show the shift's new central
    // state.
    auto showing = showShiftHistory(context);
    co_await std::move(showing);
}

}  // namespace tessaly
