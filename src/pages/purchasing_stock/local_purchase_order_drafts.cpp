/*
 * Lists this device's stored purchase-order drafts in a scrolling dialog and runs an action per
 * draft. showLocalPurchaseOrderDrafts reads the drafts through DraftRows::readAgain before running
 * the dialog. DraftRows keeps the rows and rebuilds every card on setDrafts and on
 * Workspace::changed. Each card's buttons start a limit correction, a print, an archive or a send
 * wrapped in runRowAction. runRowAction marks the draft busy, redraws, reports any exception,
 * clears the mark and reads the drafts again. typedDraftLimit parses a typed limit, which
 * askDraftLimit and correctDraftLimit store as the payload's approvalLimit.
 */
#include "pages/purchasing_stock/local_purchase_order_drafts.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/async.h"
#include "core/local_minute_text.h"
#include "core/row.h"
#include "data/database/purchase_draft_store.h"
#include "domain/json_reading.h"
#include "domain/sync_advice.h"
#include "pages/purchasing_stock/purchase_dialog_buttons.h"
#include "pages/purchasing_stock/purchase_order_creation.h"
#include "pages/purchasing_stock/purchase_order_documents.h"
#include "pages/purchasing_stock/purchasing_labels.h"
#include "pages/selling/selling_dialog.h"
#include "ui/confirm_dialog.h"
#include "ui/form_field.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>

#include <exception>

