/*
 * Runs the general-ledger actions of the financial page as coroutines. These post a two-line
 * manual journal, prepare default accounts locally and then on the server, lock the month of the
 * period end, and close a fiscal year. Each task holds the page as a QPointer and re-checks it
 * after its awaits, because the page can be destroyed while a dialog or request is pending. Year
 * closing chains a year dialog, a server readiness read, two dialogs, an owner authorization and
 * the close write. It reloads the page when the server reports the year closed. Exceptions from
 * closeReadyYear are caught in closeFiscalYear, which reports them as one notice.
 */
#include "pages/financial/general_ledger_actions.h"

#include "core/clock.h"
#include "core/text_format.h"
#include "core/timestamp.h"
#include "data/database/finance_store.h"
#include "data/database/local_database.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_values.h"
#include "ui/backdrop_dialog.h"
#include "ui/confirm_dialog.h"
#include "ui/form_field.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QDate>
#include <QDateTime>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// The body width is passed through fitCardToBody before it is fixed on the dialog body.
const int kYearDialogBodyWidth = 400;

// The combo text is "code · name". The account id is stored separately as item data, so two
// identical texts still post distinct accounts.
QString ledgerAccountChoiceText(const Json& account)
{
    return jsonMemberText(account, "code") + QStringLiteral(" · ") + jsonMemberText(account, "name");
}

class ClosingYearDialog final : public BackdropDialog {
public:
    ClosingYearDialog(QWidget* window, int prefilledYear, const QString& languageCode)
        : BackdropDialog(window, financeLabel(QStringLiteral("Periksa tutup tahun"), languageCode))
    {
        setObjectName(QStringLiteral("closingYearDialog"));
        FieldOptions options;
        options.number = true;
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kGrid * 3 / 2);
        m_field = new FormField(QStringLiteral("Tahun kalender"), options);
        m_field->setObjectName(QStringLiteral("closingYearField"));
        m_field->setText(QString::number(prefilledYear));
        column->addWidget(m_field);
        m_message = new QLabel;
        m_message->setObjectName(QStringLiteral("closingYearMessage"));
        theme::setRole(m_message, "error");
        m_message->hide();
        column->addWidget(m_message);
        auto* note = new QLabel(
            QStringLiteral("Semua cabang harus memiliki 12 arsip tutup bulanan pusat. Jurnal tahun tersebut akan "
                           "dikunci dan laba dipindahkan ke akun Laba Ditahan."));
        note->setWordWrap(true);
        column->addWidget(note);
        body->setFixedWidth(fitCardToBody(kYearDialogBodyWidth));
        setBody(body);
        const DialogButtons buttons =
            addMainButtons(QStringLiteral("closingYearCancel"), QStringLiteral("closingYearReview"));
        buttons.cancel->setText(financeLabel(QStringLiteral("Batal"), languageCode));
        buttons.main->setText(financeLabel(QStringLiteral("Periksa"), languageCode));
        // The text is trimmed and must parse as an int. If it does not, the error label appears
        // and the dialog stays open. A valid year is stored before accept, so year() can read it
        // after finished.
        connect(buttons.main, &QPushButton::clicked, this, [this] {
            bool whole = false;
            const int year = m_field->text().trimmed().toInt(&whole);
            if (!whole) {
                m_message->setText(QStringLiteral("Isi tahun dengan bilangan bulat, misalnya 2024."));
                m_message->show();
                return;
            }
            m_year = year;
            accept();
        });
    }

    // Stays empty unless the main button accepted a whole number.
    std::optional<int> year() const { return m_year; }

private:
    FormField* m_field = nullptr;
    QLabel* m_message = nullptr;
    std::optional<int> m_year;
};

// page must be non-null on entry, because window() is called before the await. The result is true
// only if the user confirmed and the page still exists afterwards, so callers need no separate
// page check.
QCoro::Task<bool> askLedgerQuestion(QPointer<FinancialManagementPage> page, ConfirmQuestion question)
{
    auto asking = askConfirmation(page->window(), std::move(question));
    const bool yes = co_await std::move(asking);
    co_return yes&& page;
}

