#pragma once

#include "financial_fixture.h"

#include "core/json.h"
#include "support/eventually.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

namespace tessaly::testing {

inline QDialog* visibleForm(FinancialFixture& f)
{
    for (QDialog* dialog : f.window.findChildren<QDialog*>(QStringLiteral("formDialog")))
        if (dialog->isVisible())
            return dialog;
    return nullptr;
}

// The form shown over the window, once it is there (forms already answered are hidden or gone).
inline QDialog* shownForm(FinancialFixture& f)
{
    QDialog* shown = nullptr;
    [&] { EVENTUALLY_VERIFY((shown = visibleForm(f))); }();
    return shown;
}

inline void pressSave(QDialog* form)
{
    form->findChild<QPushButton*>(QStringLiteral("formSave"))->click();
}

// Types the text into the form field of that name as a user does (so that its change callback runs).
inline void typeInto(QDialog* form, const QString& fieldName, const QString& text)
{
    auto* line = form->findChild<QWidget*>(fieldName)->findChild<QLineEdit*>();
    line->clear();
    QTest::keyClicks(line, text);
}

inline QString formMessage(QDialog* form)
{
    auto* message = form->findChild<QLabel*>(QStringLiteral("formMessage"));
    return message->isVisible() ? message->text() : QString();
}

inline QStringList choiceTexts(QComboBox* choice)
{
    QStringList texts;
    for (int i = 0; i < choice->count(); ++i)
        texts << choice->itemText(i);
    return texts;
}

inline QList<Row> outboxRows(FinancialFixture& f)
{
    return f.query(QStringLiteral("SELECT endpoint, payload FROM sync_queue ORDER BY rowid"));
}

}  // namespace tessaly::testing
