/*
 * A hidden overlay that covers its parent: a dimmed backdrop with a white panel on its left that
 * holds the company, the user row, sign-out and a drawer-style MenuGroupList. openDrawer stretches
 * it over the parent and shows it; closing only hides it. refresh pulls everything from the
 * workspace. It reloads the logo only when the logo path changes, and rebuilds the menu only when
 * the role changes. Choosing a menu entry or the user row closes the drawer as well as emitting a
 * signal.
 */
#include "shell/navigation_drawer.h"

#include "core/app_locale.h"
#include "shell/menu_group_list.h"
#include "pages/parties/user_avatar.h"
#include "ui/elided_label.h"
#include "ui/form_widgets.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// The panel is at most 304 px wide; resizeEvent always leaves at least 56 px of backdrop beside
// it.
constexpr int kPanelWidth = 304;

QFrame* divider()
{
    auto* line = new QFrame;
    theme::setRole(line, "divider");
    return line;
}

}  // namespace

NavigationDrawer::NavigationDrawer(Workspace& workspace, QWidget* parent) : QWidget(parent), m_workspace(workspace)
{
    // Strong focus lets openDrawer give the drawer focus, so Escape reaches keyPressEvent.
    setObjectName(QStringLiteral("navigationDrawer"));
    setFocusPolicy(Qt::StrongFocus);
    // The panel is placed by hand in resizeEvent, not through a layout on the drawer.
    m_panel = new QWidget(this);
    m_panel->setObjectName(QStringLiteral("drawerPanel"));
    // A plain QWidget paints its style sheet background only with this attribute.
    m_panel->setAttribute(Qt::WA_StyledBackground);
    m_panel->setStyleSheet(QStringLiteral("QWidget#drawerPanel { background: white; }"));
    auto* layout = new QVBoxLayout(m_panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* company = new QWidget;
    auto* companyLayout = new QHBoxLayout(company);
    companyLayout->setContentsMargins(2 * theme::kGrid, 3 * theme::kGrid, 2 * theme::kGrid, 2 * theme::kGrid);
    companyLayout->setSpacing(theme::kGrid + 4);
    m_companyLogo = new QLabel;
    m_companyLogo->setObjectName(QStringLiteral("drawerCompanyLogo"));
    m_companyLogo->setFixedSize(48, 48);
    companyLayout->addWidget(m_companyLogo);
    auto* companyTexts = new QVBoxLayout;
    companyTexts->setSpacing(2);
    // Long company names are elided to fit the panel.
    m_companyName = new ElidedLabel;
    m_companyName->setObjectName(QStringLiteral("drawerCompanyName"));
    m_companyName->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    companyTexts->addWidget(m_companyName);
    m_subtitle = new QLabel;
    m_subtitle->setObjectName(QStringLiteral("drawerSubtitle"));
    theme::setRole(m_subtitle, "muted");
    companyTexts->addWidget(m_subtitle);
    companyLayout->addLayout(companyTexts, 1);
    layout->addWidget(company);

    // The user row is a button with its own layout of avatar and two texts, fixed at 64 px high.
    m_userRow = new QPushButton;
    m_userRow->setObjectName(QStringLiteral("drawerUserRow"));
    m_userRow->setStyleSheet(
        QStringLiteral("QPushButton { border: none; border-radius: 0; background: transparent;"
                       " padding: 0; min-height: 64px; max-height: 64px; } QPushButton:hover { background: %1; }")
            .arg(theme::kPageBackground.name()));
    auto* userLayout = new QHBoxLayout(m_userRow);
    userLayout->setContentsMargins(2 * theme::kGrid, 0, 2 * theme::kGrid, 0);
    userLayout->setSpacing(theme::kGrid + 4);
    m_userAvatar = new UserAvatar(workspace, workspace.data().signedInUserId, 20);
    userLayout->addWidget(m_userAvatar);
    auto* userTexts = new QVBoxLayout;
    userTexts->setSpacing(0);
    m_userName = new QLabel;
    m_userName->setObjectName(QStringLiteral("drawerUserName"));
    m_userName->setStyleSheet(QStringLiteral("font-weight: 600;"));
    userTexts->addWidget(m_userName);
    m_userRole = new QLabel;
    m_userRole->setObjectName(QStringLiteral("drawerUserRole"));
    theme::setRole(m_userRole, "note");
    userTexts->addWidget(m_userRole);
    userLayout->addLayout(userTexts, 1);
    // Closes before emitting, so the receiver acts with the drawer already hidden.
    connect(m_userRow, &QPushButton::clicked, this, [this] {
        closeDrawer();
        Q_EMIT userRowChosen();
    });
    layout->addWidget(m_userRow);

    layout->addWidget(divider());
    m_signOut = new QPushButton;
    m_signOut->setObjectName(QStringLiteral("drawerSignOut"));
    m_signOut->setIcon(iconNamed(QStringLiteral("logout"), theme::kError));
    m_signOut->setStyleSheet(QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 0;"
                                            " background: transparent; color: %1; padding: 0 16px; }"
                                            " QPushButton:hover { background: %2; }")
                                 .arg(theme::kError.name(), theme::kPageBackground.name()));
    connect(m_signOut, &QPushButton::clicked, this, &NavigationDrawer::signOutRequested);
    layout->addWidget(m_signOut);
    layout->addWidget(divider());

    m_entries = new MenuGroupList(MenuGroupList::Style::Drawer);
    // Unlike the user row, this emits first and closes afterwards.
    connect(m_entries, &MenuGroupList::pageChosen, this, [this](int page) {
        Q_EMIT pageChosen(page);
        closeDrawer();
    });
    // The menu scrolls vertically and takes the remaining height; with no horizontal scrolling the
    // entries stretch to the panel's width.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(m_entries);
    layout->addWidget(scroll, 1);

    // Starts hidden, then fills its language texts and its data.
    hide();
    retranslate();
    refresh();
}

