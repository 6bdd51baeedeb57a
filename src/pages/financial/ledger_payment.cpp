/*
 * Records one payment on a bill of the receivables or payables ledger, guarding against paying
 * twice. recordLedgerPayment derives a per-bill key and hands runLedgerPayment to
 * runPaymentFlowOnce. runLedgerPayment reads any pending request saved in the settings store under
 * that key and, if there is one, asks the server whether it was already booked. If it was not, it
 * shows the form and saves the request before sending it. After the send it clears the record on
 * success, checks the server again on failure, and drops the record only on a final refusal. The
 * page's set of keys in flight, kept by beginLedgerPayment and endLedgerPayment, lets only one
 * payment per key run at a time.
 */
#include "pages/financial/ledger_actions.h"

#include "data/database/settings_store.h"
#include "data/sync/payment_retry.h"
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
#include "ui/form_widgets.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

#include <exception>
#include <memory>
#include <optional>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// Method codes stored in the combo's item data and in the saved request; transfer is also the
// fallback when nothing is chosen.
const QString kLedgerTransferMethod = QStringLiteral("TRANSFER");
const QString kLedgerCashMethod = QStringLiteral("TUNAI");

// Our text for a settings store that fails while a pending payment is read or saved; nothing was sent.
const QString kPaymentStoreFailure =
    QStringLiteral("Pembayaran belum dikirim: catatan pembayaran tidak dapat disimpan di perangkat.");

}  // namespace

// One search text per ledger key; a later call replaces the earlier text for the same key.
void FinancialManagementPage::setLedgerSearch(const QString& ledgerKey, const QString& text)
{
    m_state.ledgerSearch.insert(ledgerKey, text);
}

// Returns false when the key is already in flight, so a second click on the same bill starts no
// second flow; whoever got true must later call endLedgerPayment.
bool FinancialManagementPage::beginLedgerPayment(const QString& key)
{
    if (m_state.paymentsInFlight.contains(key))
        return false;
    m_state.paymentsInFlight.insert(key);
    return true;
}

void FinancialManagementPage::endLedgerPayment(const QString& key)
{
    // Removing a key that is not in the set does nothing.
    m_state.paymentsInFlight.remove(key);
}

namespace {

// Puts "Rp " at the start of the field's line.
void addRupiahPrefix(FormField* field)
{
    // The prefix label is a child of the line edit, so it moves and hides with it.
    auto* line = field->findChild<QLineEdit*>();
    auto* prefix = new QLabel(QStringLiteral("Rp "), line);
    prefix->setObjectName(QStringLiteral("rupiahPrefix"));
    theme::setRole(prefix, "muted");
    prefix->adjustSize();
    const QMargins margins = line->textMargins();
    // Widens the left text margin by the prefix width plus 4 pixels so typed digits start after
    // "Rp ": a 24-pixel prefix on a zero margin puts the text at 28.
    line->setTextMargins(margins.left() + prefix->width() + 4, margins.top(), margins.right(), margins.bottom());
    // Fixed 12 pixels from the left, centred vertically against the line's size hint.
    prefix->move(12, (line->sizeHint().height() - prefix->height()) / 2);
}

// Whether the server has booked the request; a check that fails counts as not booked.
QCoro::Task<bool> paymentBooked(QPointer<FinancialManagementPage> page, QString billPath)
{
    // A destroyed page counts as not booked.
    if (!page)
        co_return false;
    try {
        auto asking = page->workspace().sync().financialMap(billPath);
        const Json answer = co_await std::move(asking);
        // Only a JSON true counts; a missing member or any other value means not booked.
        co_return jsonMember(answer, "recorded") == Json(true);
    } catch (const std::exception&) {
        co_return false;
    }
}

// The offered business bank accounts: "<display_name> · <bank_name> •••• <last_four>", carrying the id.
void fillBankAccounts(QComboBox* choice, const QList<Json>& accounts)
{
    choice->clear();
    for (const Json& account : accounts) {
        choice->addItem(jsonMemberText(account, "display_name") + QStringLiteral(" · ") +
                            jsonMemberText(account, "bank_name") + QStringLiteral(" •••• ") +
                            jsonMemberText(account, "last_four"),
                        jsonMemberText(account, "id"));
    }
    // Preselects only when there is exactly one account; otherwise index -1 shows the placeholder,
    // and the form check then demands a choice.
    choice->setCurrentIndex(accounts.size() == 1 ? 0 : -1);
}

QString bankAccountHelp(const std::optional<QList<Json>>& accounts)
{
    // An empty optional means the list could not be read, which gets a different text from an
    // empty list.
    if (!accounts)
        return QStringLiteral("Rekening belum dapat dimuat dari server.");
    return accounts->isEmpty() ? QStringLiteral("Tambahkan rekening usaha terlebih dahulu.") : QString();
}

// The widgets of a new payment's method: the choice, the bank account part and the drawer part.
struct PaymentMethodSection {
    QWidget* widget = nullptr;
    QComboBox* method = nullptr;
    QComboBox* account = nullptr;
    QLabel* accountHelp = nullptr;
    QPushButton* addAccount = nullptr;
    QComboBox* drawer = nullptr;
    QWidget* bankPart = nullptr;
    QWidget* drawerPart = nullptr;

