/*
 * Builds the shell's top bar: menu button, page title and company name, branch and user selectors,
 * sign-out button, sync status as a pill or an icon, and a sync button with a pending-count badge.
 * refresh copies workspace state into the widgets and keeps the workspace for later language
 * changes. setMode stores the layout the shell chose. Both end in retranslate and
 * updateVisibility, which work from the stored flags. User choices leave the bar only as signals,
 * so it changes no workspace state itself.
 */
#include "shell/shell_app_bar.h"

#include "shell/sync_status_icon.h"
#include "shell/sync_status_pill.h"
#include "ui/elided_label.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"
#include "workspace/page_titles.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// Builds a 40 px square auto-raised button whose 22 px icon is drawn in the theme text colour.
QToolButton* iconButton(const char* objectName, const QString& iconName)
{
    auto* button = new QToolButton;
    button->setObjectName(QString::fromLatin1(objectName));
    button->setAutoRaise(true);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(40, 40);
    button->setIcon(iconNamed(iconName, theme::kText));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

// Fills the selector with (id, name) pairs unless it already holds them, and selects the id (none when absent).
void fillSelector(QComboBox* selector, const QList<std::pair<QString, QString>>& items, const QString& current)
{
    // Pairs are compared in order, so the same entries in a new order still trigger a rebuild. An
    // unchanged list leaves the combo box untouched across repeated refreshes.
    QList<std::pair<QString, QString>> held;
    for (int i = 0; i < selector->count(); ++i)
        held.append({selector->itemData(i).toString(), selector->itemText(i)});
    if (held != items) {
        selector->clear();
        for (const auto& [id, name] : items)
            selector->addItem(name, id);
    }
    // findData gives -1 for an absent id, which leaves no entry selected. This happens, for
    // example, when the signed-in user is inactive and so filtered out of the list.
    selector->setCurrentIndex(selector->findData(current));
}

}  // namespace

ShellAppBar::ShellAppBar(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("appBar"));
    setFixedHeight(64);
    setStyleSheet(QStringLiteral("QFrame#appBar { background: white; border-bottom: 1px solid %1; }"
                                 " QComboBox { min-height: 36px; max-width: 200px; }")
                      .arg(theme::kBorder.name()));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(2 * theme::kGrid, 0, 2 * theme::kGrid, 0);
    layout->setSpacing(theme::kGrid);

    m_menuButton = iconButton("menuButton", QStringLiteral("menu"));
    connect(m_menuButton, &QToolButton::clicked, this, &ShellAppBar::menuRequested);
    layout->addWidget(m_menuButton);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(0);
    m_title = new ElidedLabel;
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 600;"));
    titles->addWidget(m_title);
    m_company = new ElidedLabel;
    m_company->setObjectName(QStringLiteral("appBarCompany"));
    m_company->setStyleSheet(
        QStringLiteral("font-size: 12px; font-weight: 700; color: %1;").arg(theme::kMutedText.name()));
    titles->addWidget(m_company);
    // Stretch factor 1 gives the title column all spare width, so the labels elide rather than
    // crowd the controls.
    layout->addLayout(titles, 1);

    m_branchSelector = new QComboBox;
    m_branchSelector->setObjectName(QStringLiteral("branchSelector"));
    // activated fires only on a user's choice, so the refill and setCurrentIndex in refresh emit
    // nothing.
    connect(m_branchSelector, &QComboBox::activated, this,
            [this](int index) { Q_EMIT branchChosen(m_branchSelector->itemData(index).toString()); });
    layout->addWidget(m_branchSelector);
    m_userSelector = new QComboBox;
    m_userSelector->setObjectName(QStringLiteral("userSelector"));
    connect(m_userSelector, &QComboBox::activated, this,
            [this](int index) { Q_EMIT userChosen(m_userSelector->itemData(index).toString()); });
    layout->addWidget(m_userSelector);
    m_signOutButton = iconButton("signOutButton", QStringLiteral("logout"));
    connect(m_signOutButton, &QToolButton::clicked, this, &ShellAppBar::signOutRequested);
    layout->addWidget(m_signOutButton);

    m_pill = new SyncStatusPill;
    connect(m_pill, &SyncStatusPill::clicked, this, &ShellAppBar::syncDetailsRequested);
    layout->addWidget(m_pill);
    m_statusIcon = new SyncStatusIcon;
    connect(m_statusIcon, &SyncStatusIcon::clicked, this, &ShellAppBar::syncDetailsRequested);
    layout->addWidget(m_statusIcon);

    m_syncButton = iconButton("syncButton", QStringLiteral("sync"));
    connect(m_syncButton, &QToolButton::clicked, this, &ShellAppBar::syncRequested);
    layout->addWidget(m_syncButton);
    // The badge is a child of the sync button so it overlays its corner. It ignores the mouse so
    // clicks still reach the button.
    m_syncBadge = new QLabel(m_syncButton);
    m_syncBadge->setObjectName(QStringLiteral("syncBadge"));
    m_syncBadge->setAlignment(Qt::AlignCenter);
    m_syncBadge->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_syncBadge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px; font-size: 10px;"
                                              " font-weight: 700; padding: 0 4px;")
                                   .arg(theme::kError.name()));
    retranslate();
    updateVisibility();
}

