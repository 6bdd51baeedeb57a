/*
 * Finds widgets and drives dialogs on the financial page for the owner-tab tests. The helpers read
 * metric cards and card-list rows as text, click a card's button where a user would, and wait for
 * a named question dialog, read its text and answer it. Every lookup goes by object name under the
 * fixture's page, window or dialog, and the callers expect the named widget to exist.
 */
#pragma once

#include "financial_fixture.h"

#include "pages/commercial/commercial_cards.h"
#include "pages/financial/finance_row_list.h"
#include "pages/financial/financial_management_page.h"
#include "pages/financial/financial_pieces.h"
#include "support/eventually.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace tessaly::testing {

// "label = value" of each metric card under the widget of that name, in their order.
inline QStringList metricTexts(FinancialFixture& f, const char* holder)
{
    QStringList texts;
    // findChildren searches recursively, so cards nested anywhere under the holder are included.
    for (FinanceMetricCard* card :
         f.page->findChild<QWidget*>(QString::fromLatin1(holder))->findChildren<FinanceMetricCard*>())
        texts << card->label() + QStringLiteral(" = ") + card->value();
    return texts;
}

// Returns null when no list has that name.
inline FinanceRowList* rowList(FinancialFixture& f, const char* name)
{
    return f.page->findChild<FinanceRowList*>(QString::fromLatin1(name));
}

inline QStringList cardTitles(FinanceRowList* list)
{
    QStringList titles;
    // Reads the titles from the model rather than the view, so rows scrolled out of sight are
    // counted too.
    for (int row = 0; row < list->cards()->rowCount(); ++row)
        titles << list->cards()->cardAt(row).title;
    return titles;
}

// Clicks the card's button of that name as a user does.
inline void clickRowButton(FinanceRowList* list, int row, const QString& name)
{
    // Copies the card so its buttons can be matched by name; the index of the match then picks the
    // rectangle with the same index from the delegate's layout.
    const CommercialCard card = list->cards()->cardAt(row);
    for (qsizetype i = 0; i < card.buttons.size(); ++i) {
        if (card.buttons.at(i).name == name) {
            // The delegate computes the button rectangles from the row's visual rect and the
            // number of buttons, so the centre of rectangle i lands on button i.
            const QRect rect = CommercialCardDelegate::buttonRects(list->visualRect(list->cards()->index(row)),
                                                                   int(card.buttons.size()))
                                   .at(i);
            // Clicks on the viewport, where an item view takes its mouse events, using the
            // viewport coordinates that visualRect returns.
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
            return;
        }
    }
    // QFAIL marks the test as failed and returns from this helper.
    QFAIL("no such button");
}

// The question of that name over the window, once it is shown.
inline QDialog* shownQuestion(FinancialFixture& f, const QString& name)
{
    QDialog* shown = nullptr;
    // The wait runs inside a lambda that returns nothing, so the check macro can be used in a
    // function that returns a pointer; the assignment inside the condition keeps the last dialog
    // found.
    [&] { EVENTUALLY_VERIFY((shown = f.window.findChild<QDialog*>(name)) && shown->isVisible()); }();
    return shown;
}

inline QString questionText(QDialog* dialog)
{
    // The question's body text sits in the label named confirmText.
    return dialog->findChild<QLabel*>(QStringLiteral("confirmText"))->text();
}

inline void answer(QDialog* dialog, bool yes)
{
    // Buttons are named after the dialog with Confirm or Cancel appended; for example, answering
    // no to the lockPeriod dialog clicks lockPeriodCancel.
    dialog->findChild<QPushButton*>(dialog->objectName() + (yes ? QStringLiteral("Confirm") : QStringLiteral("Cancel")))
        ->click();
}

}  // namespace tessaly::testing
