#pragma once

#include "workspace/page_titles.h"
#include "workspace/shell_actions.h"

#include <QWidget>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QFrame;
class QStackedWidget;

namespace tessaly {

class BottomNavigation;
class DesktopStatusBar;
class NavigationDrawer;
class ShellAppBar;
class SideMenu;
class Workspace;
struct WorkspaceInputs;

// The main window of the signed-in user. It owns the workspace, builds the 14 pages once (page 12 anew when
// the role changes): the page shown with the window, the others one per pass of the event loop after it, so that
// making the window never holds its thread for all of them at once. It lays them out by its width: wide (1100 px and
// more) with the side menu and the status bar; compact with the drawer; below 700 px with the bottom navigation bar
// as well. Object name "posShell".
class PosShell final : public QWidget, public ShellActions {
    Q_OBJECT

public:
    explicit PosShell(WorkspaceInputs inputs, QWidget* parent = nullptr);
    ~PosShell() override;

    Workspace& workspace() { return *m_workspace; }

    void notify(const QString& text) override;
    void openPage(int page) override;
    QCoro::Task<> reload() override;
    QCoro::Task<bool> formDialog(QString title, QList<QWidget*> fields, FormCheck validate = {}) override;
    QCoro::Task<bool> translatedFormDialog(QString title, QList<QWidget*> fields, FormCheck validate = {}) override;
    QCoro::Task<std::optional<QString>> reasonDialog(QString title) override;
    QCoro::Task<> showNotificationCenter() override;
    QCoro::Task<> showSyncDetails() override;
    QCoro::Task<> signOut() override;
    QCoro::Task<> promptCloudSignIn() override;
    QCoro::Task<std::optional<QString>> authorizeSensitiveAction(QString action, QString description,
                                                                 Reconnect reconnect = {}) override;
    QCoro::Task<> showTotpSecurity() override;

    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::unique_ptr<Workspace> m_workspace;
    ShellAppBar* m_appBar;
    SideMenu* m_sideMenu;
    QFrame* m_sideMenuDivider;
    QStackedWidget* m_pages;
    DesktopStatusBar* m_statusBar;
    BottomNavigation* m_bottomNavigation;
    // The compact layouts' drawer, made in the pass after the window's own or when first opened.
    NavigationDrawer* m_drawer = nullptr;
    // The roles the menus and page 12 were made for.
    std::optional<QString> m_menuRole;
    QString m_commercialPageRole;
    // Whether each page has been made; the stack holds an empty stand-in for the others.
    std::array<bool, kPageCount> m_pageMade{};

    NavigationDrawer& drawer();
    void buildPages();
    void makePage(int page);
    void makeNextPage();
    void rebuildCommercialPage();
    void refresh();
    void applyLayout();

    // Controls whose work is done elsewhere.
    void switchBranch(const QString& branchId);
    void switchCashier(const QString& userId);
    void requestLogout();
    void sync();
    void openSyncDetails();

    // The user's context changes and sync, each with its dialogs.
    QCoro::Task<> changeBranch(QString branchId);
    QCoro::Task<> changeCashier(QString userId);
    QCoro::Task<> confirmLogout();
    // The authenticator's set-up once the role may do it.
    QCoro::Task<> setUpTotp();
};

}  // namespace tessaly
