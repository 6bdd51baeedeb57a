/*
 * Lists the page's supplier debit notes and runs the settlement of one note as a coroutine.
 * SupplierDebitNoteSection rebuilds its cards when the page state or language changes, and the
 * button of each open note starts settleSupplierDebitNote. That function hands runSettlement to
 * runPaymentFlowOnce under a key built from the note id. runSettlement reads any pending record
 * stored under that key, shows an input form (or the record's details, locked) and gets a TOTP
 * token. It then stores the record, posts it, and clears it after success or a final refusal. Each
 * await that has work after it is followed by a check that the page still exists.
 */
#include "pages/financial/supplier_debit_notes.h"

#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "pages/financial/cash_register_rules.h"
#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_values.h"
#include "pages/financial/ledger_payment_rules.h"
#include "pages/financial/ledger_rules.h"
#include "pages/financial/pending_payment_flow.h"
#include "ui/form_field.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include <optional>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// The message handed to every pending-record read and write, shown when the device cannot store
// the record.
const QString kSettlementStoreFailure =
    QStringLiteral("Penyelesaian nota debit belum dikirim: catatan penyelesaian tidak dapat disimpan di perangkat.");
const QString kSettlementInvalid = QStringLiteral("Jumlah atau tagihan kompensasi tidak valid");

// One combo entry: id becomes the item data and text is shown. remaining is filled only for bills,
// so an offset can be checked against the bill's balance.
struct DebitNoteChoice {
    QString id;
    QString text;
    qint64 remaining = 0;
};

// The page branch's open registers: status ACTIVE or OPEN, shown by name (else id).
QList<DebitNoteChoice> settlementDrawers(const FinancialManagementPage& page)
{
    QList<DebitNoteChoice> drawers;
    for (const Json& drawer : page.state().cashDrawers) {
        const QString status = jsonMemberText(drawer, "status");
        const QString branch = jsonTextOrEmpty(jsonMemberOr(drawer, "branchId", "branch_id"));
        // Both status and branch must match, so open drawers of other branches are never offered.
        if ((status == QLatin1String("ACTIVE") || status == QLatin1String("OPEN")) && branch == page.branchId()) {
            const QString id = jsonMemberText(drawer, "id");
            const QString name = jsonMemberText(drawer, "name");
            drawers.append({id, name.isEmpty() ? id : name, 0});
        }
    }
    return drawers;
}

// The supplier's bills with something left: "<number> · <remaining>".
QList<DebitNoteChoice> settlementBills(const FinancialManagementPage& page, const QString& supplierId)
{
    QList<DebitNoteChoice> bills;
    for (const Json& bill : page.state().supplierBills) {
        const qint64 remaining = ledgerRemaining(bill);
        // Only this supplier's bills with at least 1 left; a bill with 0 remaining or one from
        // another supplier is skipped.
        if (ledgerPartyId(bill, payablesLedger()) != supplierId || remaining < 1)
            continue;
        QString number = jsonTextOrEmpty(jsonMemberOr(bill, "billNumber", "bill_number"));
        if (number.isEmpty())
            number = jsonMemberText(bill, "id");
        bills.append({jsonMemberText(bill, "id"), number + QStringLiteral(" · ") + money(Json(remaining)), remaining});
    }
    return bills;
}

QComboBox* settlementChoice(FinanceFormFields& fields, const QString& objectName, const QString& caption,
                            const QList<DebitNoteChoice>& choices)
{
    QComboBox* choice = fields.addChoice(objectName, caption);
    for (const DebitNoteChoice& entry : choices)
        choice->addItem(entry.text, entry.id);
    // No entry is selected at first, and validation treats index -1 as nothing chosen.
    choice->setCurrentIndex(-1);
    return choice;
}

// Selects the record's entry, adding it when it is no longer offered.
void chooseRecorded(QComboBox* choice, const std::optional<QString>& id)
{
    if (!id)
        return;
    // A recorded drawer or bill that is no longer offered, for example a bill since paid down to
    // 0, is appended with its id as the text, so the locked form still shows what will be resent.
    int at = choice->findData(*id);
    if (at < 0) {
        choice->addItem(*id, *id);
        at = choice->count() - 1;
    }
    choice->setCurrentIndex(at);
}

