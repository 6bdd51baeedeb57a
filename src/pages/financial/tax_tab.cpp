/*
 * Builds the financial page's tax tab: a heading with an add button, the tax rules and the tax
 * report rows as cards, and an empty notice when there are no rules. refresh copies the page's
 * taxRules and taxReport into two FinanceRowList views, and it runs on every stateChanged and on
 * language changes. The add button starts createTaxRule, a coroutine that asks for name, branch,
 * product, rate and price inclusiveness, and then posts the rule. It then reloads the page, so the
 * new rule arrives through the same refresh path.
 */
#include "pages/financial/tax_tab.h"

#include "core/clock.h"
#include "core/timestamp.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "pages/financial/central_server_need.h"
#include "pages/financial/finance_row_list.h"
#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_pieces.h"
#include "pages/financial/financial_values.h"
#include "pages/financial/owner_tab_pieces.h"
#include "ui/form_field.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include <nlohmann/json.hpp>

namespace tessaly {

CommercialCard taxRuleCard(const Json& rule)
{
    // A null branch_id or product_id means the rule covers all branches or all products; a
    // non-null id is shown as its raw text.
    const Json& branch = jsonMember(rule, "branch_id");
    const Json& product = jsonMember(rule, "product_id");
    CommercialCard card;
    card.icon = QStringLiteral("percent");
    card.title =
        jsonMemberText(rule, "name") + QStringLiteral(" · ") + jsonMemberText(rule, "rate_percent") + QLatin1Char('%');
    card.subtitle = (branch.is_null() ? QStringLiteral("Semua cabang") : jsonText(branch)) + QStringLiteral(" · ") +
                    (product.is_null() ? QStringLiteral("Semua produk") : jsonText(product)) + QStringLiteral(" · ") +
                    (jsonMember(rule, "price_inclusive") == Json(true) ? QStringLiteral("Harga termasuk pajak")
                                                                       : QStringLiteral("Pajak ditambahkan"));
    const bool active = jsonMember(rule, "active") == Json(true);
    card.chip = active ? QStringLiteral("Aktif") : QStringLiteral("Nonaktif");
    card.chipColour = active ? QColor(0xD7, 0xF0, 0xE3) : QColor(0xE8, 0xEB, 0xF0);
    card.tappable = false;
    return card;
}

CommercialCard taxReportCard(const Json& row)
{
    CommercialCard card;
    card.icon = QStringLiteral("receipt_long");
    card.title = jsonMemberText(row, "date") + QStringLiteral(" · ") + jsonMemberText(row, "transactions") +
                 QStringLiteral(" transaksi");
    card.subtitle = QStringLiteral("Dasar pengenaan ") + money(jsonMember(row, "taxable_base"));
    card.trailing = money(jsonMember(row, "tax"));
    card.tappable = false;
    return card;
}

std::optional<double> taxRatePercent(const QString& text)
{
    bool number = false;
    // A comma is accepted as the decimal separator: " 12,5 " gives 12.5. Empty or non-numeric
    // text, infinity, NaN, and values below 0 or above 100 give nullopt.
    const double rate = QString(text.trimmed()).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&number);
    if (!number || !std::isfinite(rate) || rate < 0 || rate > 100)
        return std::nullopt;
    return rate;
}

