#pragma once

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tessaly {

// One row of a choice dialog: an icon, a title and a line below it; a dangerous row is drawn in red.
struct ChoiceRow {
    QString code;
    QString icon;
    QString title;
    QString subtitle;
    bool danger = false;
};

// Asks for one of the rows in a dialog over the window; only a row, "Batal" and Escape answer it. The chosen row's
// code, or nothing. Object names: the dialog's name, each row's <name>_<code>, the cancel button <name>Cancel.
QCoro::Task<std::optional<QString>> askChoice(QWidget* window, QString name, QString title, QList<ChoiceRow> rows);

}  // namespace tessaly