// Readiness, confirmation, verification and the close of one year; failures pass to the caller.
QCoro::Task<> closeReadyYear(QPointer<FinancialManagementPage> page, int year)
{
    const QString yearText = QString::number(year);
    // The path embeds the year, for example 2024 gives "/ledger/years/2024/readiness".
    auto reading = page->workspace().sync().financialMap(QStringLiteral("/ledger/years/%1/readiness").arg(year));
    const Json readiness = co_await std::move(reading);
    if (!page)
        co_return;
    // Anything other than JSON true counts as not ready, including a missing member, false or the
    // text "true". The dialog that follows has only a confirm button, and its answer is ignored.
    if (jsonMember(readiness, "ready") != Json(true)) {
        auto telling = askLedgerQuestion(page, {.name = QStringLiteral("yearNotReady"),
                                                .title = page->label(QStringLiteral("Tahun belum siap ditutup")),
                                                .text = yearNotReadyText(readiness),
                                                .cancelText = {},
                                                .confirmText = page->label(QStringLiteral("Tutup")),
                                                .confirmIcon = {}});
        co_await std::move(telling);
        co_return;
    }
    // The second dialog states the archive and branch counts from the readiness answer. Cancelling
    // it, or losing the page, ends the task without a notice.
    auto confirming = askLedgerQuestion(
        page, {.name = QStringLiteral("yearClose"),
               .title = QStringLiteral("Kunci tahun ") + yearText + QLatin1Char('?'),
               .text = jsonText(jsonMember(readiness, "monthlyArchives")) + QStringLiteral(" arsip bulanan untuk ") +
                       jsonText(jsonMember(readiness, "branches")) +
                       QStringLiteral(" cabang lengkap. Setelah ditutup, jurnal bertanggal ") + yearText +
                       QStringLiteral(" tidak dapat ditambah. Pastikan seluruh perangkat telah sinkron dan saldo "
                                      "telah direkonsiliasi."),
               .cancelText = page->label(QStringLiteral("Batal")),
               .confirmText = page->label(QStringLiteral("Lanjut verifikasi")),
               .confirmIcon = QStringLiteral("lock")});
    if (!co_await std::move(confirming))
        co_return;
    // Owner authorization under the code "YEAR_CLOSING". If no token comes back, the task ends
    // without a notice.
    auto authorizing =
        page->authorizeSensitiveAction(QStringLiteral("YEAR_CLOSING"), QStringLiteral("Tutup tahun ") + yearText +
                                                                           QStringLiteral(" memerlukan verifikasi "
                                                                                          "TOTP Pemilik."));
    const std::optional<QString> token = co_await std::move(authorizing);
    if (!token || !page)
        co_return;
    // The authorization token is sent with the close request.
    auto closing =
        page->workspace().sync().financialWrite(QStringLiteral("/ledger/years/close"), Json{{"year", year}}, *token);
    const Json answer = co_await std::move(closing);
    if (!page)
        co_return;
    // Either flag set to true counts as success, so closing an already closed year also shows the
    // notice and reloads. Any other answer only shows a notice that the close is unconfirmed.
    if (jsonMember(answer, "closed") == Json(true) || jsonMember(answer, "alreadyClosed") == Json(true)) {
        page->notice(QStringLiteral("Tahun ") + yearText +
                     QStringLiteral(" sudah dikunci. Unduh laporan Tutup Tahun untuk arsip."));
        auto reloading = page->load();
        co_await std::move(reloading);
        co_return;
    }
    page->notice(QStringLiteral("Penutupan tahun belum dikonfirmasi server."));
}

}  // namespace

QString yearNotReadyText(const Json& readiness)
{
    // Each reason is converted with jsonText and the reasons are joined as a bullet list. For
    // example ["a","b"] gives "• a\n• b". A missing, non-array or empty list gives a generic
    // prompt instead.
    QStringList reasons;
    const Json& listed = jsonMember(readiness, "reasons");
    if (listed.is_array()) {
        for (const Json& reason : listed)
            reasons << jsonText(reason);
    }
    if (reasons.isEmpty())
        return QStringLiteral("Periksa arsip dan jurnal.");
    return QStringLiteral("• ") + reasons.join(QStringLiteral("\n• "));
}