    // With no selection the item data is empty, so transfer is assumed.
    QString chosenMethod() const
    {
        const QString chosen = method->currentData().toString();
        return chosen.isEmpty() ? kLedgerTransferMethod : chosen;
    }
    void showMethod()
    {
        // Shows exactly one part for each of the two known methods.
        bankPart->setVisible(chosenMethod() == kLedgerTransferMethod);
        drawerPart->setVisible(chosenMethod() == kLedgerCashMethod);
    }
};

PaymentMethodSection paymentMethodSection(bool receivable, const std::optional<QList<Json>>& accounts,
                                          const QList<Json>& drawers)
{
    PaymentMethodSection section;
    section.widget = new QWidget;
    section.widget->setObjectName(QStringLiteral("ledgerPaymentMethodSection"));
    auto* column = new QVBoxLayout(section.widget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kGrid);
    section.method = new QComboBox;
    section.method->setObjectName(QStringLiteral("ledgerPaymentMethod"));
    section.method->setMinimumHeight(theme::kButtonHeight);
    section.method->addItem(QStringLiteral("Transfer bank"), kLedgerTransferMethod);
    section.method->addItem(QStringLiteral("Tunai"), kLedgerCashMethod);
    column->addWidget(captionedField(QStringLiteral("Metode pembayaran"), section.method));

    section.bankPart = new QWidget;
    auto* bank = new QVBoxLayout(section.bankPart);
    bank->setContentsMargins(0, 0, 0, 0);
    bank->setSpacing(theme::kGrid / 2);
    section.account = new QComboBox;
    section.account->setObjectName(QStringLiteral("ledgerPaymentAccount"));
    section.account->setMinimumHeight(theme::kButtonHeight);
    section.account->setPlaceholderText(QStringLiteral("Pilih rekening usaha"));
    // A list that failed to load fills the combo with nothing; the help text below explains why.
    fillBankAccounts(section.account, accounts.value_or(QList<Json>()));
    bank->addWidget(captionedField(
        receivable ? QStringLiteral("Rekening usaha penerima") : QStringLiteral("Rekening usaha sumber dana"),
        section.account));
    section.accountHelp = new QLabel(bankAccountHelp(accounts));
    section.accountHelp->setObjectName(QStringLiteral("ledgerPaymentAccountHelp"));
    section.accountHelp->setWordWrap(true);
    theme::setRole(section.accountHelp, "note");
    // The help line is hidden when it has no text, which is the case when at least one account
    // loaded.
    section.accountHelp->setVisible(!section.accountHelp->text().isEmpty());
    bank->addWidget(section.accountHelp);
    // The add button is offered only when the list loaded, since adding an account reloads the
    // same list.
    if (accounts) {
        section.addAccount = new QPushButton(QStringLiteral("Tambah rekening usaha"));
        section.addAccount->setObjectName(QStringLiteral("ledgerPaymentAddAccount"));
        theme::setRole(section.addAccount, "text");
        bank->addWidget(section.addAccount, 0, Qt::AlignLeft);
    }
    column->addWidget(section.bankPart);

    section.drawerPart = new QWidget;
    auto* cash = new QVBoxLayout(section.drawerPart);
    cash->setContentsMargins(0, 0, 0, 0);
    section.drawer = new QComboBox;
    section.drawer->setObjectName(QStringLiteral("ledgerPaymentDrawer"));
    section.drawer->setMinimumHeight(theme::kButtonHeight);
    section.drawer->setPlaceholderText(QStringLiteral("Pilih kas"));
    for (const Json& drawer : drawers) {
        section.drawer->addItem(
            jsonMemberText(drawer, "name") + QStringLiteral(" · ") + money(jsonMember(drawer, "currentBalance")),
            jsonMemberText(drawer, "id"));
    }
    // No drawer is preselected, even when only one is offered.
    section.drawer->setCurrentIndex(-1);
    cash->addWidget(
        captionedField(receivable ? QStringLiteral("Terima ke kas") : QStringLiteral("Bayar dari kas"), section.drawer,
                       drawers.isEmpty() ? QStringLiteral("Buka kas di cabang tagihan terlebih dahulu.") : QString()));
    column->addWidget(section.drawerPart);
    // Sets the first visibility; the method combo starts on transfer.
    section.showMethod();
    return section;
}

// Clears the record and reloads the page; a failure of either is raised.
QCoro::Task<> clearPaymentRecord(QPointer<FinancialManagementPage> page, QString key)
{
    // Saving an empty string is what clears the pending record; an error here propagates to the
    // awaiting caller.
    auto clearing = SettingsStore(page->workspace().database()).saveSetting(key, QString());
    co_await std::move(clearing);
    // The page may have been destroyed while the store was writing.
    if (!page)
        co_return;
    // Reloads so the ledger shows the booked payment.
    auto reloading = page->load();
    co_await std::move(reloading);
}

// When the server has booked the request: clears the record, reloads the page and says so; true then.
QCoro::Task<bool> endIfBooked(QPointer<FinancialManagementPage> page, bool receivable, QString billId,
                              QString requestId, QString key, QString bookedNotice)
{
    // Asks about this request id under the bill's path, so only this exact request counts as
    // booked.
    auto checking =
        paymentBooked(page, ledgerBillPath(receivable ? receivablesLedger() : payablesLedger(), billId,
                                           QStringLiteral("/payment-requests/") + financePathSegment(requestId)));
    const bool booked = co_await std::move(checking);
    // Returns the check's answer unchanged when it says not booked or the page is gone.
    if (!booked || !page)
        co_return booked;
    // Clears the record before the notice; if clearing fails, the error leaves this coroutine and
    // the notice is not shown.
    auto clearing = clearPaymentRecord(page, key);
    co_await std::move(clearing);
    if (page)
        page->notice(bookedNotice);
    co_return true;
}

// Reloads the bank accounts after one was added while the dialog is open.
QCoro::Task<> addAccountFromPayment(QPointer<FinancialManagementPage> page, QPointer<QComboBox> account,
                                    QPointer<QLabel> help)
{
    auto adding = addBusinessBankAccount(page);
    const bool added = co_await std::move(adding);
    // The payment dialog may have been closed meanwhile.
    if (!added || !page || !account || !account->window()->isVisible())
        co_return;
    // Stays empty when reading the list fails.
    std::optional<QList<Json>> accounts;
    try {
        auto reading = page->workspace().sync().financialList(QStringLiteral("/bank-accounts"));
        accounts = co_await std::move(reading);
    } catch (const std::exception&) {
    }
    if (!page)
        co_return;
    // The account was saved, but the list could not be read.
    if (!accounts) {
        page->notice(QStringLiteral("Rekening tersimpan. Buka ulang formulir untuk memuatnya."));
        co_return;
    }
    // The combo may have been destroyed while the list was read.
    if (!account)
        co_return;
    // Refilling applies the one-account preselection again.
    fillBankAccounts(account, *accounts);
    if (help) {
        help->setText(bankAccountHelp(accounts));
        help->setVisible(!help->text().isEmpty());
    }
}

// One payment flow of a bill whose key is in flight.
QCoro::Task<> runLedgerPayment(QPointer<FinancialManagementPage> page, bool receivable, Json row, QString key)
{
    const LedgerKind& kind = receivable ? receivablesLedger() : payablesLedger();
    const QString billId = jsonMemberText(row, "id");

    // No text back means the store could not be read; the flow stops and nothing is sent.
    auto reading = readPendingPayment(page, key, kPaymentStoreFailure);
    const std::optional<QString> storedText = co_await std::move(reading);
    if (!storedText || !page)
        co_return;
    const std::optional<PaymentRetry> record = PaymentRetry::decode(*storedText);
    // Empty text means no pending request; text that does not decode stops the flow rather than
    // risk a second payment.
    if (!storedText->isEmpty() && !record) {
        page->notice(unreadablePendingPaymentText());
        co_return;
    }
    // An earlier request whose result was never confirmed is checked on the server first; if it
    // was booked, the record is cleared and no form is shown.
    if (record) {
        auto ending = endIfBooked(page, receivable, billId, record->id, key,
                                  QStringLiteral("Pembayaran sebelumnya sudah tercatat di server."));
        const bool ended = co_await std::move(ending);
        if (ended || !page)
            co_return;
    }

    // The remaining amount is both shown and used as the upper limit for a new amount.
    const qint64 remaining = ledgerRemaining(row);
    const QString rowBranch = jsonMemberText(row, "branchId");
    QList<Json> drawers;
    // Only active drawers of the bill's branch are offered; this list's order matches the combo's
    // indexes, which the form check relies on.
    for (const Json& drawer : page->state().cashDrawers) {
        if (jsonMemberText(drawer, "status") == QLatin1String("ACTIVE") &&
            jsonMemberText(drawer, "branchId") == rowBranch)
            drawers.append(drawer);
    }
    std::optional<QList<Json>> accounts;
    // Accounts are read only for a new payment; a retry resends the stored method. A failed read
    // leaves the optional empty.
    if (!record) {
        try {
            auto reading = page->workspace().sync().financialList(QStringLiteral("/bank-accounts"));
            accounts = co_await std::move(reading);
        } catch (const std::exception&) {
        }
        if (!page)
            co_return;
    }

    FinanceFormFields fields;
    fields.addText(QStringLiteral("ledgerPaymentRemaining"), QStringLiteral("Sisa tagihan ") + money(Json(remaining)));
    // On a retry the fields are filled from the record and disabled, so the same details are sent
    // again.
    if (record)
        fields.addText(QStringLiteral("ledgerPaymentPending"),
                       QStringLiteral("Pembayaran sebelumnya belum dikonfirmasi. Kirim ulang rincian yang sama untuk "
                                      "menghindari pembayaran ganda."),
                       "note");
    FieldOptions amountOptions;
    amountOptions.number = true;
    amountOptions.decimal = true;
    amountOptions.enabled = !record;
    auto* amount = fields.add(new FormField(QStringLiteral("Jumlah pembayaran"), amountOptions));
    amount->setObjectName(QStringLiteral("ledgerPaymentAmount"));
    addRupiahPrefix(amount);
    PaymentMethodSection section;
    if (record) {
        amount->setText(QString::number(record->amount));
        fields.addText(QStringLiteral("ledgerPaymentMethodText"),
                       record->method == kLedgerCashMethod ? QStringLiteral("Metode pembayaran · Tunai")
                                                           : QStringLiteral("Metode pembayaran · Transfer bank"));
    } else {
        focusWhenShown(amount);
        // The method section exists only for a new payment; on a retry its pointers stay null.
        section = paymentMethodSection(receivable, accounts, drawers);
        fields.add(section.widget);
        // Changing the method clears the drawer choice. The lambda copies the struct of pointers
        // and is mutable because showMethod is not const.
        QObject::connect(section.method, &QComboBox::currentIndexChanged, section.widget, [section]() mutable {
            section.drawer->setCurrentIndex(-1);
            section.showMethod();
        });
        if (section.addAccount) {
            const QPointer<QComboBox> account(section.account);
            const QPointer<QLabel> help(section.accountHelp);
            // Guarded pointers let the task see whether the dialog closed while the account was
            // being added.
            QObject::connect(section.addAccount, &QPushButton::clicked, section.widget, [page, account, help] {
                startFinanceTask(page, QStringLiteral("add a business bank account"),
                                 addAccountFromPayment(page, account, help));
            });
        }
    }
    FieldOptions referenceOptions;
    referenceOptions.enabled = !record;
    auto* reference = fields.add(new FormField(QStringLiteral("Nomor referensi (opsional)"), referenceOptions));
    reference->setObjectName(QStringLiteral("ledgerPaymentReference"));
    if (record)
        reference->setText(record->reference);
    else
        reference->findChild<QLineEdit*>()->setMaxLength(100);

    const bool withRecord = record.has_value();
    FormCheck check = financeFormCheck([amount, section, withRecord, remaining, receivable, drawers] {
        QStringList refusals;
        const std::optional<qint64> typed = typedWholeRupiah(amount->text());
        // Amounts below 1 are refused in both cases, but the remaining-amount limit applies only
        // to new payments: with 50000 left, typing 60000 is refused.
        if (!typed || *typed < 1)
            refusals << QStringLiteral("Masukkan jumlah rupiah lebih dari 0");
        else if (!withRecord && *typed > remaining)
            refusals << QStringLiteral("Jumlah melebihi sisa tagihan");
        // Returns before the method checks, whose section pointers are null on a retry.
        if (withRecord)
            return refusals;
        if (section.chosenMethod() == kLedgerTransferMethod && section.account->currentIndex() < 0)
            refusals << QStringLiteral("Pilih rekening usaha");
        if (section.chosenMethod() == kLedgerCashMethod) {
            const int chosen = section.drawer->currentIndex();
            // A cash payment needs a drawer index inside the offered list. When paying out, the
            // drawer balance must cover the amount: a balance of 20000 against 25000 is refused.
            if (chosen < 0 || chosen >= drawers.size())
                refusals << QStringLiteral("Pilih kas yang terbuka");
            else if (!receivable && typed && numValue(jsonMember(drawers.at(chosen), "currentBalance")) < *typed)
                refusals << QStringLiteral("Saldo kas tidak cukup");
        }
        return refusals;
    });
    auto asking = page->form(receivable ? QStringLiteral("Terima pembayaran piutang") : QStringLiteral("Bayar utang"),
                             fields.all(), std::move(check));
    const bool saved = co_await std::move(asking);
    if (!saved || !page)
        co_return;

    // The amount is read again from the trimmed text after the form closes.
    const qint64 amountValue = numValue(Json(toStdString(amount->text().trimmed())));
    const QString referenceText = reference->text().trimmed();
    PaymentRetry request;
    if (record) {
        // A retry must match the record's amount and reference and the current actor; otherwise
        // the pending request is treated as someone else's and nothing is sent.
        if (!record->matches(amountValue, referenceText, page->actorId())) {
            page->notice(otherPendingPaymentText());
            co_return;
        }
        request = *record;
    } else {
        // A fresh id for each new request, used later to ask the server whether this request was
        // booked.
        request.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        request.amount = amountValue;
        request.reference = referenceText;
        request.actorId = page->actorId();
        request.method = section.chosenMethod();
        if (request.method == kLedgerCashMethod)
            request.drawerId = section.drawer->currentData().toString();
        else if (section.account->currentIndex() >= 0)
            request.bankAccountId = section.account->currentData().toString();
    }
    // The request is saved before it is sent, so an interrupted send is found and resent with the
    // same id next time; if saving fails, nothing is sent.
    auto storing = savePendingPayment(page, key, request.encode(), kPaymentStoreFailure);
    const bool recordSaved = co_await std::move(storing);
    if (!recordSaved || !page)
        co_return;

    std::optional<QString> failure;
    try {
        // An error from clearing the record after a successful send is caught here too and is
        // handled like a failed send.
        auto paying = page->workspace().sync().financialAction(ledgerBillPath(kind, billId, QStringLiteral("/payment")),
                                                               paymentQuery(request));
        co_await std::move(paying);
        if (page) {
            auto clearing = clearPaymentRecord(page, key);
            co_await std::move(clearing);
        }
    } catch (const std::exception& error) {
        failure = financeFailureText(error);
    }
    if (!page)
        co_return;
    if (!failure) {
        page->notice(QStringLiteral("Pembayaran tercatat."));
        co_return;
    }
    // After a failure the server is asked whether this request id was booked anyway.
    auto ending =
        endIfBooked(page, receivable, billId, request.id, key, QStringLiteral("Pembayaran sudah tercatat di server."));
    const bool ended = co_await std::move(ending);
    if (ended || !page)
        co_return;
    // Only a final refusal drops the record, so the next attempt opens a fresh form; any other
    // failure keeps it for a resend of the same details.
    if (isFinalPaymentRefusal(*failure)) {
        auto clearing = savePendingPayment(page, key, QString(), kPaymentStoreFailure);
        co_await std::move(clearing);
        if (!page)
            co_return;
    }
    page->notice(QStringLiteral("Pembayaran belum dipastikan: ") + *failure);
}

}  // namespace

QCoro::Task<> recordLedgerPayment(QPointer<FinancialManagementPage> page, bool receivable, Json row)
{
    if (!page)
        co_return;
    // One key per ledger and bill id, shared by the pending record and the in-flight guard.
    const QString key = paymentRetryKey(receivable ? receivablesLedger() : payablesLedger(), jsonMemberText(row, "id"));
    // runPaymentFlowOnce receives a function that starts the flow, not a started task.
    auto running = runPaymentFlowOnce(
        page, key, [page, receivable, row, key] { return runLedgerPayment(page, receivable, row, key); });
    co_await std::move(running);
}

}  // namespace tessaly
