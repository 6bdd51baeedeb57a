#pragma once

#include <QFrame>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QGridLayout;
class QLabel;

namespace tessaly {

// The heading of a commercial tab: its icon, the title in the headline style with the subtitle under it, and the
// action at the right. Below 650 pixels of width the icon shrinks from 32 to 26 pixels and the action moves under
// the texts at full width.
class CommercialHeading final : public QWidget {
    Q_OBJECT

public:
    CommercialHeading(const QString& icon, QWidget* action = nullptr, QWidget* parent = nullptr);

    void setTexts(const QString& title, const QString& subtitle);
    bool isStacked() const { return m_stacked; }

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

}  // namespace tessaly
