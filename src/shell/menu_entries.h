#pragma once

#include <QColor>
#include <QList>
#include <QString>

namespace tessaly {

// One entry of the main menu. Labels are Indonesian; menuLabel gives them in the interface language.
struct MenuEntry {
    int page;
    QString label;
    // The label in the drawer, where page 12 is named in full.
    QString drawerLabel;
};

// A group of the main menu, in menu order.
struct MenuGroup {
    // Heading of the side menu (upper case) and of the drawer (upper-cased for display).
    QString heading;
    QString drawerHeading;
    QColor colour;
    QList<MenuEntry> entries;
};

// The four groups with every entry; callers drop the entries whose page the role may not open.
const QList<MenuGroup>& menuGroups();

// The colour of the group that holds the page.
QColor menuGroupColour(int page);

// The name of the page's icon in the program's icon set.
QString menuIcon(int page);

// The label in the interface language: its English twin from the menu's fixed table when the interface is
// English, else the label itself (so "Audit" stays "Audit").
QString menuLabel(const QString& label);

// A destination of the bottom navigation bar.
struct BottomDestination {
    int page;
    QString label;
};

// Pages 11, 0, 1 and 7, in that order; "Lainnya" follows them and is not listed here.
const QList<BottomDestination>& bottomDestinations();

}  // namespace tessaly
