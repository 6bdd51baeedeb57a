#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace tessaly {

// What a list shows when it has nothing to show: an inbox icon, a title, a message and, when given a label, a
// filled add button; on a card at most 420 pixels wide, centred in the list's space.
class EmptyCollection final : public QWidget {
    Q_OBJECT

public:
    explicit EmptyCollection(QWidget* parent = nullptr);

    // An empty action label shows no button.
    void setContent(const QString& title, const QString& message, const QString& actionLabel = {});
    // What a list shows while it is read for the first time, instead of its empty state.
    void showLoading();

    QLabel* titleLabel() const { return m_title; }
    QLabel* messageLabel() const { return m_message; }
    QPushButton* actionButton() const { return m_action; }

Q_SIGNALS:
    void actionRequested();

private:
    QLabel* m_title;
    QLabel* m_message;
    QPushButton* m_action;
};

}  // namespace tessaly