void NavigationDrawer::refresh()
{
    const WorkspaceData& data = m_workspace.data();
    // m_logoPath starts empty, so the first refresh always loads a logo; after that, only a
    // different path reloads it.
    if (m_logoPath != data.company.logoPath) {
        m_logoPath = data.company.logoPath;
        // An empty or missing path, or a picture that fails to load, falls back to the shop
        // avatar. The temporary label is deleted once its pixmap is on the logo.
        const bool hasLogo = !m_logoPath->isEmpty() && QFileInfo::exists(*m_logoPath);
        const QPixmap logo = hasLogo ? roundedPicture(*m_logoPath, 48) : QPixmap();
        if (logo.isNull()) {
            QLabel* shop = shopAvatar(48);
            m_companyLogo->setPixmap(shop->pixmap());
            delete shop;
        } else {
            m_companyLogo->setPixmap(logo);
        }
    }
    m_companyName->setFullText(data.company.name);
    m_userName->setText(m_workspace.cashierName(data.signedInUserId));
    const QString role = m_workspace.activeRole();
    // The role is shown in upper case.
    m_userRole->setText(role.toUpper());
    // Only those who manage users may jump from their own row to the users page.
    const bool tappable = m_workspace.canManageUsers();
    // For anyone else the row lets clicks pass through, takes no focus and shows an arrow cursor,
    // so it cannot be activated by mouse or keyboard.
    m_userRow->setAttribute(Qt::WA_TransparentForMouseEvents, !tappable);
    m_userRow->setFocusPolicy(tappable ? Qt::StrongFocus : Qt::NoFocus);
    m_userRow->setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // setAllowedPages destroys and recreates every entry button, so it runs only on a role change.
    // m_menuRole starts empty, so the first refresh builds the menu.
    if (m_menuRole != role) {
        m_menuRole = role;
        m_entries->setAllowedPages([this](int page) { return m_workspace.canAccessPage(page); });
    }
    // Runs after any rebuild, so the new buttons also show the current page.
    m_entries->setCurrentPage(data.pageIndex);
}

void NavigationDrawer::openDrawer()
{
    // Takes the parent's rectangle at opening; PosShell keeps it matched while the drawer is open.
    setGeometry(parentWidget()->rect());
    show();
    raise();
    // Focus moves to the drawer so that Escape closes it.
    setFocus();
}

void NavigationDrawer::closeDrawer()
{
    hide();
}

void NavigationDrawer::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void NavigationDrawer::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        closeDrawer();
        return;
    }
    // Every key other than Escape goes to the default handling.
    QWidget::keyPressEvent(event);
}

// The click position is in the drawer's coordinates, the same ones as the panel's geometry,
// because the panel is a direct child.
void NavigationDrawer::mousePressEvent(QMouseEvent* event)
{
    // The panel takes its own clicks; what reaches here was outside it.
    if (!m_panel->geometry().contains(event->position().toPoint()))
        closeDrawer();
}

void NavigationDrawer::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Black at alpha 82 out of 255 dims the whole drawer; the panel paints its white background
    // over it.
    painter.fillRect(rect(), QColor(0, 0, 0, 82));
}

void NavigationDrawer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A 360 px parent gives a 304 px panel (360 − 56), and a 320 px one gives 264 px; from 360 px
    // up the panel stays at 304.
    m_panel->setGeometry(0, 0, qMin(kPanelWidth, width() - 56), height());
}

void NavigationDrawer::retranslate()
{
    // Only these two texts depend on the language; everything else comes from the workspace's
    // data.
    m_subtitle->setText(tx(QStringLiteral("Menu Tessaly POS"), QStringLiteral("Tessaly POS menu")));
    m_signOut->setText(tx(QStringLiteral("Keluar dari akun"), QStringLiteral("Sign out")));
}

}  // namespace tessaly

#include "moc_navigation_drawer.cpp"
