#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;

namespace tessaly {

// The program's one icon set: the Material Design icon font, built into the program. `name` is the icon's
// Material name ("point_of_sale", "sync", "lock"). The glyph is drawn in one colour at the size and device-pixel
// ratio it is shown at (the widget's icon size, or the size given to QIcon::pixmap), so it stays crisp on every
// screen; disabled icons are drawn faded.
QIcon iconNamed(const QString& name, const QColor& colour);

// The same glyph in a rounded square: in the colour on a light tint of it, or white on the full colour when
// selected. Menus show their entries with it.
QIcon iconTile(const QString& name, const QColor& colour, bool selected);

// A label showing the glyph alone, `size` pixels square, for lines that lead with an icon.
QLabel* iconLabel(const QString& name, const QColor& colour, int size);

// The icon's code point in the set; 0 for a name it does not have.
char32_t iconCodePoint(const QString& name);
// Whether the set has an icon of that name.
bool hasIcon(const QString& name);

}  // namespace tessaly