void ShellAppBar::setMode(bool wide, bool pillRoom)
{
    // An unchanged mode returns early, so repeated resizes redo no work.
    if (wide == m_wide && pillRoom == m_pillRoom)
        return;
    m_wide = wide;
    m_pillRoom = pillRoom;
    retranslate();
    updateVisibility();
}

void ShellAppBar::refresh(const Workspace& workspace)
{
    // The pointer is used later in changeEvent, so the workspace must outlive this bar.
    m_workspace = &workspace;
    const WorkspaceData& data = workspace.data();
    m_pageIndex = data.pageIndex;
    m_pendingOutboxCount = data.pendingOutboxCount;
    m_company->setFullText(data.company.name);

    QList<std::pair<QString, QString>> branches;
    // Only active entries are listed, but the visibility flags below come from the full lists.
    for (const Branch& branch : data.branchList) {
        if (branch.active)
            branches.append({branch.id, branch.name});
    }
    fillSelector(m_branchSelector, branches, data.activeBranchId);
    QList<std::pair<QString, QString>> users;
    for (const Cashier& user : data.userList) {
        if (user.active)
            users.append({user.id, user.name});
    }
    fillSelector(m_userSelector, users, data.signedInUserId);
    m_hasBranches = !data.branchList.isEmpty();
    m_hasUsers = !data.userList.isEmpty();

    m_pill->refresh(data);
    m_statusIcon->refresh(data);
    // While busy, the button is disabled and shows an hourglass, so this button cannot start a
    // second sync.
    m_syncButton->setEnabled(!data.busy);
    m_syncButton->setIcon(
        iconNamed(data.busy ? QStringLiteral("hourglass_top") : QStringLiteral("sync"), theme::kText));
    m_syncButton->setToolTip(data.pendingOutboxCount != 0
                                 ? QString::number(data.pendingOutboxCount) +
                                       QStringLiteral(" data tertunda dan tarik pembaruan server")
                                 : QStringLiteral("Tarik data terbaru dari server"));
    m_syncBadge->setText(QString::number(data.pendingOutboxCount));
    m_syncBadge->adjustSize();
    m_syncBadge->setMinimumWidth(16);
    // The badge is aligned to the button's top right. For a 40 px button, a 16 px badge sits at x
    // = 24 and a 22 px badge at x = 18.
    m_syncBadge->move(m_syncButton->width() - qMax(16, m_syncBadge->width()), 0);
    retranslate();
    updateVisibility();
}

void ShellAppBar::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        retranslate();
        // Before the first refresh there is no workspace, so only the title and tooltip are
        // redone.
        if (m_workspace) {
            m_pill->refresh(m_workspace->data());
            m_statusIcon->refresh(m_workspace->data());
        }
    }
    QFrame::changeEvent(event);
}

void ShellAppBar::retranslate()
{
    // The title depends on both the page and the mode, which is why setMode also calls this.
    m_title->setFullText(pageTitle(m_pageIndex, !m_wide));
    m_signOutButton->setToolTip(QStringLiteral("Keluar dari akun"));
}

void ShellAppBar::updateVisibility()
{
    m_menuButton->setVisible(!m_wide);
    m_branchSelector->setVisible(m_wide && m_hasBranches);
    m_userSelector->setVisible(m_wide && m_hasUsers);
    m_signOutButton->setVisible(m_wide);
    // For any flags, exactly one of the pill and the status icon is visible: the pill when wide or
    // when there is room for it, the icon otherwise.
    m_pill->setVisible(m_wide || m_pillRoom);
    m_statusIcon->setVisible(!m_wide && !m_pillRoom);
    m_syncBadge->setVisible(!m_wide && m_pendingOutboxCount > 0);
}

}  // namespace tessaly

#include "moc_shell_app_bar.cpp"
