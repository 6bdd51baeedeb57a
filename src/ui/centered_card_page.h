#pragma once

#include <QWidget>

class QFrame;
class QScrollArea;
class QVBoxLayout;

namespace tessaly {

// A page that shows one card centred in the window: as wide as `cardWidth` where the window allows, narrower
// where it does not, and as tall as its content. When the window is too low the card's content scrolls while
// its footer (the step's buttons, say) stays in view.
class CenteredCardPage : public QWidget {
    Q_OBJECT

public:
    CenteredCardPage(int cardWidth, QWidget* parent = nullptr);

    QFrame* card() const { return m_card; }
    // The card's content, 32 px inside its edges, 8 px between items.
    QVBoxLayout* cardLayout() const { return m_cardLayout; }
    // The card's footer under the content; it never scrolls away.
    QVBoxLayout* footerLayout() const { return m_footerLayout; }
    QScrollArea* scrollArea() const { return m_scroll; }
    // Scrolls the card's content, once its layout has followed the latest change, so the widget is in view.
    void reveal(QWidget* widget);

private:
    QFrame* m_card;
    QScrollArea* m_scroll;
    QVBoxLayout* m_cardLayout;
    QVBoxLayout* m_footerLayout;
};

}  // namespace tessaly
