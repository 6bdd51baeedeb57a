#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace tessaly {

// The groups of the main menu with the entries the role may open, for the side menu (43 px entries, the
// current page highlighted in its group's colour) or the drawer (48 px entries, page 12 named in full).
// A group without entries is not shown. Entry buttons are named "menuEntry<page>".
class MenuGroupList final : public QWidget {
    Q_OBJECT

public:
    enum class Style { SideMenu, Drawer };

    explicit MenuGroupList(Style style, QWidget* parent = nullptr);

    // Rebuilds the entries for the pages allowed.
    void setAllowedPages(const std::function<bool(int)>& canAccessPage);
    void setCurrentPage(int page);
    // The pages offered, in menu order.
    QList<int> pages() const;

Q_SIGNALS:
    void pageChosen(int page);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Entry {
        int page;
        QString label;
        QPushButton* button;
    };
    struct Heading {
        QString text;
        QLabel* label;
    };

    Style m_style;
    QVBoxLayout* m_layout;
    QList<Entry> m_entries;
    QList<Heading> m_headings;
    int m_currentPage = -1;

    void retranslate();
    void restyle();
};

}  // namespace tessaly