QCoro::Task<> runSettlement(QPointer<FinancialManagementPage> page, Json note, QString key)
{
    const QString noteId = jsonMemberText(note, "id");
    auto reading = readPendingPayment(page, key, kSettlementStoreFailure);
    const std::optional<QString> storedText = co_await std::move(reading);
    // A null result means the read failed; an empty text means no pending record, and the form
    // then starts blank.
    if (!storedText || !page)
        co_return;
    const std::optional<DebitNoteSettlementRetry> record = DebitNoteSettlementRetry::decode(*storedText);
    // Text that is stored but cannot be decoded stops the flow, so no different settlement is sent
    // while an unreadable one is pending.
    if (!storedText->isEmpty() && !record) {
        page->notice(unreadablePendingPaymentText());
        co_return;
    }

    QString document = jsonMemberText(note, "document_number");
    if (document.isEmpty())
        document = QStringLiteral("-");
    // The note's remaining amount is shown in the header and is the upper limit for the typed
    // amount.
    const qint64 remaining = numValue(jsonMember(note, "remaining_amount"));
    const QList<DebitNoteChoice> drawers = settlementDrawers(*page);
    const QList<DebitNoteChoice> bills = settlementBills(*page, jsonMemberText(note, "supplier_id"));

    FinanceFormFields fields;
    fields.addText(QStringLiteral("debitNoteHeader"), document + QStringLiteral(" · ") +
                                                          page->label(QStringLiteral("Sisa")) + QLatin1Char(' ') +
                                                          money(Json(remaining)));
    if (record)
        fields.addText(QStringLiteral("debitNotePending"),
                       QStringLiteral("Penyelesaian sebelumnya belum dikonfirmasi. Kirim ulang rincian yang sama untuk "
                                      "menghindari penyelesaian ganda."),
                       "note");
    FieldOptions amountOptions;
    amountOptions.number = true;
    amountOptions.decimal = true;
    // With a pending record the fields are filled from it and locked, so a resend carries exactly
    // the same details.
    amountOptions.enabled = !record;
    auto* amount = fields.add(new FormField(page->label(QStringLiteral("Jumlah")), amountOptions));
    amount->setObjectName(QStringLiteral("debitNoteAmount"));
    QComboBox* method = fields.addChoice(QStringLiteral("debitNoteMethod"), QString());
    method->addItem(page->label(QStringLiteral("Bank")), QStringLiteral("BANK"));
    method->addItem(page->label(QStringLiteral("Tunai")), QStringLiteral("CASH"));
    method->addItem(page->label(QStringLiteral("Kompensasi utang")), QStringLiteral("AP_OFFSET"));
    method->setCurrentIndex(0);
    QComboBox* drawer = settlementChoice(fields, QStringLiteral("debitNoteDrawer"),
                                         page->label(QStringLiteral("Kas tunai aktif")), drawers);
    QComboBox* bill = settlementChoice(fields, QStringLiteral("debitNoteBill"),
                                       page->label(QStringLiteral("Tagihan pemasok")), bills);
    FieldOptions referenceOptions;
    referenceOptions.enabled = !record;
    auto* reference = fields.add(new FormField(page->label(QStringLiteral("Referensi")), referenceOptions));
    reference->setObjectName(QStringLiteral("debitNoteReference"));
    // The drawer and bill choices sit in captioned wrappers; those show with their method.
    QWidget* drawerPart = drawer->parentWidget();
    QWidget* billPart = bill->parentWidget();
    // Run once below and, without a record, after every method change, so only the drawer or bill
    // field that the method needs is visible.
    const auto showMethod = [method, drawerPart, billPart] {
        drawerPart->setVisible(method->currentData().toString() == QLatin1String("CASH"));
        billPart->setVisible(method->currentData().toString() == QLatin1String("AP_OFFSET"));
    };
    if (record) {
        amount->setText(QString::number(record->amount));
        reference->setText(record->reference);
        // findData gives -1 for a recorded method that is not one of the three, and std::max then
        // shows BANK; the request still uses the record's own method.
        method->setCurrentIndex(std::max(method->findData(record->method), 0));
        chooseRecorded(drawer, record->drawerId);
        chooseRecorded(bill, record->supplierBillId);
        for (QComboBox* choice : {method, drawer, bill})
            choice->setEnabled(false);
    } else {
        focusWhenShown(amount);
        // Changing the method clears both choices, so a drawer or bill picked under an earlier
        // method is not carried over.
        QObject::connect(method, &QComboBox::currentIndexChanged, method, [drawer, bill, showMethod] {
            drawer->setCurrentIndex(-1);
            bill->setCurrentIndex(-1);
            showMethod();
        });
    }
    showMethod();
    auto asking = page->form(page->label(QStringLiteral("Selesaikan nota debit")), fields.all());
    const bool saved = co_await std::move(asking);
    if (!saved || !page)
        co_return;

    DebitNoteSettlementRetry request;
    if (record) {
        // A pending record made by another user is not resent under this user's identity.
        if (record->actorId != page->actorId()) {
            page->notice(otherPendingPaymentText());
            co_return;
        }
        // The stored record is reused whole, its id included, as the pending note in the form
        // asks.
        request = *record;
    } else {
        const std::optional<qint64> typed = debitNoteAmount(amount->text());
        QString chosenMethod = method->currentData().toString();
        if (chosenMethod.isEmpty())
            chosenMethod = QStringLiteral("BANK");
        const int chosenBill = bill->currentIndex();
        // For example, with 500000 remaining on the note, 200000 by AP_OFFSET against a bill that
        // has 150000 left is refused because the bill cannot absorb it. CASH needs a drawer, and 0
        // or more than the note's remaining is always refused.
        const bool valid = typed && *typed >= 1 && *typed <= remaining &&
                           (chosenMethod != QLatin1String("CASH") || drawer->currentIndex() >= 0) &&
                           (chosenMethod != QLatin1String("AP_OFFSET") ||
                            (chosenBill >= 0 && chosenBill < bills.size() && bills.at(chosenBill).remaining >= *typed));
        if (!valid) {
            page->notice(kSettlementInvalid);
            co_return;
        }
        // Each new settlement gets a fresh id, which is stored in the record so that every resend
        // reuses it.
        request.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        request.amount = *typed;
        request.method = chosenMethod;
        if (chosenMethod == QLatin1String("AP_OFFSET"))
            request.supplierBillId = bill->currentData().toString();
        if (chosenMethod == QLatin1String("CASH"))
            request.drawerId = drawer->currentData().toString();
        request.reference = reference->text().trimmed();
        request.actorId = page->actorId();
    }

    auto authorizing = page->actions().authorizeSensitiveAction(
        QStringLiteral("SUPPLIER_REFUND_SETTLEMENT"),
        QStringLiteral("Penyelesaian nota debit ") + document + QStringLiteral(" memerlukan verifikasi TOTP."));
    const std::optional<QString> token = co_await std::move(authorizing);
    if (!token || !page)
        co_return;
    // The record is stored after the token and before the send, so when the answer never arrives
    // the next attempt finds it and resends the same settlement.
    auto storing = savePendingPayment(page, key, request.encode(), kSettlementStoreFailure);
    const bool recordSaved = co_await std::move(storing);
    if (!recordSaved || !page)
        co_return;

    std::optional<QString> failure;
    try {
        auto writing = page->workspace().sync().financialWrite(
            QStringLiteral("/supplier-debit-notes/") + financePathSegment(noteId) + QStringLiteral("/settlements"),
            request.body(), *token);
        co_await std::move(writing);
    } catch (const std::exception& error) {
        failure = financeFailureText(error);
    }
    if (!page)
        co_return;
    if (failure) {
        // Only a final refusal clears the record; any other failure keeps it, so the next attempt
        // resends the same id.
        if (isFinalPaymentRefusal(*failure)) {
            auto clearing = savePendingPayment(page, key, QString(), kSettlementStoreFailure);
            co_await std::move(clearing);
            if (!page)
                co_return;
        }
        page->notice(QStringLiteral("Penyelesaian nota debit gagal: ") + *failure);
        co_return;
    }
    auto clearing = savePendingPayment(page, key, QString(), kSettlementStoreFailure);
    co_await std::move(clearing);
    if (!page)
        co_return;
    page->notice(QStringLiteral("Nota debit berhasil diselesaikan"));
    // Reloading refreshes the notes, which runs refresh through stateChanged with the new
    // remaining amounts.
    auto reloading = page->load();
    co_await std::move(reloading);
}

}  // namespace

