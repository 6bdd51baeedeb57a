/*
 * Shows a modal cash-count dialog and turns the typed text into a whole amount. CashCountDialog
 * builds one field with a currency prefix. Its save button runs readCashCount, keeps the reading
 * for amount(), and accepts only when a digit was found. runCashCountDialog opens the dialog
 * without blocking and awaits its finished signal. It reads the amount before scheduling deletion
 * and returns it only when the result was Accepted.
 */
#include "pages/financial/book_closing_dialogs.h"

#include "pages/financial/financial_values.h"
#include "ui/backdrop_dialog.h"
#include "ui/form_widgets.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <qcoro/qcorosignal.h>

#include <limits>

namespace tessaly {

namespace {

const int kCashCountBodyWidth = 360;

class CashCountDialog final : public BackdropDialog {
public:
    CashCountDialog(QWidget* window, const QString& languageCode)
        : BackdropDialog(window, financeLabel(QStringLiteral("Hitung kas fisik"), languageCode))
    {
        setObjectName(QStringLiteral("cashCountDialog"));
        const DialogButtons buttons =
            addMainButtons(QStringLiteral("cashCountCancel"), QStringLiteral("cashCountSave"));
        buttons.cancel->setText(financeLabel(QStringLiteral("Batal"), languageCode));
        buttons.main->setText(escapeMnemonic(financeLabel(QStringLiteral("Simpan & Tutup"), languageCode)));
        // Saving with no digit leaves the dialog open. A reading whose digits overflow still sets
        // hasDigits, so the dialog accepts and amount() comes back empty.
        connect(buttons.main, &QPushButton::clicked, this, [this] {
            m_reading = readCashCount(m_field->text());
            if (m_reading.hasDigits)
                accept();
        });

        auto* input = new QWidget;
        auto* line = new QHBoxLayout(input);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(theme::kGrid / 2);
        auto* prefix = new QLabel(QStringLiteral("Rp "));
        prefix->setObjectName(QStringLiteral("cashCountPrefix"));
        line->addWidget(prefix);
        m_field = new QLineEdit;
        m_field->setObjectName(QStringLiteral("cashCountField"));
        m_field->setInputMethodHints(Qt::ImhPreferNumbers);
        m_field->setMinimumHeight(40);
        line->addWidget(m_field, 1);
        QWidget* field = captionedField(QStringLiteral("Jumlah uang tunai terhitung"), input);
        field->setFixedWidth(fitCardToBody(kCashCountBodyWidth));
        setBody(field);
        m_field->setFocus();
    }

    std::optional<qint64> amount() const { return m_reading.amount; }

private:
    QLineEdit* m_field = nullptr;
    CashCountReading m_reading;
};

}  // namespace

CashCountReading readCashCount(const QString& text)
{
    CashCountReading reading;
    qint64 amount = 0;
    bool fits = true;
    // Every non-digit, separators and signs included, is skipped: "1.500" reads as 1500 and "-20"
    // as 20.
    for (const QChar character : text) {
        if (character < QLatin1Char('0') || character > QLatin1Char('9'))
            continue;
        reading.hasDigits = true;
        const int digit = character.unicode() - '0';
        // The bound is checked before multiplying. With amount 922337203685477580 and digit 8,
        // (max − 8) / 10 is 922337203685477579, so the next step would overflow and fits turns
        // false. With digit 7 the bound is 922337203685477580 and the result is exactly the
        // maximum. Later digits are still scanned but no longer added.
        if (fits && amount > (std::numeric_limits<qint64>::max() - digit) / 10)
            fits = false;
        if (fits)
            amount = amount * 10 + digit;
    }
    if (reading.hasDigits && fits)
        reading.amount = amount;
    return reading;
}

QCoro::Task<std::optional<qint64>> runCashCountDialog(QWidget* window, QString languageCode)
{
    auto* dialog = new CashCountDialog(window, languageCode);
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    // The reading is taken before deleteLater while the dialog still exists, but it is returned
    // only when the dialog was accepted.
    const std::optional<qint64> amount = dialog->amount();
    // The field goes with the dialog.
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return amount;
}

}  // namespace tessaly
