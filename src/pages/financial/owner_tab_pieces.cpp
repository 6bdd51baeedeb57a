/*
 * Builds the widgets the finance tabs share: a scrolling column, section titles, wrapped text
 * lines, the report-period button and metric-card holders. A tab makes a holder once and calls
 * showMetricCards on every refresh; the cards are rebuilt only when their texts changed. The
 * period button keeps only a guarded pointer to the page, so a click after the page is gone does
 * nothing.
 */
#include "pages/financial/owner_tab_pieces.h"

#include "pages/financial/finance_tab_support.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_pieces.h"
#include "pages/financial/financial_values.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessaly {

QVBoxLayout* financeScrollColumn(QWidget* tab)
{
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    // Every edge gets three grid units and sections are two apart.
    column->setContentsMargins(3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid);
    column->setSpacing(2 * theme::kGrid);
    auto* scroll = new QScrollArea;
    // The body follows the scroll area's width, and with the horizontal bar off, long lines wrap
    // instead of scrolling sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    // The tab must not have a layout yet, since Qt refuses a second one. The returned column
    // belongs to the body, which the scroll area owns.
    auto* outer = new QVBoxLayout(tab);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    return column;
}

QLabel* financeSectionTitle(const QString& objectName)
{
    auto* title = new QLabel;
    title->setObjectName(objectName);
    title->setWordWrap(true);
    theme::setRole(title, "title");
    return title;
}

QLabel* financeTextLine(const QString& objectName, const char* role)
{
    auto* line = new QLabel;
    line->setObjectName(objectName);
    line->setWordWrap(true);
    if (role)
        theme::setRole(line, role);
    return line;
}

QString financePeriodText(const FinancialManagementPage& page)
{
    // Both ends pass through financeDay and are joined by an en dash.
    return financeDay(page.state().periodStart) + QStringLiteral(" – ") + financeDay(page.state().periodEnd);
}

QPushButton* financePeriodButton(FinancialManagementPage& page, const QString& objectName)
{
    auto* button = new QPushButton;
    button->setObjectName(objectName);
    button->setIcon(iconNamed(QStringLiteral("date_range"), theme::kPrimary));
    button->setMinimumHeight(theme::kButtonHeight);
    // Enter presses a focused button, as Space does.
    button->setAutoDefault(true);
    // The lambda holds this guarded pointer rather than a reference, so a click after the page was
    // destroyed finds it null and does nothing.
    const QPointer<FinancialManagementPage> alive(&page);
    // The button is the connection's context, so the connection ends when the button is destroyed.
    QObject::connect(button, &QPushButton::clicked, button, [alive] {
        if (alive)
            startFinanceTask(alive, QStringLiteral("choose the report period"), alive->choosePeriod());
    });
    return button;
}

QWidget* financeMetricHolder(const QString& objectName)
{
    auto* holder = new QWidget;
    holder->setObjectName(objectName);
    auto* column = new QVBoxLayout(holder);
    column->setContentsMargins(0, 0, 0, 0);
    return holder;
}

void showMetricCards(QWidget* holder, const QList<MetricCardTexts>& cards)
{
    // The tabs refresh on every change of the window's data; making the cards anew is what such a refresh costs most.
    QList<MetricCardTexts> shown;
    // findChildren searches all descendants, so it finds the cards inside the current grid; the
    // comparison also needs them in the same order.
    for (const FinanceMetricCard* card : holder->findChildren<FinanceMetricCard*>())
        shown.append({card->label(), card->value(), card->icon()});
    if (shown == cards)
        return;
    QList<QWidget*> made;
    for (const MetricCardTexts& card : cards)
        made.append(new FinanceMetricCard(card.label, card.value, card.icon));
    QLayout* column = holder->layout();
    // Taking item 0 until none is left removes the old grid; deleting the grid also deletes its
    // cards.
    while (QLayoutItem* item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    auto* grid = new FinanceMetricGrid(made);
    column->addWidget(grid);
    // A widget added to a shown holder stays hidden until told otherwise.
    grid->show();
}

}  // namespace tessaly