QCoro::Task<std::optional<int>> askClosingYear(QWidget* window, int prefilledYear, QString languageCode)
{
    auto* dialog = new ClosingYearDialog(window, prefilledYear, languageCode);
    // open() shows the dialog without a local event loop. The coroutine resumes when finished is
    // emitted.
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    // The year is read before deleteLater, which only removes the dialog once control returns to
    // the event loop.
    const std::optional<int> year = dialog->year();
    // The year field goes with the dialog.
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return year;
}

QCoro::Task<> createJournal(QPointer<FinancialManagementPage> page)
{
    // The account list is copied, so the choices stay fixed while the form is open.
    const QList<Json> accounts = page->state().ledgerAccounts;
    // At least two accounts are needed, because the debit and credit accounts must differ.
    if (accounts.size() < 2) {
        page->notice(QStringLiteral("Siapkan minimal dua akun terlebih dahulu"));
        co_return;
    }
    FinanceFormFields fields;
    auto* document = fields.add(new FormField(QStringLiteral("Nomor dokumen (opsional)")));
    document->setObjectName(QStringLiteral("journalDocument"));
    focusWhenShown(document);
    auto* description = fields.add(new FormField(QStringLiteral("Keterangan")));
    description->setObjectName(QStringLiteral("journalDescription"));
    FieldOptions amountOptions;
    amountOptions.number = true;
    amountOptions.decimal = true;
    auto* amount = fields.add(new FormField(QStringLiteral("Jumlah"), amountOptions));
    amount->setObjectName(QStringLiteral("journalAmount"));
    QComboBox* debit = fields.addChoice(QStringLiteral("journalDebit"), QStringLiteral("Akun debit"));
    QComboBox* credit = fields.addChoice(QStringLiteral("journalCredit"), QStringLiteral("Akun kredit"));
    for (QComboBox* choice : {debit, credit}) {
        for (const Json& account : accounts)
            choice->addItem(ledgerAccountChoiceText(account), jsonMemberText(account, "id"));
    }
    // Preselects the first two accounts, so the accounts part of the check passes until the user
    // changes it.
    debit->setCurrentIndex(0);
    credit->setCurrentIndex(1);
    // The check re-reads the fields each time it runs. The amount must parse as a whole rupiah of
    // at least 1, and the two chosen account ids must differ.
    auto check = financeFormCheck([amount, debit, credit] {
        QStringList refusals;
        const std::optional<qint64> typed = parseTypedRupiah(amount->text());
        if (!typed || *typed < 1)
            refusals << QStringLiteral("Isi jumlah dalam rupiah bulat lebih dari 0, misalnya 1.500");
        if (debit->currentData() == credit->currentData())
            refusals << QStringLiteral("Akun debit dan akun kredit harus berbeda");
        return refusals;
    });
    auto asking = page->form(QStringLiteral("Jurnal Baru"), fields.all(), std::move(check));
    const bool saved = co_await std::move(asking);
    if (!saved || !page)
        co_return;
    // Parsed again after the form is accepted. The check already required at least 1, so
    // value_or(0) only unwraps the optional.
    const qint64 value = parseTypedRupiah(amount->text()).value_or(0);
    const QString memo = description->text().trimmed();
    // Two balancing lines with the same memo. For example, 1500 gives debit 1500 and credit 0 on
    // the first account, and debit 0 and credit 1500 on the second.
    Json lines = Json::array();
    lines.push_back(Json{{"accountId", debit->currentData().toString().toStdString()},
                         {"debit", value},
                         {"credit", 0},
                         {"memo", memo.toStdString()}});
    lines.push_back(Json{{"accountId", credit->currentData().toString().toStdString()},
                         {"debit", 0},
                         {"credit", value},
                         {"memo", memo.toStdString()}});
    Json body = Json::object();
    body["entryDate"] = financeToday(*page).toString(Qt::ISODate).toStdString();
    body["documentNumber"] = document->text().trimmed().toStdString();
    body["description"] = memo.toStdString();
    body["sourceType"] = "MANUAL";
    body["lines"] = std::move(lines);
    // The failure text is kept and reported only after the page check, because the page may be
    // gone once the write returns.
    std::optional<QString> failure;
    try {
        auto posting = page->workspace().sync().financialWrite(QStringLiteral("/ledger/journals"), std::move(body));
        co_await std::move(posting);
    } catch (const std::exception& error) {
        failure = financeFailureText(error);
    }
    if (!page)
        co_return;
    if (failure) {
        page->notice(QStringLiteral("Jurnal belum diposting: ") + *failure);
        co_return;
    }
    page->notice(QStringLiteral("Jurnal berhasil diposting"));
    // The page reloads only after a successful post.
    auto reloading = page->load();
    co_await std::move(reloading);
}

