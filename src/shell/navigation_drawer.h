#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace tessaly {

class ElidedLabel;
class MenuGroupList;
class UserAvatar;
class Workspace;

// The drawer of the compact layouts: a panel over the page's left side with the company, the signed-in user,
// sign-out and the menu groups. A click outside the panel or Escape closes it. Object name
// "navigationDrawer"; the panel "drawerPanel".
class NavigationDrawer final : public QWidget {
    Q_OBJECT

public:
    NavigationDrawer(Workspace& workspace, QWidget* parent);

    void refresh();
    // Covers the parent and shows the panel; closeDrawer hides it.
    void openDrawer();
    void closeDrawer();
    bool isOpen() const { return isVisible(); }
    MenuGroupList& entries() { return *m_entries; }

Q_SIGNALS:
    // An entry was chosen; the receiver opens the page, then the drawer closes.
    void pageChosen(int page);
    // The user row was chosen by a user who may manage users; the drawer is already closed.
    void userRowChosen();
    void signOutRequested();

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Workspace& m_workspace;
    QWidget* m_panel;
    QLabel* m_companyLogo;
    std::optional<QString> m_logoPath;
    ElidedLabel* m_companyName;
    QLabel* m_subtitle;
    QPushButton* m_userRow;
    UserAvatar* m_userAvatar;
    QLabel* m_userName;
    QLabel* m_userRole;
    QPushButton* m_signOut;
    MenuGroupList* m_entries;
    std::optional<QString> m_menuRole;

    void retranslate();
};

}  // namespace tessaly
