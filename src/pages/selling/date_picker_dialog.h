#pragma once

#include "ui/backdrop_dialog.h"

#include <QDate>

class QCalendarWidget;

namespace tessaly {

// A calendar from the first to the last allowed day, starting at the current one; a click on a day closes it
// (accepted) with that day, "Batal" and Escape close it without one. The calendar's object name is the dialog's
// with "Calendar" in place of "Dialog".
class DatePickerDialog final : public BackdropDialog {
    Q_OBJECT

public:
    DatePickerDialog(QWidget* window, const QString& title, const QString& objectName, QDate first, QDate last,
                     QDate current);

    QDate date() const;

private:
    QCalendarWidget* m_calendar;
};

}  // namespace tessaly
