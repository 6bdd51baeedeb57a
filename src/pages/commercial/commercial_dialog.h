#pragma once

#include <QList>
#include <QScrollArea>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

namespace tessaly {

// The scrolling body of the commercial page's larger dialogs: one column of fields under an always-visible,
// draggable scroll bar 8 pixels thick with rounded ends; the fields keep 14 pixels free on the right and 8 at the
// bottom so that the bar never covers one.
class CommercialDialogScroll final : public QScrollArea {
    Q_OBJECT

public:
    explicit CommercialDialogScroll(const QList<QWidget*>& fields, QWidget* parent = nullptr);
};

// What a dialog of the commercial page shows.
struct CommercialDialogSpec {
    QString name;
    QString title;
    QString confirmText;
    // The card's width; 0 leaves it to the fields.
    int width = 0;
    // The body's height; 0 leaves it to the fields.
    int bodyHeight = 0;
};

// Reads the entries when the user confirms: nothing when they are accepted, else the message to show.
using CommercialDialogCheck = std::function<std::optional<QString>()>;

// Shows the fields over the window and waits: true when the user confirmed and the check accepted. A refused entry
// shows the check's message above the fields and the dialog stays open with what was typed. Enter confirms;
// "Batal" ("Cancel"), Escape and a press outside the card cancel. Buttons: <name>Cancel and <name>Confirm; the
// message line <name>Message.
QCoro::Task<bool> runCommercialDialog(QWidget* window, CommercialDialogSpec spec, QList<QWidget*> fields,
                                      CommercialDialogCheck check);

}  // namespace tessaly
