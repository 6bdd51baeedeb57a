/*
 * Shared helpers for the finance tabs' dialogs and actions: running a tab's coroutine with
 * failures turned into page notices, a field holder that keeps form widgets alive after the dialog
 * closes, focus on show, and the start and end of a locally stored expense or budget request.
 * beginLocalRequestForm adds the branch line and a category combo box, then returns a
 * LocalRequestCategory whose chosenName and chosenId read that combo box later. finishLocalRequest
 * awaits the save, reports how it went and reloads the page.
 */
#include "pages/financial/finance_tab_support.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/timestamp.h"
#include "domain/json_reading.h"
#include "pages/financial/expenses_rules.h"
#include "pages/financial/financial_management_page.h"
#include "ui/form_field.h"
#include "ui/form_widgets.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QDateTime>
#include <QEvent>
#include <QLabel>
#include <QTimer>

#include <algorithm>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

// An event filter that gives the watched widget focus on every Show event, including later
// showings.
class FocusOnShow final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* widget = static_cast<QWidget*>(watched);
            // After the dialog's own choice of a first focus.
            QTimer::singleShot(0, widget, [widget] { widget->setFocus(Qt::OtherFocusReason); });
        }
        // Returning false lets the Show event reach the widget as usual.
        return false;
    }
};

// For example, {"A", "B"} gives "A\nB", and an empty list gives nullopt, which means there is no
// refusal.
QCoro::Task<std::optional<QString>> financeRefusal(QStringList refusals)
{
    if (refusals.isEmpty())
        co_return std::nullopt;
    co_return refusals.join(QLatin1Char('\n'));
}

}  // namespace

void startFinanceTask(QPointer<FinancialManagementPage> page, const QString& context, QCoro::Task<> task)
{
    // Because the page is held by QPointer, an error is shown only if the page still exists when
    // the error arrives.
    runAction(context, std::move(task), [page](const QString& error) {
        if (page)
            page->notice(error);
    });
}

QDate financeToday(const FinancialManagementPage& page)
{
    // The time comes from the workspace clock and is converted to local time before the date is
    // taken, so near midnight the date follows the local zone.
    return QDateTime::fromMSecsSinceEpoch(epochMillis(page.workspace().clock().now())).toLocalTime().date();
}

void focusWhenShown(QWidget* widget)
{
    // The filter is parented to the widget, so it is deleted along with it.
    widget->installEventFilter(new FocusOnShow(widget));
}

QString financeFailureText(const std::exception& error)
{
    QString text = errorText(error);
    const QLatin1String prefix("Bad state: ");
    // Only the first occurrence is removed, wherever it sits: "Save failed: Bad state: closed"
    // becomes "Save failed: closed".
    if (const qsizetype at = text.indexOf(prefix); at >= 0)
        text.remove(at, prefix.size());
    return text;
}

QLabel* FinanceFormFields::addText(const QString& objectName, const QString& text, const char* role)
{
    auto* label = add(new QLabel(text));
    label->setObjectName(objectName);
    label->setWordWrap(true);
    if (role)
        theme::setRole(label, role);
    return label;
}

QComboBox* FinanceFormFields::addChoice(const QString& objectName, const QString& caption)
{
    auto* choice = new QComboBox;
    choice->setObjectName(objectName);
    choice->setMinimumHeight(theme::kButtonHeight);
    // With a caption, the wrapper made by captionedField is what the holder owns, but the combo
    // box itself is still what gets returned.
    if (caption.isEmpty())
        add(choice);
    else
        add(captionedField(caption, choice));
    return choice;
}

QList<QWidget*> FinanceFormFields::all() const
{
    QList<QWidget*> widgets;
    // The raw pointers are only borrowed; ownership stays in m_widgets until this holder is
    // destroyed.
    for (const auto& widget : m_widgets)
        widgets.append(widget.get());
    return widgets;
}

FormCheck financeFormCheck(std::function<QStringList()> refusals)
{
    // refusals() is called each time the check runs, so the rules see the fields' current values.
    return [refusals = std::move(refusals)] { return financeRefusal(refusals()); };
}

QString LocalRequestCategory::chosenName() const
{
    // max with 0 turns the combo box's -1 (nothing selected) into the first choice; this assumes
    // choices is not empty.
    return jsonMemberText(choices.at(std::max(choice->currentIndex(), 0)), "name");
}

std::optional<QString> LocalRequestCategory::chosenId() const
{
    // The default categories carry no server id, so only server categories give one.
    if (!fromServer)
        return std::nullopt;
    return jsonMemberText(choices.at(std::max(choice->currentIndex(), 0)), "id");
}

std::optional<LocalRequestCategory> beginLocalRequestForm(FinancialManagementPage& page, FinanceFormFields& fields,
                                                          const QString& choiceName, const QString& caption)
{
    // A blank or whitespace-only branch id stops the form before any field is added.
    if (page.branchId().trimmed().isEmpty()) {
        page.notice(QStringLiteral("Cabang aktif belum diketahui; pilih/sinkronkan cabang dahulu"));
        return std::nullopt;
    }
    LocalRequestCategory category;
    // fromServer is recorded from the page's server categories, and chosenId depends on it.
    category.fromServer = !page.state().expenseCategories.isEmpty();
    category.choices = expenseCategoryChoices(page.state().expenseCategories);
    FieldOptions readOnly;
    readOnly.enabled = false;
    fields.add(new FormField(QStringLiteral("Cabang aktif"), readOnly))->setText(page.branchLabel());
    category.choice = fields.addChoice(choiceName, caption);
    for (const Json& option : std::as_const(category.choices))
        category.choice->addItem(jsonMemberText(option, "name"), jsonMemberText(option, "id"));
    category.choice->setCurrentIndex(0);
    return category;
}

QCoro::Task<> finishLocalRequest(QPointer<FinancialManagementPage> page, QCoro::Task<> saving, QString failurePrefix,
                                 QString savedNotice)
{
    std::optional<QString> failure;
    try {
        // The save is awaited before the page is checked, so it runs to the end even if the page
        // was closed in the meantime.
        co_await std::move(saving);
    } catch (const std::exception& error) {
        failure = financeFailureText(error);
    }
    // If the page is gone after the await, neither the outcome nor a reload is reported.
    if (!page)
        co_return;
    if (failure) {
        page->notice(failurePrefix + *failure);
        co_return;
    }
    page->notice(savedNotice);
    // The page reloads only after a successful save.
    auto reloading = page->load();
    co_await std::move(reloading);
}

}  // namespace tessaly
