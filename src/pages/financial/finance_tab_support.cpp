#include "pages/financial/finance_tab_support.h"

#include "core/app_error.h"
#include "core/async.h"
#include "pages/financial/financial_management_page.h"
#include "ui/form_widgets.h"
#include "ui/theme/theme.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace tessaly {

namespace {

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
        return false;
    }
};

QCoro::Task<std::optional<QString>> financeRefusal(QStringList refusals)
{
    if (refusals.isEmpty())
        co_return std::nullopt;
    co_return refusals.join(QLatin1Char('\n'));
}

}  // namespace

void startFinanceTask(QPointer<FinancialManagementPage> page, const QString& context, QCoro::Task<> task)
{
    runAction(context, std::move(task), [page](const QString& error) {
        if (page)
            page->notice(error);
    });
}

void focusWhenShown(QWidget* widget)
{
    widget->installEventFilter(new FocusOnShow(widget));
}

QString financeFailureText(const std::exception& error)
{
    QString text = errorText(error);
    const QLatin1String prefix("Bad state: ");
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
    if (caption.isEmpty())
        add(choice);
    else
        add(captionedField(caption, choice));
    return choice;
}

QList<QWidget*> FinanceFormFields::all() const
{
    QList<QWidget*> widgets;
    for (const auto& widget : m_widgets)
        widgets.append(widget.get());
    return widgets;
}

FormCheck financeFormCheck(std::function<QStringList()> refusals)
{
    return [refusals = std::move(refusals)] { return financeRefusal(refusals()); };
}

}  // namespace tessaly