QCoro::Task<> createDefaultAccounts(QPointer<FinancialManagementPage> page)
{
    // Default accounts are ensured in the local database first, so they exist even if the server
    // later refuses.
    FinanceStore finance = page->workspace().database().finance();
    auto ensuring = finance.ensureDefaultLedgerAccounts();
    co_await std::move(ensuring);
    if (!page)
        co_return;
    std::optional<bool> done;
    QString refusal;
    try {
        auto asking = page->workspace().sync().financialAction(QStringLiteral("/ledger/accounts/defaults"));
        // An exception leaves done empty and fills refusal. An empty answer also leaves done
        // empty, but with an empty refusal text.
        done = co_await std::move(asking);
    } catch (const std::exception& error) {
        refusal = financeFailureText(error);
    }
    if (!page)
        co_return;
    // With no answer, only the local fallback is loaded instead of a full load.
    if (!done) {
        page->notice(QStringLiteral("Akun standar tersedia lokal; server menolak permintaan: ") + refusal);
        auto falling = page->loadLocalFallback();
        co_await std::move(falling);
        co_return;
    }
    // true and false both count as answers. Each gets its own notice, then a full reload.
    page->notice(*done ? QStringLiteral("Akun standar berhasil disiapkan")
                       : QStringLiteral("Akun standar disimpan lokal; menunggu sinkronisasi"));
    auto reloading = page->load();
    co_await std::move(reloading);
}

QCoro::Task<> lockPeriod(QPointer<FinancialManagementPage> page)
{
    // The month comes from the period end, not from today. For example, a period ending 2024-03-31
    // gives "3/2024" and sends year 2024, month 3.
    const QDate end = page->state().periodEnd.date();
    const QString month = QStringLiteral("%1/%2").arg(end.month()).arg(end.year());
    auto confirming = askLedgerQuestion(page, {.name = QStringLiteral("lockPeriod"),
                                               .title = page->label(QStringLiteral("Kunci periode?")),
                                               .text = QStringLiteral("Jurnal bulan ") + month +
                                                       QStringLiteral(" tidak dapat ditambah setelah dikunci."),
                                               .cancelText = page->label(QStringLiteral("Batal")),
                                               .confirmText = page->label(QStringLiteral("Kunci")),
                                               .confirmIcon = QStringLiteral("lock")});
    if (!co_await std::move(confirming))
        co_return;
    std::optional<QString> failure;
    try {
        auto locking = page->workspace().sync().financialWrite(QStringLiteral("/ledger/periods/lock"),
                                                               Json{{"year", end.year()}, {"month", end.month()}});
        co_await std::move(locking);
    } catch (const std::exception& error) {
        failure = financeFailureText(error);
    }
    if (!page)
        co_return;
    // A single notice covers both outcomes, and no reload follows either of them.
    page->notice(failure ? QString(QStringLiteral("Periode belum dikunci: ") + *failure)
                         : QString(QStringLiteral("Periode ") + month + QStringLiteral(" telah dikunci")));
}

QCoro::Task<> closeFiscalYear(QPointer<FinancialManagementPage> page)
{
    // Prefills the year before financeToday's year, for example 2025 gives 2024.
    auto asking = askClosingYear(page->window(), financeToday(*page).year() - 1, page->languageCode());
    const std::optional<int> year = co_await std::move(asking);
    if (!year || !page)
        co_return;
    std::optional<QString> failure;
    // Exceptions from the readiness read, the authorization or the close write inside
    // closeReadyYear all surface here as one failure notice.
    try {
        auto closing = closeReadyYear(page, *year);
        co_await std::move(closing);
    } catch (const std::exception& error) {
        failure = financeFailureText(error);
    }
    // The failure notice is shown only if the page still exists.
    if (failure && page)
        page->notice(QStringLiteral("Tutup tahun gagal: ") + *failure);
}

}  // namespace tessaly