QCoro::Task<> createTaxRule(QPointer<FinancialManagementPage> page)
{
    FinanceFormFields fields;
    auto* name = fields.add(new FormField(QStringLiteral("Nama pajak")));
    name->setObjectName(QStringLiteral("taxName"));
    name->setText(QStringLiteral("PPN"));
    focusWhenShown(name);
    QComboBox* branch = fields.addChoice(QStringLiteral("taxBranch"), QStringLiteral("Cabang"));
    // An empty id stands for all branches and becomes a JSON null in the body.
    branch->addItem(page->label(QStringLiteral("Semua cabang")), QString());
    for (const Branch& option : page->workspace().data().branchList)
        branch->addItem(option.name, option.id);
    branch->setCurrentIndex(0);
    auto* product = fields.add(new FormField(QStringLiteral("ID produk (kosong = semua)")));
    product->setObjectName(QStringLiteral("taxProduct"));
    FieldOptions rateOptions;
    rateOptions.number = true;
    rateOptions.decimal = true;
    auto* rate = fields.add(new FormField(QStringLiteral("Tarif persen"), rateOptions));
    rate->setObjectName(QStringLiteral("taxRate"));
    rate->setText(QStringLiteral("11"));
    auto* inclusive = fields.add(new QCheckBox(page->label(QStringLiteral("Harga sudah termasuk pajak"))));
    inclusive->setObjectName(QStringLiteral("taxInclusive"));
    inclusive->setMinimumHeight(40);
    // The check lists every problem at once and uses the same rate parser as the body below, so
    // the two agree on what counts as a rate.
    auto check = financeFormCheck([name, rate] {
        QStringList refusals;
        if (name->text().trimmed().isEmpty())
            refusals << QStringLiteral("Isi nama pajak");
        if (!taxRatePercent(rate->text()))
            refusals << QStringLiteral("Tarif persen harus berupa angka dari 0 sampai 100");
        return refusals;
    });
    auto asking = page->form(QStringLiteral("Aturan Pajak"), fields.all(), std::move(check));
    const bool saved = co_await std::move(asking);
    if (!saved || !page)
        co_return;
    // The rate is parsed again after the save, and value_or(0) only covers text that the check
    // already refuses.
    const double percent = taxRatePercent(rate->text()).value_or(0);
    const QString branchId = branch->currentData().toString();
    const QString productId = product->text().trimmed();
    Json body = Json::object();
    // Empty branch or product ids are sent as null, which matches how taxRuleCard reads null as
    // all branches or products.
    body["branchId"] = branchId.isEmpty() ? Json() : Json(branchId.toStdString());
    body["productId"] = productId.isEmpty() ? Json() : Json(productId.toStdString());
    body["name"] = name->text().trimmed().toStdString();
    // Whole rates go as integers and fractional ones as doubles: 11 is sent as 11, not 11.0, and
    // 12.5 stays 12.5.
    body["ratePercent"] = percent == std::floor(percent) ? Json(qint64(percent)) : Json(percent);
    body["priceInclusive"] = inclusive->isChecked();
    body["active"] = true;
    // effectiveFrom is today's local date from the workspace clock, written as yyyy-MM-dd.
    body["effectiveFrom"] = QDateTime::fromMSecsSinceEpoch(epochMillis(page->workspace().clock().now()))
                                .toLocalTime()
                                .date()
                                .toString(Qt::ISODate)
                                .toStdString();
    std::optional<QString> failure;
    try {
        auto creating = page->workspace().sync().financialWrite(QStringLiteral("/taxes/rules"), std::move(body));
        co_await std::move(creating);
    } catch (const std::exception& error) {
        failure = financeFailureText(error);
    }
    if (!page)
        co_return;
    // On failure no reload happens and the tab keeps its current rows.
    if (failure) {
        page->notice(QStringLiteral("Aturan pajak belum dibuat: ") + *failure);
        co_return;
    }
    page->notice(QStringLiteral("Aturan pajak berhasil dibuat"));
    auto reloading = page->load();
    co_await std::move(reloading);
}

TaxTab::TaxTab(FinancialManagementPage& page, QWidget* parent)
    : QWidget(parent),
      m_page(page),
      m_add(new QPushButton),
      m_rules(new FinanceRowList(QStringLiteral("taxRules"), taxRuleCard)),
      m_report(new FinanceRowList(QStringLiteral("taxReport"), taxReportCard)),
      m_noRules(new FinanceEmpty(QStringLiteral("Belum ada aturan pajak.")))
{
    setObjectName(QStringLiteral("taxTab"));
    m_add->setObjectName(QStringLiteral("taxAddRule"));
    m_add->setIcon(iconNamed(QStringLiteral("add"), Qt::white));
    m_add->setMinimumHeight(theme::kButtonHeight);
    // Enter presses a focused button, as Space does.
    m_add->setAutoDefault(true);
    theme::setRole(m_add, "primary");
    m_heading = new FinanceHeading(QString(), QString(), QStringLiteral("percent"), m_add);
    m_noRules->setObjectName(QStringLiteral("taxNoRules"));
    QVBoxLayout* column = financeScrollColumn(this);
    QLabel* rulesTitle = financeSectionTitle(QStringLiteral("taxRulesTitle"));
    rulesTitle->setText(QStringLiteral("Aturan Aktif"));
    QLabel* reportTitle = financeSectionTitle(QStringLiteral("taxReportTitle"));
    reportTitle->setText(QStringLiteral("Laporan Pajak"));
    for (QWidget* part :
         {static_cast<QWidget*>(m_heading), static_cast<QWidget*>(rulesTitle), static_cast<QWidget*>(m_rules),
          static_cast<QWidget*>(reportTitle), static_cast<QWidget*>(m_report), static_cast<QWidget*>(m_noRules)})
        column->addWidget(part);
    column->addStretch();
    // The button's lambda captures a QPointer, so a click after the page is gone hands the task a
    // null page.
    const QPointer<FinancialManagementPage> alive(&page);
    connect(m_add, &QPushButton::clicked, this,
            [alive] { startFinanceTask(alive, QStringLiteral("create a tax rule"), createTaxRule(alive)); });
    connect(&m_page, &FinancialManagementPage::stateChanged, this, &TaxTab::refresh);
    refresh();
}

void TaxTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        refresh();
    QWidget::changeEvent(event);
}

void TaxTab::refresh()
{
    m_heading->setTexts(QStringLiteral("Pajak & Faktur"),
                        QStringLiteral("Aturan pajak per cabang/produk, harga inklusif, dan laporan pajak."));
    m_add->setText(m_page.label(QStringLiteral("Aturan Pajak")));
    // Checked on every refresh, so the button follows the central server's availability whenever
    // the page state changes.
    enableWithCentralServer(*m_add, m_page, QStringLiteral("Aturan pajak baru"), QStringLiteral("A new tax rule"));
    // Both lists are given the full rows again on every refresh, including changes that touch
    // neither of them.
    m_rules->setRows(m_page.state().taxRules);
    m_report->setRows(m_page.state().taxReport);
    m_noRules->setVisible(m_page.state().taxRules.isEmpty());
}

}  // namespace tessaly

#include "moc_tax_tab.cpp"
