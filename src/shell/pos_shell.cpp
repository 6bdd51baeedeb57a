/*
 * The top-level widget. It owns the Workspace and arranges the app bar, side menu, page stack,
 * status bar and bottom bar, switching between the wide and compact arrangements by its own width.
 * Workspace::changed drives refresh, which pushes the data into every bar and shows the current
 * page. Every navigation signal ends in openPage, which checks access and asks the workspace to
 * show the page. Pages start as placeholders: the current one is built at construction, the rest
 * one per timer tick, and any page needed sooner is built on demand; the drawer is also made on
 * first need.
 */
#include "shell/pos_shell.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "domain/user_notice.h"
#include "pages/notifications/notification_center.h"
#include "pages/page_factory.h"
#include "pages/settings/program_update.h"
#include "pages/sync_queue/sync_queue_view.h"
#include "shell/bottom_navigation.h"
#include "shell/desktop_status_bar.h"
#include "shell/menu_group_list.h"
#include "shell/navigation_drawer.h"
#include "shell/shell_app_bar.h"
#include "shell/side_menu.h"
#include "ui/form_dialog.h"
#include "ui/reason_dialog.h"
#include "ui/snack_bar.h"
#include "ui/theme/theme.h"
#include "workspace/page_titles.h"
#include "workspace/workspace.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaly {

namespace {

// At 1100 px and wider the layout is wide, with side menu and status bar. The bottom bar appears
// only below 700 px. From 560 px the app bar gets its second mode flag set.
constexpr int kWideWidth = 1100;
constexpr int kBottomBarWidth = 700;
constexpr int kPillWidth = 560;
constexpr int kSmallestWidth = 360;
constexpr int kSmallestHeight = 480;
// Page numbers as used by the menu tables: 3 users, 10 about, 12 commercial.
constexpr int kUsersPage = 3;
constexpr int kAboutPage = 10;
constexpr int kCommercialPage = 12;

}  // namespace

PosShell::PosShell(WorkspaceInputs inputs, QWidget* parent)
    : QWidget(parent),
      m_workspace(std::make_unique<Workspace>(std::move(inputs))),
      m_appBar(new ShellAppBar),
      m_sideMenu(new SideMenu),
      m_sideMenuDivider(new QFrame),
      m_pages(new QStackedWidget),
      m_statusBar(new DesktopStatusBar),
      m_bottomNavigation(new BottomNavigation)
{
    setObjectName(QStringLiteral("posShell"));
    theme::setRole(this, "page");
    setAttribute(Qt::WA_StyledBackground);

    auto* layout = new QVBoxLayout(this);
    // The wide layout's minimum must not keep the window from narrowing into the compact layouts.
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_appBar);
    auto* body = new QHBoxLayout;
    body->setSpacing(0);
    body->addWidget(m_sideMenu);
    m_sideMenuDivider->setObjectName(QStringLiteral("sideMenuDivider"));
    m_sideMenuDivider->setFixedWidth(1);
    m_sideMenuDivider->setStyleSheet(QStringLiteral("background: %1;").arg(theme::kBorder.name()));
    body->addWidget(m_sideMenuDivider);
    m_pages->setObjectName(QStringLiteral("pages"));
    body->addWidget(m_pages, 1);
    layout->addLayout(body, 1);
    layout->addWidget(m_statusBar);
    layout->addWidget(m_bottomNavigation);

    // Both the app bar's menu button and the bottom bar's "Lainnya" open the drawer, which
    // drawer() creates the first time.
    const auto openDrawer = [this] { drawer().openDrawer(); };
    connect(m_appBar, &ShellAppBar::menuRequested, this, openDrawer);
    connect(m_appBar, &ShellAppBar::branchChosen, this, &PosShell::switchBranch);
    connect(m_appBar, &ShellAppBar::userChosen, this, &PosShell::switchCashier);
    connect(m_appBar, &ShellAppBar::signOutRequested, this, &PosShell::requestLogout);
    connect(m_appBar, &ShellAppBar::syncRequested, this, &PosShell::sync);
    connect(m_appBar, &ShellAppBar::syncDetailsRequested, this, &PosShell::openSyncDetails);
    connect(&m_sideMenu->entries(), &MenuGroupList::pageChosen, this, &PosShell::openPage);
    connect(m_statusBar, &DesktopStatusBar::aboutRequested, this, [this] { openPage(kAboutPage); });
    connect(m_statusBar, &DesktopStatusBar::queueRequested, this, &PosShell::openSyncDetails);
    connect(m_bottomNavigation, &BottomNavigation::pageChosen, this, &PosShell::openPage);
    connect(m_bottomNavigation, &BottomNavigation::moreChosen, this, openDrawer);
    // Every workspace change runs refresh again.
    connect(m_workspace.get(), &Workspace::changed, this, &PosShell::refresh);
    connect(m_workspace.get(), &Workspace::noticeRequested, this, &PosShell::notify);

    buildPages();
    refresh();
    // The release installer is handed over before start() is called, and only after the pages and
    // bars have been filled once.
    m_workspace->setReleaseInstaller(releaseInstallerFor(*m_workspace, *this, this));
    m_workspace->start();
}