namespace tessaly {

namespace {

// Dialog width, scroll height, limit dialog width, and the window width below which a card stacks
// its texts above its buttons.
constexpr int kDraftsWidth = 700;
constexpr int kDraftsHeight = 440;
constexpr int kLimitWidth = 420;
constexpr int kNarrowDrafts = 600;
// The dialog answer of the "Tanpa batas" button; askDraftLimit checks it before kConfirmed.
constexpr int kUnlimited = 2;

const QString kPendingDraft = QStringLiteral("PENDING");

// Any status other than PENDING and ARCHIVED, including an empty one, gets the third text.
QString draftStateText(const QString& status)
{
    if (status == kPendingDraft)
        return QStringLiteral("Tersimpan lokal, belum diterima server");
    if (status == QLatin1String("ARCHIVED"))
        return QStringLiteral("Diarsipkan lokal, tidak dikirim");
    return QStringLiteral("Diterima server");
}

// The payload of a draft row; an object without members when the stored text cannot be read.
Json draftPayload(const Row& draft)
{
    try {
        // A missing payload column is parsed as empty text. Either a parse exception or a result
        // that is not an object falls through to the empty object.
        Json payload = parseJson(draft.optionalText(QStringLiteral("payload")).value_or(QString()));
        if (payload.is_object())
            return payload;
    } catch (const std::exception&) {
        // Shown as a draft without items; its print reports what is missing.
    }
    return Json::object();
}

QString draftRowId(const Row& draft)
{
    return draft.optionalText(QStringLiteral("id")).value_or(QString());
}

QString limitFieldText(const Json& payload)
{
    const Json& limit = jsonMember(payload, "approvalLimit");
    // A null limit gives an empty field, which typedDraftLimit reads as no limit.
    return limit.is_null() ? QString() : jsonText(limit);
}

QPushButton* draftIconButton(const QString& objectName, const QString& icon, const QString& toolTip)
{
    auto* button = new QPushButton;
    button->setObjectName(objectName);
    button->setAutoDefault(false);
    button->setFlat(true);
    button->setIcon(iconNamed(icon, theme::kPrimary));
    button->setToolTip(toolTip);
    button->setFixedSize(40, 40);
    return button;
}

// Asks for a corrected limit: the new limit (none for no limit), or nothing when cancelled. A text that is no limit
// is refused with a notice and the dialog stays open with it.
QCoro::Task<std::optional<std::optional<qint64>>> askDraftLimit(SellingContext context, QString current)
{
    const purchase_buttons::DialogHolder dialog(new SellingDialog(
        context.window(), tx(QStringLiteral("Batas persetujuan PO"), QStringLiteral("PO approval limit")),
        QStringLiteral("draftLimitDialog"), kLimitWidth));
    dialog->content()->addWidget(
        purchasingLabel(QStringLiteral("Kosongkan jika tidak ada batas nilai dari penandatangan. Nilai 0 berarti tidak "
                                       "berwenang menyetujui PO bernilai positif.")));
    // The field is released into the dialog's layout, which owns it from here; the save validator
    // and the final read both use this pointer.
    auto* field =
        makeFormField(QStringLiteral("Batas persetujuan (Rp)"), QStringLiteral("draftLimitField"), current).release();
    dialog->content()->addWidget(field);
    purchase_buttons::addCancel(*dialog);
    dialog->addAction(QStringLiteral("draftLimitUnlimited"),
                      tx(QStringLiteral("Tanpa batas"), QStringLiteral("Unlimited")), kUnlimited);
    dialog->addAction(QStringLiteral("draftLimitSave"), tx(QStringLiteral("Simpan draf"), QStringLiteral("Save Draft")),
                      purchase_buttons::kConfirmed, true, [field, actions = context.actions] {
                          if (typedDraftLimit(field->text()).valid)
                              return true;
                          actions->notify(QStringLiteral("Batas harus angka positif atau kosong."));
                          return false;
                      });
    auto running = runSellingDialog(dialog.data());
    const int answer = co_await std::move(running);
    // Once the window is gone, the answer is dropped and the caller sees a cancel.
    if (!context.windowOpen())
        co_return std::nullopt;
    // An empty inner optional means no limit, while an outer nullopt means cancelled. The caller
    // needs both levels to tell them apart.
    if (answer == kUnlimited)
        co_return std::optional<qint64>();
    if (answer != purchase_buttons::kConfirmed)
        co_return std::nullopt;
    // The validator already accepted this text. For example, " 250000 " gives 250000, and an empty
    // field gives an empty limit, the same as "Tanpa batas".
    co_return typedDraftLimit(field->text()).limit;
}

QCoro::Task<> correctDraftLimit(SellingContext context, QString id, Json payload)
{
    auto asking = askDraftLimit(context, limitFieldText(payload));
    const std::optional<std::optional<qint64>> limit = co_await std::move(asking);
    if (!limit || !context.windowOpen())
        co_return;
    // No limit is stored as JSON null, which draftLimitText and limitFieldText both read as none.
    payload["approvalLimit"] = *limit ? Json(**limit) : Json(nullptr);
    QString failure;
    try {
        PurchaseDraftStore drafts(context.workspace->database());
        auto updating = drafts.updateLocalPurchaseOrderDraft(id, payload);
        co_await std::move(updating);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // Success is silent here; runRowAction reads the drafts again afterwards.
    if (!failure.isEmpty() && context.windowOpen())
        context.actions->notify(QStringLiteral("Batas draf PO belum tersimpan: ") + failure);
}

QCoro::Task<> archiveDraft(SellingContext context, QString id)
{
    auto asking = askConfirmation(
        context.window(),
        {QStringLiteral("archiveDraftQuestion"),
         tx(QStringLiteral("Arsipkan draf PO?"), QStringLiteral("Archive purchase order draft?")),
         QStringLiteral("Draf tetap tersimpan untuk audit, tetapi tidak akan dikirim ke server dan tidak lagi dihitung "
                        "sebagai antrean. Gunakan untuk draf uji atau pesanan yang batal."),
         tx(QStringLiteral("Kembali"), QStringLiteral("Back")),
         tx(QStringLiteral("Arsipkan draf"), QStringLiteral("Archive draft")), QStringLiteral("archive")});
    const bool confirmed = co_await std::move(asking);
    if (!confirmed || !context.windowOpen())
        co_return;
    Workspace& workspace = *context.workspace;
    QString failure;
    bool archived = false;
    try {
        PurchaseDraftStore drafts(workspace.database());
        auto archiving =
            drafts.archiveLocalPurchaseOrderDraft(id, workspace.data().signedInUserId, workspace.data().activeBranchId);
        // A false result without an exception shows nothing and skips the reload.
        archived = co_await std::move(archiving);
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    if (!context.windowOpen())
        co_return;
    if (!failure.isEmpty()) {
        context.actions->notify(QStringLiteral("Draf PO belum diarsipkan: ") + failure);
        co_return;
    }
    if (!archived)
        co_return;
    // The shell reloads before the notice, which is shown only if the window is still open
    // afterwards.
    auto reloading = context.actions->reload();
    co_await std::move(reloading);
    if (context.windowOpen())
        context.actions->notify(QStringLiteral("Draf PO diarsipkan; catatan audit tetap ada"));
}

QCoro::Task<> sendDraft(SellingContext context, Json payload)
{
    auto sending = sendStoredPurchaseOrder(context, std::move(payload));
    // sendStoredPurchaseOrder yields failure text, with empty text meaning sent; the text is
    // passed through friendlySyncError before it is shown.
    const QString failure = co_await std::move(sending);
    if (!context.windowOpen())
        co_return;
    if (!failure.isEmpty()) {
        context.actions->notify(friendlySyncError(failure));
        co_return;
    }
    auto reloading = context.actions->reload();
    co_await std::move(reloading);
    if (context.windowOpen())
        context.actions->notify(QStringLiteral("Draf PO berhasil dikirim"));
}

// The drafts, one row each, drawn again whenever they are read or the workspace changes.
class DraftRows final : public QWidget {
public:
    explicit DraftRows(SellingContext context) : m_context(std::move(context))
    {
        setObjectName(QStringLiteral("localDraftRows"));
        m_rows = new QVBoxLayout(this);
        m_rows->setContentsMargins(0, 0, theme::kGrid, 0);
        m_rows->setSpacing(theme::kGrid);
        // Every workspace change rebuilds the cards, which also picks up a change in server
        // reachability for the send button.
        connect(m_context.workspace, &Workspace::changed, this, &DraftRows::redraw);
    }

    void setDrafts(QList<Row> drafts)
    {
        m_drafts = std::move(drafts);
        redraw();
    }

    // Static, with a guarded pointer, because the widget can be destroyed while the store is read.
    // rows is dereferenced before the first await, so it must be alive when this is called.
    static QCoro::Task<> readAgain(QPointer<DraftRows> rows)
    {
        QList<Row> drafts;
        QString failure;
        try {
            PurchaseDraftStore store(rows->m_context.workspace->database());
            auto reading = store.localPurchaseOrderDrafts();
            drafts = co_await std::move(reading);
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
        if (!rows)
            co_return;
        if (!failure.isEmpty())
            rows->m_context.actions->notify(QStringLiteral("Draf PO lokal belum dapat dibaca: ") + failure);
        else
            rows->setDrafts(std::move(drafts));
    }

private:
    SellingContext m_context;
    QList<Row> m_drafts;
    // The drafts whose action runs; their buttons stay disabled meanwhile.
    QSet<QString> m_busy;
    QVBoxLayout* m_rows;

    void redraw()
    {
        // takeAt(0) empties the layout, including the stretch. Widgets are hidden and left to
        // deleteLater, since redraw can run while one of the row's buttons is still handling its
        // click.
        while (QLayoutItem* item = m_rows->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        // With no drafts, the empty label shows; the stretch is still added after it.
        if (m_drafts.isEmpty()) {
            QLabel* empty = purchasingLabel(QStringLiteral("Belum ada draf PO lokal."), "muted");
            empty->setObjectName(QStringLiteral("localDraftsEmpty"));
            m_rows->addWidget(empty);
        }
        for (const Row& draft : std::as_const(m_drafts))
            m_rows->addWidget(rowOf(draft));
        m_rows->addStretch(1);
    }

    QWidget* rowOf(const Row& draft)
    {
        const QString id = draftRowId(draft);
        const QString status = draft.optionalText(QStringLiteral("status")).value_or(QString());
        const Json payload = draftPayload(draft);
        const Json& items = jsonMember(payload, "items");
        // Items that are not an array count as 0.
        const QStringList subtitle{
            QString::number(items.is_array() ? items.size() : 0) + QStringLiteral(" item"), draftLimitText(payload),
            draftStateText(status),
            localMinuteText(draft.optionalText(QStringLiteral("created_at")).value_or(QString()))};

        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("localDraftRow"));
        card->setProperty("draftId", id);
        theme::setRole(card, "card");
        // Below 600 pixels of window width, texts and buttons stack vertically, and a stretch
        // pushes the buttons to the right.
        const bool narrow = m_context.window() && m_context.window()->width() < kNarrowDrafts;
        auto* layout = new QBoxLayout(narrow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight, card);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        QLabel* title = purchasingBoldLabel(id + QStringLiteral(" · ") + memberText(payload, "supplierId"));
        title->setObjectName(QStringLiteral("localDraftTitle"));
        texts->addWidget(title);
        QLabel* details = purchasingLabel(subtitle.join(QStringLiteral(" · ")), "muted");
        details->setObjectName(QStringLiteral("localDraftSubtitle"));
        texts->addWidget(details);
        layout->addLayout(texts, 1);

        auto* buttons = new QHBoxLayout;
        buttons->setSpacing(0);
        if (narrow)
            buttons->addStretch(1);
        const bool pending = status == kPendingDraft;
        // A busy draft has all of its buttons disabled, not just the one pressed.
        const bool busy = m_busy.contains(id);
        // Each click copies the row and payload as drawn, builds the action from start and hands
        // it to runRowAction under the draft's id.
        const auto add = [&](QPushButton* button, QCoro::Task<> (*start)(SellingContext, Row, Json)) {
            button->setEnabled(!busy);
            connect(button, &QPushButton::clicked, this, [this, draft, payload, start] {
                runAction(QStringLiteral("act on a purchase-order draft"),
                          runRowAction(QPointer<DraftRows>(this), draftRowId(draft), start(m_context, draft, payload)));
            });
            buttons->addWidget(button);
        };
        if (pending)
            add(draftIconButton(QStringLiteral("draftFixLimit"), QStringLiteral("edit_note"),
                                QStringLiteral("Perbaiki batas persetujuan draf")),
                [](SellingContext context, Row row, Json json) {
                    return correctDraftLimit(context, draftRowId(row), json);
                });
        add(draftIconButton(QStringLiteral("draftPrint"), QStringLiteral("print"), QStringLiteral("Cetak PO")),
            [](SellingContext context, Row row, Json json) { return printLocalPurchaseOrder(context, row, json); });
        if (pending)
            add(draftIconButton(QStringLiteral("draftArchive"), QStringLiteral("archive"),
                                QStringLiteral("Arsipkan draf yang tidak jadi diajukan")),
                [](SellingContext context, Row row, Json) { return archiveDraft(context, draftRowId(row)); });
        // A send button appears only for a pending draft while the server is reachable. Otherwise
        // a status icon stands in its place: offline for pending, a box for archived, done for
        // anything else.
        if (pending && m_context.workspace->data().serverReachable) {
            add(draftIconButton(QStringLiteral("draftSend"), QStringLiteral("cloud_upload"),
                                QStringLiteral("Kirim draf PO")),
                [](SellingContext context, Row, Json json) { return sendDraft(context, json); });
        } else {
            const bool archived = status == QLatin1String("ARCHIVED");
            QLabel* icon = iconLabel(pending    ? QStringLiteral("cloud_off")
                                     : archived ? QStringLiteral("inventory_2")
                                                : QStringLiteral("cloud_done"),
                                     pending ? theme::kMutedText : theme::kPrimary, 24);
            icon->setObjectName(pending    ? QStringLiteral("draftOfflineIcon")
                                : archived ? QStringLiteral("draftArchivedIcon")
                                           : QStringLiteral("draftSentIcon"));
            icon->setFixedSize(40, 40);
            icon->setAlignment(Qt::AlignCenter);
            buttons->addWidget(icon);
        }
        layout->addLayout(buttons);
        return card;
    }

    static QString memberText(const Json& payload, std::string_view key) { return jsonMemberText(payload, key); }

    static QCoro::Task<> runRowAction(QPointer<DraftRows> rows, QString id, QCoro::Task<> action)
    {
        // rows is dereferenced before the await, so it must be alive when the action starts; the
        // redraw disables the row's buttons.
        rows->m_busy.insert(id);
        rows->redraw();
        QString failure;
        try {
            co_await std::move(action);
        } catch (const std::exception& error) {
            failure = errorText(error);
        }
        if (!rows)
            co_return;
        // An action's exception is reported only while the window is open.
        if (!failure.isEmpty() && rows->m_context.windowOpen())
            rows->m_context.actions->notify(failure);
        // Busy is cleared before the read, so the redraw from setDrafts draws the row's buttons
        // enabled.
        rows->m_busy.remove(id);
        auto reading = readAgain(rows);
        co_await std::move(reading);
    }
};

}  // namespace

QString draftLimitText(const Json& payload)
{
    const Json& limit = jsonMember(payload, "approvalLimit");
    return limit.is_null() ? QStringLiteral("Tanpa batas persetujuan")
                           : QStringLiteral("Batas persetujuan Rp") + jsonText(limit);
}

TypedDraftLimit typedDraftLimit(const QString& text)
{
    // The pattern admits only ASCII digits, so signs, spaces inside and separators are refused.
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString trimmed = text.trimmed();
    // Empty or whitespace-only text is valid and means no limit.
    if (trimmed.isEmpty())
        return {true, std::nullopt};
    bool ok = false;
    // toLongLong fails on overflow, leaving ok false. For example, "0" is a valid limit of 0,
    // "1.000" is invalid, and a 20-digit number is invalid.
    const qint64 limit = digits.match(trimmed).hasMatch() ? trimmed.toLongLong(&ok) : 0;
    // The default TypedDraftLimit is invalid with no limit.
    return ok ? TypedDraftLimit{true, limit} : TypedDraftLimit{};
}

QCoro::Task<> showLocalPurchaseOrderDrafts(SellingContext context)
{
    const purchase_buttons::DialogHolder dialog(
        new SellingDialog(context.window(), tx(QStringLiteral("Draf PO lokal"), QStringLiteral("Local PO Drafts")),
                          QStringLiteral("localDraftsDialog"), kDraftsWidth));
    auto* rows = new DraftRows(context);
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("localDraftsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(rows);
    scroll->setFixedHeight(kDraftsHeight);
    dialog->content()->addWidget(scroll);
    purchase_buttons::addClose(*dialog);

    // The drafts are read before the dialog runs, so it opens already filled; a read failure is
    // notified and leaves the list empty.
    auto reading = DraftRows::readAgain(QPointer<DraftRows>(rows));
    co_await std::move(reading);
    // When the window closes during the read, the dialog is never run.
    if (!context.windowOpen())
        co_return;
    auto running = runSellingDialog(dialog.data());
    co_await std::move(running);
}

}  // namespace tessaly
