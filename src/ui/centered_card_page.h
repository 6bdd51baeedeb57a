#pragma once

#include <QScrollArea>

class QFrame;
class QVBoxLayout;

namespace tessaly {

// A page that shows one card of a fixed width centred in the window, scrolling when the window is too low.
class CenteredCardPage : public QScrollArea {
    Q_OBJECT

public:
    CenteredCardPage(int cardWidth, QWidget* parent = nullptr);

    QFrame* card() const { return m_card; }
    // The card's content, 32 px inside its edges, 8 px between items.
    QVBoxLayout* cardLayout() const { return m_cardLayout; }

private:
    QFrame* m_card;
    QVBoxLayout* m_cardLayout;
};

}  // namespace tessaly
