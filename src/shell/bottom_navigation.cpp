/*
 * Draws the bottom bar of page buttons plus a fixed "More" button, all in one exclusive button
 * group so that one button at a time shows checked. setAllowedPages rebuilds the page buttons from
 * bottomDestinations, keeping only the pages the callback allows and placing them before More.
 * setCurrentPage and every click call restyle, which checks the current page's button, or More
 * when that page has no button, and redraws the icons to match. Clicks emit pageChosen or
 * moreChosen, and language changes reapply the labels.
 */
#include "shell/bottom_navigation.h"

#include "core/app_locale.h"
#include "shell/menu_entries.h"
#include "ui/icons/icon.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"

#include <QButtonGroup>
#include <QEvent>
#include <QHBoxLayout>
#include <QToolButton>

namespace tessaly {

namespace {

QToolButton* destinationButton(const QString& objectName)
{
    auto* button = new QToolButton;
    button->setObjectName(objectName);
    button->setCheckable(true);
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setIconSize(QSize(24, 24));
    // Expanding in both directions lets the buttons share the bar's width and fill its 68-pixel
    // height.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

}  // namespace

BottomNavigation::BottomNavigation(QWidget* parent)
    : QFrame(parent), m_layout(new QHBoxLayout(this)), m_group(new QButtonGroup(this))
{
    setObjectName(QStringLiteral("bottomNavigation"));
    setFixedHeight(68);
    setStyleSheet(QStringLiteral("QFrame#bottomNavigation { background: white; border-top: 1px solid %1; }"
                                 " QToolButton { border: none; border-radius: 12px; color: %2; font-size: 12px; }"
                                 " QToolButton:checked { color: %3; font-weight: 700; }")
                      .arg(theme::kBorder.name(), theme::kMutedText.name(), theme::kPrimary.name()));
    m_layout->setContentsMargins(theme::kGrid, 4, theme::kGrid, 4);
    m_layout->setSpacing(4);
    m_group->setExclusive(true);
    m_more = destinationButton(QStringLiteral("bottomMore"));
    m_more->setIcon(iconNamed(QStringLiteral("menu"), theme::kMutedText));
    // "Lainnya" opens the drawer and keeps showing where the user is.
    connect(m_more, &QToolButton::clicked, this, [this] {
        // The click checks More through the group, but restyle immediately moves the check back to
        // the current page's button, so the bar keeps showing the page until setCurrentPage
        // changes it.
        restyle();
        Q_EMIT moreChosen();
    });
    m_group->addButton(m_more);
    m_layout->addWidget(m_more);
    retranslate();
}

void BottomNavigation::setAllowedPages(const std::function<bool(int)>& canAccessPage)
{
    // Old buttons leave the group and are hidden at once, while deleteLater defers their deletion
    // to the event loop.
    for (const Destination& destination : std::as_const(m_destinations)) {
        m_group->removeButton(destination.button);
        destination.button->hide();
        destination.button->deleteLater();
    }
    m_destinations.clear();
    int position = 0;
    for (const BottomDestination& destination : bottomDestinations()) {
        if (!canAccessPage(destination.page))
            continue;
        auto* button = destinationButton(QStringLiteral("bottomDestination%1").arg(destination.page));
        const int page = destination.page;
        connect(button, &QToolButton::clicked, this, [this, page] {
            // As with More, the check returns to the current page's button until setCurrentPage is
            // called with the chosen page.
            restyle();
            Q_EMIT pageChosen(page);
        });
        m_group->addButton(button);
        // position counts only the inserted buttons, so allowed pages keep bottomDestinations'
        // order and all stay ahead of More, which the constructor added first.
        m_layout->insertWidget(position++, button);
        m_destinations.append({page, destination.label, button});
    }
    // The new buttons get their labels, and restyle gives them their icons and the checked state.
    retranslate();
}

void BottomNavigation::setCurrentPage(int page)
{
    m_currentPage = page;
    restyle();
}

QList<int> BottomNavigation::pages() const
{
    QList<int> result;
    for (const Destination& destination : m_destinations)
        result.append(destination.page);
    return result;
}

void BottomNavigation::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QFrame::changeEvent(event);
}

void BottomNavigation::retranslate()
{
    for (const Destination& destination : std::as_const(m_destinations))
        destination.button->setText(escapeMnemonic(menuLabel(destination.label)));
    m_more->setText(tx(QStringLiteral("Lainnya"), QStringLiteral("More")));
    restyle();
}

void BottomNavigation::restyle()
{
    // With buttons for pages 1, 4 and 7, current page 4 checks the page-4 button, while current
    // page 13 has no button and checks More.
    QToolButton* selected = m_more;
    for (const Destination& destination : std::as_const(m_destinations)) {
        if (destination.page == m_currentPage)
            selected = destination.button;
    }
    // Checking one button in the exclusive group unchecks all the others.
    selected->setChecked(true);
    for (const Destination& destination : std::as_const(m_destinations)) {
        const bool isSelected = destination.button == selected;
        destination.button->setIcon(
            iconTile(menuIcon(destination.page), menuGroupColour(destination.page), isSelected));
    }
    // More's icon takes the primary colour only when More itself is the selected button.
    m_more->setIcon(iconNamed(QStringLiteral("menu"), selected == m_more ? theme::kPrimary : theme::kMutedText));
}

}  // namespace tessaly

#include "moc_bottom_navigation.cpp"