PosShell::~PosShell()
{
    // The pages and bars hold the workspace by reference: they go first, and hear nothing of it meanwhile.
    m_workspace->disconnect(this);
    // Without this the children would be deleted by ~QWidget, which runs only after the members,
    // m_workspace among them, have been destroyed.
    qDeleteAll(findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

void PosShell::notify(const QString& text)
{
    // The notice is shown in the current interface language.
    showSnackBar(this, userNotice(text, AppLocale::instance().isEnglish()));
}

void PosShell::openPage(int page)
{
    // A denied page is not shown. The message names the role in upper case and is always
    // Indonesian, e.g. "Peran KASIR tidak memiliki akses ke menu ini".
    if (!m_workspace->canAccessPage(page)) {
        notify(QStringLiteral("Peran ") + m_workspace->activeRole().toUpper() +
               QStringLiteral(" tidak memiliki akses ke menu ini"));
        return;
    }
    if (QWidget* focused = QApplication::focusWidget())
        focused->clearFocus();
    // Showing page 11 also starts a load of the decision insights, on every opening.
    m_workspace->showPage(page);
}

QCoro::Task<> PosShell::reload()
{
    auto loading = m_workspace->load();
    co_await std::move(loading);
}

QCoro::Task<bool> PosShell::formDialog(QString title, QList<QWidget*> fields, FormCheck validate)
{
    return runFormDialog(this, std::move(title), std::move(fields), std::move(validate));
}

QCoro::Task<bool> PosShell::translatedFormDialog(QString title, QList<QWidget*> fields, FormCheck validate)
{
    return runFormDialog(this, std::move(title), std::move(fields), std::move(validate), FormSaveText::Translated);
}

QCoro::Task<std::optional<QString>> PosShell::reasonDialog(QString title)
{
    return runReasonDialog(this, std::move(title));
}

QCoro::Task<> PosShell::showNotificationCenter()
{
    return tessaly::showNotificationCenter(*m_workspace, *this, this);
}

// 360 × 480 is the smallest size, well below what the wide layout needs; the layout's
// SetNoConstraint lets the window go that small.
QSize PosShell::minimumSizeHint() const
{
    return {kSmallestWidth, kSmallestHeight};
}

void PosShell::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Each resize decides again which bars are shown.
    applyLayout();
}

NavigationDrawer& PosShell::drawer()
{
    // Made once; as a child of the shell it can cover the whole shell.
    if (m_drawer)
        return *m_drawer;
    m_drawer = new NavigationDrawer(*m_workspace, this);
    connect(m_drawer, &NavigationDrawer::pageChosen, this, &PosShell::openPage);
    connect(m_drawer, &NavigationDrawer::userRowChosen, this, [this] { openPage(kUsersPage); });
    connect(m_drawer, &NavigationDrawer::signOutRequested, this, &PosShell::requestLogout);
    return *m_drawer;
}

void PosShell::buildPages()
{
    // One placeholder per page fills every index, so that makePage can replace any page in place.
    for (int page = 0; page < kPageCount; ++page)
        m_pages->addWidget(new QWidget);
    m_commercialPageRole = m_workspace->activeRole();
    // Only the page to be shown is built right away.
    makePage(m_workspace->data().pageIndex);
    // The window shows first; the drawer and the other pages follow, one per pass.
    QTimer::singleShot(0, this, [this] {
        // The drawer is made first, and the background page building starts 1 ms later.
        drawer();
        QTimer::singleShot(1, this, &PosShell::makeNextPage);
    });
}

void PosShell::makePage(int page)
{
    // Building page 3, for example: the new page is inserted at 3, which pushes the placeholder to
    // 4; removing the placeholder puts the indices back as they were.
    QWidget* previous = m_pages->widget(page);
    m_pages->insertWidget(page, buildPage(page, *m_workspace, *this, nullptr));
    m_pages->removeWidget(previous);
    previous->hide();
    // Deleted later rather than at once, after being hidden and removed from the stack.
    previous->deleteLater();
    m_pageMade[size_t(page)] = true;
}

void PosShell::makeNextPage()
{
    // Takes the first unbuilt page in index order, skipping any built on demand; once every page
    // is built, no further timer is set and the pass ends.
    const auto next = std::find(m_pageMade.cbegin(), m_pageMade.cend(), false);
    if (next == m_pageMade.cend())
        return;
    makePage(int(next - m_pageMade.cbegin()));
    // A timer, not a posted call: the page just made lays itself out and paints in posted events, and the next one
    // made in the same pass over them would add its making to that stretch.
    QTimer::singleShot(1, this, &PosShell::makeNextPage);
}

void PosShell::rebuildCommercialPage()
{
    // The commercial page keeps state that belongs to one role: a new role gets a fresh page. One not made yet
    // will be made for the role of that moment.
    if (m_pageMade[size_t(kCommercialPage)])
        makePage(kCommercialPage);
    // The role is recorded even when no page was rebuilt, so the next refresh does not try again
    // for the same role.
    m_commercialPageRole = m_workspace->activeRole();
}

void PosShell::refresh()
{
    const WorkspaceData& data = m_workspace->data();
    const QString role = m_workspace->activeRole();
    // m_menuRole starts empty, so the first refresh builds both menus.
    if (m_menuRole != role) {
        m_menuRole = role;
        const auto canAccessPage = [this](int page) { return m_workspace->canAccessPage(page); };
        m_sideMenu->entries().setAllowedPages(canAccessPage);
        m_bottomNavigation->setAllowedPages(canAccessPage);
    }
    if (m_commercialPageRole != role)
        rebuildCommercialPage();
    m_appBar->refresh(*m_workspace);
    m_sideMenu->setCompany(data.company);
    m_sideMenu->entries().setCurrentPage(data.pageIndex);
    m_bottomNavigation->setCurrentPage(data.pageIndex);
    m_statusBar->refresh(data);
    if (m_drawer)
        m_drawer->refresh();
    // The page about to be shown is built now if the background pass has not reached it yet.
    if (!m_pageMade[size_t(data.pageIndex)])
        makePage(data.pageIndex);
    m_pages->setCurrentIndex(data.pageIndex);
    // Comes last because the bottom bar's visibility depends on hasDestinations, which
    // setAllowedPages may just have changed.
    applyLayout();
}

void PosShell::applyLayout()
{
    const int shellWidth = width();
    // At 800 px the layout is compact with no bottom bar, so navigation goes only through the
    // drawer. At 400 px the bottom bar shows if the role has any of its pages, and the app bar's
    // second flag is off.
    const bool wide = shellWidth >= kWideWidth;
    m_appBar->setMode(wide, shellWidth >= kPillWidth);
    m_sideMenu->setVisible(wide);
    m_sideMenuDivider->setVisible(wide);
    // Side menu, divider and status bar come and go together with the wide layout.
    m_statusBar->setVisible(wide);
    // There is no on-screen keyboard on this platform to take room at the bottom: the width alone decides.
    m_bottomNavigation->setVisible(!wide && shellWidth < kBottomBarWidth && m_bottomNavigation->hasDestinations());
    if (!m_drawer)
        return;
    // Going wide closes the drawer; while compact, an open drawer keeps covering the shell as it
    // resizes.
    if (wide)
        m_drawer->closeDrawer();
    else if (m_drawer->isOpen())
        m_drawer->setGeometry(rect());
}

void PosShell::openSyncDetails()
{
    runAction(QStringLiteral("show the sync queue"), showSyncDetails());
}

QCoro::Task<> PosShell::showSyncDetails()
{
    return showSyncQueue(*m_workspace, *this, this);
}

}  // namespace tessaly

#include "moc_pos_shell.cpp"
