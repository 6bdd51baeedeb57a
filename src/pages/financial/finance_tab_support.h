#pragma once

#include "core/json.h"
#include "ui/form_check.h"

#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;

namespace tessaly {

class FinancialManagementPage;

// What the cash, expense and budget tabs share for their dialogs and actions.

// Starts a tab's action; an unexpected failure becomes a notice while the page is shown.
void startFinanceTask(QPointer<FinancialManagementPage> page, const QString& context, QCoro::Task<> task);

// The text of a failure as a notice follows it: the error's message without its first "Bad state: ".
QString financeFailureText(const std::exception& error);

// The widgets of one finance form, owned here while the form is open and read after it closed. The form dialog
// only borrows them.
class FinanceFormFields {
public:
    template <typename T>
    T* add(T* widget)
    {
        m_widgets.emplace_back(widget);
        return widget;
    }
    // A wrapped line of text; role as the theme names it ("note", "muted"), none for plain text.
    QLabel* addText(const QString& objectName, const QString& text, const char* role = nullptr);
    // A drop-down under its caption (none without one); the choice starts empty.
    QComboBox* addChoice(const QString& objectName, const QString& caption);
    QList<QWidget*> all() const;

private:
    std::vector<std::unique_ptr<QWidget>> m_widgets;
};

// The page clock's local date.
QDate financeToday(const FinancialManagementPage& page);

// Gives the widget the keyboard focus each time its form shows, so that the user types there first.
void focusWhenShown(QWidget* widget);

// The expense category of a request stored on this till: the server's categories, or the default ones.
struct LocalRequestCategory {
    QList<Json> choices;
    bool fromServer = false;
    QComboBox* choice = nullptr;

    QString chosenName() const;
    // The chosen category's id, only when it is the server's.
    std::optional<QString> chosenId() const;
};

// Starts the form of an expense or budget stored on this till: without an active branch the notice and nothing;
// else the read-only "Cabang aktif" and the category choice (the first chosen) are added to the fields.
std::optional<LocalRequestCategory> beginLocalRequestForm(FinancialManagementPage& page, FinanceFormFields& fields,
                                                          const QString& choiceName, const QString& caption);

// Awaits the local save of a request: a failure is told after failurePrefix, else savedNotice is shown and the page
// reloads.
QCoro::Task<> finishLocalRequest(QPointer<FinancialManagementPage> page, QCoro::Task<> saving, QString failurePrefix,
                                 QString savedNotice);

// A form's save check from the field rules: the form stays open with the refusals, one a line, while there are any.
FormCheck financeFormCheck(std::function<QStringList()> refusals);

}  // namespace tessaly
