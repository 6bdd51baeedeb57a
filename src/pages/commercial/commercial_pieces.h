#pragma once

#include <QFrame>
#include <QList>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QBoxLayout;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

namespace tessaly {

// The heading of a commercial tab: its icon, the title in the headline style with the subtitle under it, and the
// action at the right. Below 650 pixels of width the icon shrinks from 32 to 26 pixels and the action moves under
// the texts at full width.
class CommercialHeading final : public QWidget {
    Q_OBJECT

public:
    CommercialHeading(const QString& icon, QWidget* action = nullptr, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& subtitle);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_icon;
    QLabel* m_iconLabel;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_action;
    QGridLayout* m_layout;
    bool m_stacked = false;

    void arrange(bool stacked);
};

// What a commercial tab shows when its list is empty: a card with an inbox icon above one centred message.
class CommercialEmpty final : public QFrame {
    Q_OBJECT

public:
    explicit CommercialEmpty(QWidget* parent = nullptr);

    void setMessage(const QString& message);
    QString message() const;

private:
    QLabel* m_message;
};

// The scrolling body of the commercial page's larger dialogs: one column of fields under an always-visible,
// draggable scroll bar 8 pixels thick with rounded ends; the fields keep 14 pixels free on the right and 8 at the
// bottom so that the bar never covers one.
class CommercialDialogScroll final : public QScrollArea {
    Q_OBJECT

public:
    explicit CommercialDialogScroll(const QList<QWidget*>& fields, QWidget* parent = nullptr);
};

// Lays out a tab of the page: its heading above its list, which takes the rest.
void arrangeCommercialTab(QWidget* tab, QWidget* heading, QWidget* list);
// The "primary" action button of a tab heading with the add icon.
QPushButton* commercialAddButton(const QString& objectName);

// A one-line input of the commercial dialogs, 40 pixels high, with its object name and text.
QLineEdit* commercialLineEdit(const QString& objectName, const QString& text = {});

// What a dialog of the commercial page shows.
struct CommercialDialogSpec {
    QString name;
    QString title;
    QString confirmText;
    // The card's width; 0 leaves it to the fields.
    int width = 0;
    // The body's height; 0 leaves it to the fields.
    int bodyHeight = 0;
    // Given the confirming button once it is made, for a caller that enables it only for some entries.
    std::function<void(QPushButton*)> withConfirm = {};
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
