/*
 * Runs the receivables and payables actions. createLedgerBill gathers the workspace's customers or
 * suppliers, shows a form, builds the request body, writes it through the sync service and reloads
 * the page. exportLedgerForParty asks for a file format in a modal dialog and hands one party's
 * rows to the page's export. After every co_await, each coroutine checks the QPointer again,
 * because the page can be destroyed while the coroutine is suspended.
 */
#include "pages/financial/ledger_actions.h"

#include "core/clock.h"
#include "core/text_format.h"
#include "core/timestamp.h"
#include "data/sync/sync_service.h"
#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_values.h"
#include "pages/financial/ledger_rules.h"
#include "ui/backdrop_dialog.h"
#include "ui/form_field.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>

#include <qcoro/qcorosignal.h>

#include <optional>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// 30 days after the dialog opened.
constexpr qint64 kLedgerDueSeconds = 2'592'000;

// "Pilih format laporan": "Batal", "PDF" or "Excel". Object names ledgerFormat, ledgerFormatCancel,
// ledgerFormatPdf, ledgerFormatExcel.
class LedgerFormatDialog final : public BackdropDialog {
public:
    // PDF is the main button and Excel is added beside it. chosen stays empty when the dialog is
    // closed with Cancel or in any other way, and askLedgerFormat reads that as no choice.
    LedgerFormatDialog(QWidget* window, bool english)
        : BackdropDialog(window,
                         english ? QStringLiteral("Choose file format") : QStringLiteral("Pilih format laporan"))
    {
        setObjectName(QStringLiteral("ledgerFormat"));
        auto* text = new QLabel(english ? QStringLiteral("Save this report as a PDF or Excel file.")
                                        : QStringLiteral("Simpan laporan dalam format PDF atau Excel."));
        text->setWordWrap(true);
        setBody(text);
        const DialogButtons buttons =
            addMainButtons(QStringLiteral("ledgerFormatCancel"), QStringLiteral("ledgerFormatPdf"));
        buttons.cancel->setText(english ? QStringLiteral("Cancel") : QStringLiteral("Batal"));
        buttons.main->setText(QStringLiteral("PDF"));
        auto* excel = new QPushButton(QStringLiteral("Excel"));
        excel->setObjectName(QStringLiteral("ledgerFormatExcel"));
        addButton(excel);
        setEnterRule(excel, false);
        // The codes "pdf" and "xlsx" are later appended to the report name after a colon.
        connect(buttons.main, &QPushButton::clicked, this, [this] { choose(QStringLiteral("pdf")); });
        connect(excel, &QPushButton::clicked, this, [this] { choose(QStringLiteral("xlsx")); });
    }

    // This is set just before accept(), so any accepted dialog with a non-empty value records
    // which button was pressed.
    QString chosen;

private:
    void choose(const QString& format)
    {
        chosen = format;
        accept();
    }
};

// open() shows the dialog without a nested event loop. The coroutine resumes when finished fires,
// and it returns nullopt on rejection or when no format was chosen.
QCoro::Task<std::optional<QString>> askLedgerFormat(QWidget* window, bool english)
{
    auto* dialog = new LedgerFormatDialog(window, english);
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    // Deletion is deferred to the event loop, so reading chosen below is still valid.
    dialog->deleteLater();
    if (result != QDialog::Accepted || dialog->chosen.isEmpty())
        co_return std::nullopt;
    co_return dialog->chosen;
}

// The time comes from the workspace clock, not the system clock, so the bill's dates and its
// default number follow that clock.
QDateTime ledgerLocalNow(FinancialManagementPage& page)
{
    return QDateTime::fromMSecsSinceEpoch(epochMillis(page.workspace().clock().now())).toLocalTime();
}

}  // namespace

