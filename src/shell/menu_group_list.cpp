/*
 * Builds the entry buttons of one menu, side or drawer, from menuGroups filtered by a page-access
 * predicate, and keeps their texts and looks current. setAllowedPages tears down and rebuilds
 * every widget, retranslate sets texts from the stored Indonesian labels, and restyle colours each
 * entry by whether its page is the current one. A click, or Return or Enter on a focused entry,
 * emits pageChosen with that entry's page.
 */
#include "shell/menu_group_list.h"

#include "shell/menu_entries.h"
#include "ui/icons/icon.h"
#include "ui/mnemonic.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

MenuGroupList::MenuGroupList(Style style, QWidget* parent)
    : QWidget(parent), m_style(style), m_layout(new QVBoxLayout(this))
{
    setObjectName(style == Style::SideMenu ? QStringLiteral("sideMenuEntries") : QStringLiteral("drawerMenuEntries"));
    // One grid unit of margin all round and 2 px between rows.
    m_layout->setContentsMargins(theme::kGrid, theme::kGrid, theme::kGrid, theme::kGrid);
    m_layout->setSpacing(2);
}

void MenuGroupList::setAllowedPages(const std::function<bool(int)>& canAccessPage)
{
    // An entry's own click may have led here: its button goes once that click has returned.
    while (QLayoutItem* item = m_layout->takeAt(0)) {
        // Hiding removes the old widget from view at once. Deleting the layout item does not
        // delete the widget, and the stretch item, which has no widget, is deleted here as well.
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    // These lists hold pointers to the old buttons and labels, so they are emptied before anything
    // is rebuilt.
    m_entries.clear();
    m_headings.clear();
    // Picks the drawer's headings and labels rather than the side menu's.
    const bool drawer = m_style == Style::Drawer;
    for (const MenuGroup& group : menuGroups()) {
        QList<MenuEntry> allowed;
        for (const MenuEntry& entry : group.entries) {
            if (canAccessPage(entry.page))
                allowed.append(entry);
        }
        // A group with no allowed entries gets no heading either.
        if (allowed.isEmpty())
            continue;
        auto* heading = new QLabel;
        heading->setObjectName(QStringLiteral("menuGroupHeading"));
        // The first heading shown has no top margin; each later one gets one grid unit, to set it
        // apart from the previous group's entries.
        heading->setContentsMargins(theme::kGrid, m_headings.isEmpty() ? 0 : theme::kGrid, 0, 2);
        heading->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 700; letter-spacing: 1px;")
                                   .arg(group.colour.name()));
        m_layout->addWidget(heading);
        // Stores the Indonesian text; retranslate translates it and puts it in upper case.
        m_headings.append({drawer ? group.drawerHeading : group.heading, heading});
        for (const MenuEntry& entry : allowed) {
            auto* button = new QPushButton;
            button->setObjectName(QStringLiteral("menuEntry%1").arg(entry.page));
            button->setIconSize(QSize(28, 28));
            button->setCursor(Qt::PointingHandCursor);
            button->setFocusPolicy(Qt::StrongFocus);
            // Lets eventFilter turn Return and Enter on this button into a click.
            button->installEventFilter(this);
            // The page is captured by value, so the connection does not depend on the loop's
            // variable.
            const int page = entry.page;
            connect(button, &QPushButton::clicked, this, [this, page] { Q_EMIT pageChosen(page); });
            m_layout->addWidget(button);
            m_entries.append({page, drawer ? entry.drawerLabel : entry.label, button});
        }
    }
    // The stretch keeps the entries packed at the top.
    m_layout->addStretch(1);
    // retranslate ends with restyle, so the new buttons show the current page right away.
    retranslate();
}

void MenuGroupList::setCurrentPage(int page)
{
    // Skips a restyle when nothing changed; a rebuild restyles through retranslate on its own. The
    // initial -1 means no entry is selected until the first call with a real page.
    if (page == m_currentPage)
        return;
    m_currentPage = page;
    restyle();
}

QList<int> MenuGroupList::pages() const
{
    QList<int> result;
    for (const Entry& entry : m_entries)
        result.append(entry.page);
    return result;
}

void MenuGroupList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void MenuGroupList::retranslate()
{
    // Headings are upper-cased after translation, so "Keuangan & Laporan" becomes "FINANCE &
    // REPORTS" in English.
    for (const Heading& heading : std::as_const(m_headings))
        heading.label->setText(menuLabel(heading.text).toUpper());
    for (const Entry& entry : std::as_const(m_entries)) {
        const QString label = menuLabel(entry.label);
        // The button text is escaped so that an "&" in a label such as "Loyalitas, Promosi &
        // Batch" is shown rather than taken as a shortcut marker; the tooltip keeps the plain
        // label.
        entry.button->setText(escapeMnemonic(label));
        entry.button->setToolTip(label);
    }
    restyle();
}

bool MenuGroupList::eventFilter(QObject* watched, QEvent* event)
{
    // Enter opens the focused entry, as Space does.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        auto* button = qobject_cast<QPushButton*>(watched);
        // Only the watched buttons, and only Return and Enter, are handled. Returning true keeps
        // those keys from reaching the button; any other event gets the default handling.
        if (button && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MenuGroupList::restyle()
{
    // Entries are fixed at 48 px in the drawer and 43 px in the side menu, through matching
    // min-height and max-height.
    const int entryHeight = m_style == Style::Drawer ? 48 : 43;
    for (const Entry& entry : std::as_const(m_entries)) {
        const QColor colour = menuGroupColour(entry.page);
        const bool selected = entry.page == m_currentPage;
        QColor background = colour;
        // An alpha of 22 out of 255 gives a light tint of the group colour, used for the selected
        // background and for every entry's hover. The placeholders below are: %1 text colour, %2
        // weight, %3 background, %4 left bar, %5 hover, %6 height and %7 focus border. A selected
        // entry's 3 px bar plus 5 px of padding matches the 8 px of the others. On focus the 2 px
        // border is offset by dropping the padding to 6 px.
        background.setAlpha(22);
        // The current page: bold, a light background and a 3 px bar in the group colour at the left edge.
        entry.button->setStyleSheet(
            QStringLiteral("QPushButton { text-align: left; border: none; border-radius: 10px; min-height: %6px;"
                           " max-height: %6px; padding: 0 8px; color: %1; font-weight: %2; background: %3; %4 }"
                           " QPushButton:hover { background: %5; }"
                           " QPushButton:focus { border: 2px solid %7; border-radius: 10px; padding: 0 6px; }")
                .arg(theme::kText.name(), selected ? QStringLiteral("700") : QStringLiteral("400"),
                     selected ? background.name(QColor::HexArgb) : QStringLiteral("transparent"),
                     selected ? QStringLiteral("border-left: 3px solid %1; border-top-left-radius: 0;"
                                               " border-bottom-left-radius: 0; padding-left: 5px;")
                                    .arg(colour.name())
                              : QString(),
                     background.name(QColor::HexArgb), QString::number(entryHeight), colour.name()));
        // The icon tile also marks the selected state.
        entry.button->setIcon(iconTile(menuIcon(entry.page), colour, selected));
        // Bold is set on the font as well as in the style sheet.
        QFont font = entry.button->font();
        font.setBold(selected);
        entry.button->setFont(font);
    }
}

}  // namespace tessaly

#include "moc_menu_group_list.cpp"
