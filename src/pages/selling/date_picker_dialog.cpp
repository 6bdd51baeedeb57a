/*
 * Builds the calendar dialog: the calendar, limited to the range and set to the current day, is
 * the body; a click or an activation accepts, and date() then reads the selected day.
 */
#include "pages/selling/date_picker_dialog.h"

#include "core/app_locale.h"

#include <QCalendarWidget>
#include <QPushButton>

namespace tessaly {

DatePickerDialog::DatePickerDialog(QWidget* window, const QString& title, const QString& objectName, QDate first,
                                   QDate last, QDate current)
    : BackdropDialog(window, title)
{
    setObjectName(objectName);
    m_calendar = new QCalendarWidget;
    // Works on a copy of the name, e.g. "dueDateDialog" gives "dueDateCalendar"; a name without
    // "Dialog" is used unchanged.
    m_calendar->setObjectName(QString(objectName).replace(QStringLiteral("Dialog"), QStringLiteral("Calendar")));
    m_calendar->setDateRange(first, last);
    m_calendar->setSelectedDate(current);
    connect(m_calendar, &QCalendarWidget::clicked, this, &QDialog::accept);
    // Keyboard activation of a day accepts too, not only a mouse click.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    setBody(m_calendar);
    // The calendar's click is the answer; the one button only cancels.
    auto* cancel = new QPushButton(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    addButton(cancel);
}

QDate DatePickerDialog::date() const
{
    return m_calendar->selectedDate();
}

}  // namespace tessaly

#include "moc_date_picker_dialog.cpp"
