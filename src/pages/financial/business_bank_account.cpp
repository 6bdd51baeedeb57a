/*
 * Collects a new business bank account in a form and writes it to the server's bank-accounts path.
 * The page's ledger accounts are first filtered to eligible bank assets. When none remain, the
 * form is never shown, because the new account must be tied to one of them. The form has
 * length-capped text fields plus a ledger choice with nothing preselected. Its check lambda
 * returns one refusal text per problem found: a blank field, a malformed number, or no ledger
 * chosen. The coroutine returns true only when the write succeeded and the page still exists.
 */
#include "pages/financial/ledger_actions.h"

#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "ui/form_field.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRegularExpression>

#include <optional>
#include <utility>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// The ledger accounts a business bank account may be tied to: active asset accounts other than cash (1101) and
// trade receivables (1201).
QList<Json> bankLedgerAccounts(const QList<Json>& accounts)
{
    QList<Json> offered;
    for (const Json& account : accounts) {
        const QString code = jsonMemberText(account, "code");
        // Both flags are compared with exact JSON values, so an active value of 1 or a lowercase
        // "asset" type does not qualify.
        if (jsonMember(account, "active") == Json(true) && jsonMember(account, "account_type") == Json("ASSET") &&
            code != QLatin1String("1101") && code != QLatin1String("1201"))
            offered.append(account);
    }
    return offered;
}

FormField* bankAccountField(FinanceFormFields& fields, const QString& label, const QString& objectName, int longest,
                            bool numeric = false)
{
    FieldOptions options;
    options.number = numeric;
    auto* field = fields.add(new FormField(label, options));
    field->setObjectName(objectName);
    // The cap goes on the first QLineEdit inside the FormField, so typing stops at longest
    // characters.
    field->findChild<QLineEdit*>()->setMaxLength(longest);
    return field;
}

}  // namespace

QCoro::Task<bool> addBusinessBankAccount(QPointer<FinancialManagementPage> page)
{
    if (!page)
        co_return false;
    const QList<Json> ledgerAccounts = bankLedgerAccounts(page->state().ledgerAccounts);
    if (ledgerAccounts.isEmpty()) {
        page->notice(QStringLiteral("Siapkan akun aset bank yang aktif di Buku Besar terlebih dahulu."));
        co_return false;
    }
    FinanceFormFields fields;
    FormField* bankName = bankAccountField(fields, QStringLiteral("Nama bank"), QStringLiteral("bankAccountBank"), 100);
    FormField* holder =
        bankAccountField(fields, QStringLiteral("Nama pemilik rekening"), QStringLiteral("bankAccountHolder"), 120);
    FormField* displayName =
        bankAccountField(fields, QStringLiteral("Nama singkat rekening"), QStringLiteral("bankAccountDisplay"), 100);
    FormField* number =
        bankAccountField(fields, QStringLiteral("Nomor rekening"), QStringLiteral("bankAccountNumber"), 34, true);
    QComboBox* ledger =
        fields.addChoice(QStringLiteral("bankAccountLedger"), QStringLiteral("Akun bank di Buku Besar"));
    for (const Json& account : ledgerAccounts) {
        // The visible text is "code · name". The item data is the account id, later sent as
        // ledgerAccountId.
        ledger->addItem(jsonMemberText(account, "code") + QStringLiteral(" · ") + jsonMemberText(account, "name"),
                        jsonMemberText(account, "id"));
    }
    // With no current item, only the placeholder shows, and the check refuses until the user picks
    // an account.
    ledger->setCurrentIndex(-1);
    ledger->setPlaceholderText(QStringLiteral("Pilih akun bank"));
    focusWhenShown(bankName);
    FormCheck check = financeFormCheck([bankName, holder, displayName, number, ledger] {
        // The pattern needs 4 to 34 digits and nothing else, matching the field's 34-character
        // cap. "123" is refused, and so is "1234 5678", because trimming removes only outer
        // spaces.
        static const QRegularExpression digits(QStringLiteral("^[0-9]{4,34}$"));
        QStringList refusals;
        const std::pair<const FormField*, const char*> required[] = {{bankName, "Nama bank"},
                                                                     {holder, "Nama pemilik rekening"},
                                                                     {displayName, "Nama singkat rekening"},
                                                                     {number, "Nomor rekening"}};
        // Every blank required field adds its own "<label>: Wajib diisi" line, so the user sees
        // all missing fields at once.
        for (const auto& [field, label] : required) {
            if (field->text().trimmed().isEmpty())
                refusals << QString::fromUtf8(label) + QStringLiteral(": Wajib diisi");
        }
        // The format rule is skipped for a blank number, so an empty field yields only the "Wajib
        // diisi" refusal, not two.
        if (!number->text().trimmed().isEmpty() && !digits.match(number->text().trimmed()).hasMatch())
            refusals << QStringLiteral("Masukkan nomor rekening dalam angka");
        if (ledger->currentIndex() < 0)
            refusals << QStringLiteral("Pilih akun bank");
        return refusals;
    });
    auto asking = page->form(QStringLiteral("Tambah rekening usaha"), fields.all(), std::move(check));
    const bool saved = co_await std::move(asking);
    if (!saved || !page)
        co_return false;

    // Values are trimmed again here, so the server receives exactly what the check judged.
    const Json body{{"bankName", toStdString(bankName->text().trimmed())},
                    {"holderName", toStdString(holder->text().trimmed())},
                    {"displayName", toStdString(displayName->text().trimmed())},
                    {"accountNumber", toStdString(number->text().trimmed())},
                    {"ledgerAccountId", toStdString(ledger->currentData().toString())}};
    std::optional<QString> failure;
    try {
        auto writing = page->workspace().sync().financialWrite(QStringLiteral("/bank-accounts"), body);
        co_await std::move(writing);
    } catch (const std::exception& error) {
        failure = financeFailureText(error);
    }
    // The write can outlive the page, so the pointer is checked before any notice is shown.
    if (!page)
        co_return false;
    if (failure) {
        page->notice(QStringLiteral("Rekening belum tersimpan. ") + *failure);
        co_return false;
    }
    page->notice(QStringLiteral("Rekening usaha tersimpan."));
    co_return true;
}

}  // namespace tessaly
