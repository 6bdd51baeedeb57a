#pragma once

#include <QFrame>
#include <QList>

#include <functional>

class QButtonGroup;
class QHBoxLayout;
class QToolButton;

namespace tessaly {

// The 68 px bar of the narrowest layout: home, sales, products and reports as far as the role may open them,
// then "Lainnya", which opens the drawer. Object name "bottomNavigation"; its buttons "bottomDestination<page>"
// and "bottomMore".
class BottomNavigation final : public QFrame {
    Q_OBJECT

public:
    explicit BottomNavigation(QWidget* parent = nullptr);

    void setAllowedPages(const std::function<bool(int)>& canAccessPage);
    // Selects the page's destination, or "Lainnya" when the page has none.
    void setCurrentPage(int page);
    // False when the role may open none of the four pages: then there is no bar at all.
    bool hasDestinations() const { return !m_destinations.isEmpty(); }
    QList<int> pages() const;

Q_SIGNALS:
    void pageChosen(int page);
    void moreChosen();

protected:
    void changeEvent(QEvent* event) override;

private:
    struct Destination {
        int page;
        QString label;
        QToolButton* button;
    };

    QHBoxLayout* m_layout;
    QButtonGroup* m_group;
    QList<Destination> m_destinations;
    QToolButton* m_more;
    int m_currentPage = 0;

    void retranslate();
    void restyle();
};

}  // namespace tessaly
