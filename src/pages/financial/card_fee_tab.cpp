/*
 * Builds the card-fee tab on the shared card-tab view and turns each fee record into a display
 * card. cardFeeTab gives FinanceCardTab its names and texts, a selector for the state's cardFees
 * list, and cardFeeCard as the builder. It then places a subheading under the heading. The
 * subheading relabels itself on every page state change and language change, and hides while the
 * fee list is empty.
 */
#include "pages/financial/card_fee_tab.h"

#include "domain/json_reading.h"
#include "pages/financial/finance_card_tab.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_values.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QLabel>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// "MDR kartu · biaya internal toko" above the fees, while there are any.
class CardFeeSubheading final : public QLabel {
public:
    CardFeeSubheading(FinancialManagementPage& page, QWidget* parent) : QLabel(parent), m_page(page)
    {
        setObjectName(QStringLiteral("cardFeeSubheading"));
        theme::setRole(this, "title");
        // Following stateChanged keeps the visibility in step with the fee list. The immediate
        // refresh applies the current state before any change arrives.
        connect(&page, &FinancialManagementPage::stateChanged, this, &CardFeeSubheading::refresh);
        refresh();
    }

protected:
    void changeEvent(QEvent* event) override
    {
        if (event->type() == QEvent::LanguageChange)
            refresh();
        // The base handler still runs so QLabel handles the event as usual.
        QLabel::changeEvent(event);
    }

private:
    FinancialManagementPage& m_page;

    void refresh()
    {
        setText(m_page.label(QStringLiteral("MDR kartu · biaya internal toko")));
        setVisible(!m_page.state().cardFees.isEmpty());
    }
};

}  // namespace

CommercialCard cardFeeCard(const Json& fee)
{
    const Json& acquirer = jsonMember(fee, "acquirer");
    const QString acquirerText = jsonTextOrEmpty(acquirer);
    const Json& gross = jsonMemberOr(fee, "gross_amount", "grossAmount");
    const Json& amount = jsonMemberOr(fee, "fee_amount", "feeAmount");
    const Json& status = jsonMember(fee, "sync_status");
    CommercialCard card;
    card.icon = QStringLiteral("credit_card");
    // An acquirer that is empty or only whitespace falls back to "Acquirer". Any other text is
    // shown untrimmed.
    card.title = (acquirerText.trimmed().isEmpty() ? QStringLiteral("Acquirer") : acquirerText) +
                 QStringLiteral(" · ") + jsonTextOrEmpty(jsonMemberOr(fee, "sale_id", "saleId"));
    // Net is derived here as gross minus fee: gross 100000 and fee 1800 give a net of 98200.
    card.subtitle = QStringLiteral("Bruto ") + money(gross) + QStringLiteral(" · MDR ") + money(amount) +
                    QStringLiteral(" · Bersih ") + money(Json(numValue(gross) - numValue(amount))) +
                    QStringLiteral("\nTidak dibebankan ke pelanggan · ") +
                    (status.is_null() ? QStringLiteral("tersimpan") : jsonText(status));
    card.trailing = money(amount);
    // Fee cards only display figures and do not respond to taps.
    card.tappable = false;
    return card;
}

QWidget* cardFeeTab(FinancialManagementPage& page)
{
    auto* tab = new FinanceCardTab(
        page, {QStringLiteral("cardFeeTab"), QStringLiteral("Biaya MDR Kartu"),
               QStringLiteral("Biaya yang dicatat kasir dari bukti transaksi EDC; bukan rekonsiliasi otomatis bank."),
               QStringLiteral("credit_card"), QString(), QStringLiteral("cardFeeList"),
               QStringLiteral("Belum ada biaya MDR kartu pada periode ini."),
               [](const FinancialPageState& state) -> const QList<Json>& { return state.cardFees; },
               [](const Json& fee, const QString&) { return cardFeeCard(fee); }});
    tab->addUnderHeading(new CardFeeSubheading(page, tab));
    return tab;
}

}  // namespace tessaly