QCoro::Task<> createLedgerBill(QPointer<FinancialManagementPage> page, bool receivable)
{
    if (!page)
        co_return;
    // kind chooses the receivables or payables ledger; its collection is where the bill is
    // written.
    const LedgerKind& kind = receivable ? receivablesLedger() : payablesLedger();
    QList<std::pair<QString, QString>> parties;
    if (receivable) {
        for (const Customer& customer : page->workspace().data().customerList)
            parties.append({customer.id, customer.name});
    } else {
        for (const Supplier& supplier : page->workspace().data().supplierList)
            parties.append({supplier.id, supplier.name});
    }
    // With no customers or suppliers the form is never shown; only a notice appears.
    if (parties.isEmpty()) {
        page->notice(receivable ? QStringLiteral("Pelanggan belum tersedia")
                                : QStringLiteral("Pemasok belum tersedia"));
        co_return;
    }
    const QDateTime opened = ledgerLocalNow(*page);
    // 2,592,000 seconds is 30 × 86,400, so the due date is the day 30 days after the form opened.
    const QString dueDate = financeDay(opened.addSecs(kLedgerDueSeconds));

    FinanceFormFields fields;
    QComboBox* party = fields.addChoice(QStringLiteral("ledgerBillParty"), QString());
    for (const auto& [id, name] : std::as_const(parties))
        party->addItem(name, id);
    // parties is known to be non-empty here, so index 0 always selects a real party.
    party->setCurrentIndex(0);
    auto* number = fields.add(new FormField(QStringLiteral("Nomor tagihan")));
    number->setObjectName(QStringLiteral("ledgerBillNumber"));
    // The default number is "INV-" followed by the millisecond count of the opening time, so two
    // forms opened at different moments get different numbers.
    number->setText(QStringLiteral("INV-") + QString::number(opened.toMSecsSinceEpoch()));
    FieldOptions amountOptions;
    amountOptions.number = true;
    amountOptions.decimal = true;
    auto* amount = fields.add(new FormField(QStringLiteral("Jumlah"), amountOptions));
    amount->setObjectName(QStringLiteral("ledgerBillAmount"));
    auto* description = fields.add(new FormField(QStringLiteral("Keterangan")));
    description->setObjectName(QStringLiteral("ledgerBillDescription"));
    fields.addText(QStringLiteral("ledgerBillDue"), QStringLiteral("Jatuh tempo ") + dueDate, "muted");
    focusWhenShown(amount);
    // The amount is read as typed rupiah ("1.500.000" is one and a half million); a bill needs a number and at
    // least Rp1.
    FormCheck check = financeFormCheck([number, amount] {
        QStringList refusals;
        if (number->text().trimmed().isEmpty())
            refusals << QStringLiteral("Nomor tagihan wajib diisi");
        // Text that cannot be parsed counts as 0 and is refused, the same as 0 itself.
        if (parsePlainRupiah(amount->text()).value_or(0) < 1)
            refusals << QStringLiteral("Masukkan jumlah rupiah lebih dari 0");
        return refusals;
    });
    auto asking = page->form(receivable ? QStringLiteral("Piutang Baru") : QStringLiteral("Utang Baru"), fields.all(),
                             std::move(check));
    const bool saved = co_await std::move(asking);
    // A cancelled form, or a page destroyed while the form was open, ends here without writing
    // anything.
    if (!saved || !page)
        co_return;

    // The bill date is read again now, but the due date keeps the form's opening time. A form left
    // open past midnight therefore gives a term of 29 days. The check above ensures the parsed
    // amount is at least 1.
    const Json body = newLedgerBillBody(kind, page->branchId(), party->currentData().toString(),
                                        number->text().trimmed(), financeDay(ledgerLocalNow(*page)), dueDate,
                                        parsePlainRupiah(amount->text()).value_or(0), description->text().trimmed());
    std::optional<QString> failure;
    // Any std::exception from the write is turned into notice text instead of leaving the
    // coroutine.
    try {
        auto writing = page->workspace().sync().financialWrite(kind.collection, body);
        co_await std::move(writing);
    } catch (const std::exception& error) {
        failure = financeFailureText(error);
    }
    if (!page)
        co_return;
    if (failure) {
        page->notice(QStringLiteral("Tagihan belum tersimpan: ") + *failure);
        co_return;
    }
    // Only a successful write reloads the page, so the new bill shows up in the list.
    auto reloading = page->load();
    co_await std::move(reloading);
}

// The parameters are taken by value, so they stay valid while the coroutine is suspended on the
// dialog.
QCoro::Task<> exportLedgerForParty(QPointer<FinancialManagementPage> page, QString report, QString partyId,
                                   QList<Json> partyRows)
{
    if (!page)
        co_return;
    auto asking = askLedgerFormat(page->window(), page->languageCode() == QLatin1String("en"));
    const std::optional<QString> format = co_await std::move(asking);
    // The export is also skipped when the page is no longer visible after the dialog closes.
    if (!format || !page || !page->isVisible())
        co_return;
    ReportExportScope scope;
    scope.partyId = partyId;
    scope.partyRows = std::move(partyRows);
    // The format is appended to the report name; for example, report "summary" with PDF becomes
    // "summary:pdf".
    auto exporting = page->exportReport(report + QLatin1Char(':') + *format, std::move(scope));
    co_await std::move(exporting);
}

}  // namespace tessaly