QCoro::Task<> settleSupplierDebitNote(QPointer<FinancialManagementPage> page, Json note)
{
    // The key depends only on the note id, and the same key names the pending record that
    // runSettlement reads and writes.
    const QString key = debitNoteRetryKey(jsonMemberText(note, "id"));
    auto running = runPaymentFlowOnce(page, key, [page, note, key] { return runSettlement(page, note, key); });
    co_await std::move(running);
}

SupplierDebitNoteSection::SupplierDebitNoteSection(FinancialManagementPage& page, QWidget* parent)
    : QWidget(parent), m_page(page), m_title(new QLabel), m_subtitle(new QLabel), m_empty(new QLabel)
{
    setObjectName(QStringLiteral("debitNoteSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 2 * theme::kGrid, 0, 0);
    column->setSpacing(theme::kGrid);
    theme::setRole(m_title, "title");
    m_subtitle->setWordWrap(true);
    theme::setRole(m_subtitle, "muted");
    m_empty->setObjectName(QStringLiteral("debitNoteEmpty"));
    theme::setRole(m_empty, "muted");
    column->addWidget(m_title);
    column->addWidget(m_subtitle);
    column->addWidget(m_empty);
    m_notes = new QVBoxLayout;
    m_notes->setSpacing(theme::kGrid);
    column->addLayout(m_notes);
    // Every change of the page state rebuilds the list when the notes differ from those shown.
    connect(&page, &FinancialManagementPage::stateChanged, this, &SupplierDebitNoteSection::refresh);
    refresh();
}

void SupplierDebitNoteSection::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

void SupplierDebitNoteSection::refresh()
{
    m_title->setText(m_page.label(QStringLiteral("Nota Debit Retur Pemasok")));
    m_subtitle->setText(m_page.label(QStringLiteral("Tagihan refund dari retur pembelian dan penyelesaiannya.")));
    m_empty->setText(m_page.label(QStringLiteral("Belum ada nota debit retur pembelian.")));
    const QList<Json>& notes = m_page.state().supplierDebitNotes;
    // QList shares its data on copy, so the same data pointer and size with an unchanged language
    // means the list is unchanged and the cards are kept. The labels above are set again on every
    // call.
    if (notes.constData() == m_shownNotes.constData() && notes.size() == m_shownNotes.size() &&
        m_page.languageCode() == m_shownLanguage)
        return;
    m_shownNotes = notes;
    m_shownLanguage = m_page.languageCode();
    showNotes();
}

void SupplierDebitNoteSection::showNotes()
{
    // takeAt(0) returns null once the layout is empty, which ends the loop after every old card
    // and layout item is deleted.
    while (QLayoutItem* item = m_notes->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_empty->setVisible(m_shownNotes.isEmpty());
    // The buttons capture a QPointer, so a click after the page is destroyed passes a null page on
    // to the task.
    const QPointer<FinancialManagementPage> alive(&m_page);
    for (const Json& note : std::as_const(m_shownNotes)) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("debitNoteCard"));
        theme::setRole(card, "card");
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(2 * theme::kGrid, theme::kGrid + 4, 2 * theme::kGrid, theme::kGrid + 4);
        auto* texts = new QVBoxLayout;
        const QString document = jsonMemberText(note, "document_number");
        const QString supplier = jsonMemberText(note, "supplier_name");
        auto* title = new QLabel((document.isEmpty() ? QStringLiteral("-") : document) + QStringLiteral(" · ") +
                                 (supplier.isEmpty() ? QStringLiteral("-") : supplier));
        title->setObjectName(QStringLiteral("debitNoteTitle"));
        QFont bold = title->font();
        bold.setBold(true);
        title->setFont(bold);
        auto* line = new QLabel(
            m_page.label(QStringLiteral("Tagihan")) + QLatin1Char(' ') + money(jsonMember(note, "amount")) +
            QStringLiteral(" · ") + m_page.label(QStringLiteral("Diterima/dikompensasi")) + QLatin1Char(' ') +
            money(jsonMember(note, "settled_amount")) + QStringLiteral(" · ") + m_page.label(QStringLiteral("Sisa")) +
            QLatin1Char(' ') + money(jsonMember(note, "remaining_amount")));
        line->setObjectName(QStringLiteral("debitNoteLine"));
        line->setWordWrap(true);
        theme::setRole(line, "muted");
        texts->addWidget(title);
        texts->addWidget(line);
        row->addLayout(texts, 1);
        // A remaining amount below 1, such as 0, counts as settled and shows the tick instead of
        // the button.
        if (numValue(jsonMember(note, "remaining_amount")) < 1) {
            QLabel* tick = iconLabel(QStringLiteral("check_circle"), theme::kHealthy, 28);
            tick->setObjectName(QStringLiteral("debitNoteSettled"));
            row->addWidget(tick);
        } else {
            auto* settle = new QPushButton(m_page.label(QStringLiteral("Selesaikan")));
            settle->setObjectName(QStringLiteral("debitNoteSettle"));
            settle->setMinimumHeight(40);
            theme::setRole(settle, "tonal");
            // The note is captured by value, so the settlement works on the note as it was when
            // the cards were built.
            connect(settle, &QPushButton::clicked, this, [alive, note] {
                startFinanceTask(alive, QStringLiteral("settle a supplier debit note"),
                                 settleSupplierDebitNote(alive, note));
            });
            row->addWidget(settle);
        }
        m_notes->addWidget(card);
    }
}

}  // namespace tessaly

#include "moc_supplier_debit_notes.cpp"
