/*
 * Builds a list tab from a FinanceCardTabSpec: a heading whose single button calls onAction, above
 * a CommercialCardList whose cards come from the spec's card function. Each stateChanged signal
 * from the page calls refresh, which re-reads the rows through the spec's rows function and
 * reapplies the texts. The owner sets onAction and onButton after construction. Card button
 * clicks, and choices in the menu opened when a card is activated, reach onButton with the row's
 * JSON and the button name.
 */
#include "pages/financial/finance_card_tab.h"

#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_pieces.h"
#include "ui/icons/icon.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

FinanceCardTab::FinanceCardTab(FinancialManagementPage& page, FinanceCardTabSpec spec, QWidget* parent)
    : QWidget(parent), m_page(page), m_spec(std::move(spec)), m_action(new QPushButton)
{
    setObjectName(m_spec.objectName);
    m_action->setObjectName(m_spec.objectName + QStringLiteral("Action"));
    m_action->setIcon(iconNamed(QStringLiteral("add"), Qt::white));
    m_action->setMinimumHeight(theme::kButtonHeight);
    theme::setRole(m_action, "primary");
    // Checked at click time because the owner assigns onAction after the tab is built.
    connect(m_action, &QPushButton::clicked, this, [this] {
        if (onAction)
            onAction();
    });
    m_heading = new FinanceHeading(QString(), QString(), m_spec.icon, m_action);
    m_list = new CommercialCardList(m_spec.listName,
                                    [this](const Json& row) { return m_spec.card(row, m_page.languageCode()); });
    m_list->delegate()->setCardHeight(96);
    connect(m_list->delegate(), &CommercialCardDelegate::buttonClicked, this,
            [this](int row, const QString& name, const QPoint& position) {
                // Bounds-checked because the delegate's row index may refer to rows that were
                // replaced since.
                if (onButton && row < m_list->model()->rows().size())
                    onButton(m_list->model()->rows().at(row), name, position);
            });
    connect(m_list->view(), &QListView::activated, this,
            [this](const QModelIndex& index) { openRowMenu(index.row()); });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid, 0);
    column->setSpacing(theme::kGrid);
    column->addWidget(m_heading);
    column->addWidget(m_list, 1);
    // Connected before the first refresh, so rows show immediately and follow every later state
    // change.
    connect(&m_page, &FinancialManagementPage::stateChanged, this, &FinanceCardTab::refresh);
    refresh();
}

void FinanceCardTab::addUnderHeading(QWidget* widget)
{
    // Index 0 is the heading, so index 1 places the widget just above the list; later calls insert
    // above earlier ones.
    static_cast<QVBoxLayout*>(layout())->insertWidget(1, widget, 0, Qt::AlignLeft);
}

void FinanceCardTab::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // Cards are built while painting, so repainting the viewport redraws them in the new
        // language.
        m_list->view()->viewport()->update();
    }
    QWidget::changeEvent(event);
}

void FinanceCardTab::refresh()
{
    retranslate();
    m_list->showRows(m_spec.rows(m_page.state()));
}

void FinanceCardTab::retranslate()
{
    m_heading->setTexts(m_spec.title, m_spec.subtitle);
    m_action->setText(m_page.label(m_spec.actionText));
    // The button is hidden when the spec gives no action text.
    m_action->setVisible(!m_spec.actionText.isEmpty());
    m_list->setEmptyMessage(m_spec.emptyMessage);
}

void FinanceCardTab::openRowMenu(int row)
{
    if (!onButton || row < 0 || row >= m_list->model()->rows().size())
        return;
    const CommercialCard card = m_list->model()->cardAt(row);
    const QRect rect = m_list->view()->visualRect(m_list->model()->index(row));
    // The card's centre in global coordinates anchors the menu and is passed on to onButton as the
    // click position.
    const QPoint position = m_list->view()->viewport()->mapToGlobal(rect.center());
    if (card.buttons.isEmpty())
        return;
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("financeRowMenu"));
    // The menu deletes itself when closed, so repeated openings do not accumulate menus.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Copied, so the menu acts on the row as it was when opened, even if the list refreshes
    // meanwhile.
    const Json rowValue = m_list->model()->rows().at(row);
    for (const CommercialCardButton& button : card.buttons) {
        // Disabled buttons are left out rather than shown greyed.
        if (!button.enabled)
            continue;
        // Escaped so that an ampersand in a tooltip is not taken as a shortcut marker.
        QAction* entry = menu->addAction(iconNamed(button.icon, theme::kPrimary), escapeMnemonic(button.toolTip));
        entry->setObjectName(button.name);
        const QString name = button.name;
        connect(entry, &QAction::triggered, this,
                [this, rowValue, name, position] { onButton(rowValue, name, position); });
    }
    menu->popup(position);
}

}  // namespace tessaly

#include "moc_finance_card_tab.cpp"
