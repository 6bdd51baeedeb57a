/*
 * Shows the page's price rules as cards and routes their actions. The constructor wires the add
 * button to submitPriceRule, the card buttons to decidePriceRule with the clicked row's JSON, and
 * the page's stateChanged signal to a reload from state().priceRules. cardOf is a pure conversion
 * from one rule row to a card, and retranslate resets the fixed texts on a language change.
 */
#include "pages/commercial/price_rules_tab.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "domain/json_reading.h"
#include "pages/commercial/commercial_cards.h"
#include "pages/commercial/commercial_management_page.h"
#include "pages/commercial/commercial_pieces.h"
#include "pages/commercial/commercial_values.h"
#include "pages/commercial/price_rule_actions.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QListView>
#include <QPushButton>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

const QColor kApprovedChip{0xDC, 0xFA, 0xE6};
const QColor kRejectedChip{0xFE, 0xE4, 0xE2};
const QColor kWaitingChip{0xFE, 0xF0, 0xC7};

}  // namespace

// m_add is built before m_heading because the heading takes it. This depends on m_add being
// declared before m_heading in the class.
PriceRulesTab::PriceRulesTab(CommercialManagementPage& page, QWidget* parent)
    : QWidget(parent),
      m_page(page),
      m_add(commercialAddButton(QStringLiteral("priceRuleAdd"))),
      m_heading(new CommercialHeading(QStringLiteral("price_change"), m_add)),
      m_cards(new CommercialCardList(QStringLiteral("priceRuleList"), &PriceRulesTab::cardOf))
{
    setObjectName(QStringLiteral("pricesTab"));
    arrangeCommercialTab(this, m_heading, m_cards);

    // The coroutines get a QPointer so they can notice the page being destroyed while they wait.
    const QPointer<CommercialManagementPage> pagePointer(&page);
    connect(m_add, &QPushButton::clicked, this,
            [pagePointer] { runAction(QStringLiteral("submit a price rule"), submitPriceRule(pagePointer)); });
    // The row is looked up in the model when the click happens, and a copy of that rule's JSON
    // goes to the coroutine. "approve" maps to APPROVED and any other button name maps to
    // REJECTED.
    connect(m_cards->delegate(), &CommercialCardDelegate::buttonClicked, this,
            [this, pagePointer](int row, const QString& name, const QPoint&) {
                runAction(QStringLiteral("decide a price rule"),
                          decidePriceRule(pagePointer, m_cards->model()->rows().at(row),
                                          name == QLatin1String("approve") ? QStringLiteral("APPROVED")
                                                                           : QStringLiteral("REJECTED")));
            });
    // Every state change replaces all cards with the current price rules.
    connect(&m_page, &CommercialManagementPage::stateChanged, this,
            [this] { m_cards->showRows(m_page.state().priceRules); });
    retranslate();
    m_cards->showRows(m_page.state().priceRules);
}

QListView* PriceRulesTab::list() const
{
    return m_cards->view();
}

CommercialCardModel* PriceRulesTab::model() const
{
    return m_cards->model();
}

// The product name falls back to the product id. The scope lists the branch (or "Semua cabang"),
// then the tier and customer only when present, then the minimum quantity.
CommercialCard PriceRulesTab::cardOf(const Json& rule)
{
    QString product = jsonTextOrEmpty(jsonMember(rule, "product_name"));
    if (product.isEmpty())
        product = jsonTextOrEmpty(jsonMember(rule, "product_id"));
    QStringList scope;
    const QString branch = jsonTextOrEmpty(jsonMember(rule, "branch_name"));
    scope.append(branch.isEmpty() ? QStringLiteral("Semua cabang") : branch);
    const QString tier = jsonTextOrEmpty(jsonMember(rule, "customer_tier"));
    if (!tier.isEmpty())
        scope.append(QStringLiteral("Tier ") + tier);
    const QString customer = jsonTextOrEmpty(jsonMember(rule, "customer_name"));
    if (!customer.isEmpty())
        scope.append(customer);
    scope.append(QStringLiteral("Minimum ") + commercial::quantity(jsonMember(rule, "minimum_quantity")));
    // A sync_status of "pending" marks a row kept locally that is still waiting for sync; its
    // period line gets a note saying so.
    const bool pending = jsonTextOrEmpty(jsonMember(rule, "sync_status")) == QLatin1String("pending");
    QString period = commercial::localRuleStart(jsonMember(rule, "valid_from")) + QStringLiteral(" s.d. ") +
                     commercial::inclusiveRuleEnd(jsonMember(rule, "valid_until"));
    if (pending)
        period += QStringLiteral(" · lokal, menunggu sinkronisasi");

    CommercialCard card;
    card.icon = QStringLiteral("sell");
    card.title = product + QStringLiteral(" · ") + commercial::rupiah(jsonMember(rule, "unit_price"));
    card.subtitle = scope.join(QStringLiteral(" · ")) + QLatin1Char('\n') + period;
    card.tappable = false;
    const QString status = jsonTextOrEmpty(jsonMember(rule, "status"));
    // Approve and reject buttons appear only for a PENDING rule that is neither waiting for sync
    // nor marked local_only. Every other row ends with a status chip instead, so a local PENDING
    // row shows "Menunggu", and an unknown status is shown as written with the waiting colour.
    if (status != QLatin1String("PENDING") || pending || commercial::isTrue(jsonMember(rule, "local_only"))) {
        if (status == QLatin1String("PENDING"))
            card.chip = QStringLiteral("Menunggu");
        else if (status == QLatin1String("APPROVED"))
            card.chip = QStringLiteral("Disetujui");
        else if (status == QLatin1String("REJECTED"))
            card.chip = QStringLiteral("Ditolak");
        else
            card.chip = status;
        card.chipColour = status == QLatin1String("APPROVED")   ? kApprovedChip
                          : status == QLatin1String("REJECTED") ? kRejectedChip
                                                                : kWaitingChip;
        return card;
    }
    // The button names must match the "approve" test in the constructor; "reject" reaches the
    // REJECTED branch.
    card.buttons = {{QStringLiteral("approve"), QStringLiteral("check"), QStringLiteral("Setujui"), true},
                    {QStringLiteral("reject"), QStringLiteral("close"), QStringLiteral("Tolak"), true}};
    return card;
}

void PriceRulesTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void PriceRulesTab::retranslate()
{
    m_add->setText(tx(QStringLiteral("Aturan Harga"), QStringLiteral("Price rules")));
    m_heading->setTexts(QStringLiteral("Harga Bertingkat & Terjadwal"),
                        QStringLiteral("Harga per cabang, tier pelanggan, dan jumlah grosir dengan persetujuan."));
    m_cards->setEmptyMessage(QStringLiteral("Belum ada aturan harga bertingkat atau terjadwal."));
}

}  // namespace tessaly

#include "moc_price_rules_tab.cpp"
