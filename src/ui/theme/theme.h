#pragma once

#include <QColor>
#include <QString>

class QWidget;

namespace tessaly {

// The one light theme of the application: Fusion, a Material-like stylesheet on an 8 px grid, rounded cards.
namespace theme {

inline const QColor kPrimary{0x35, 0x58, 0x9A};
inline const QColor kPageBackground{0xF6, 0xF8, 0xFC};
inline const QColor kSurface{0xFF, 0xFF, 0xFF};
inline const QColor kBorder{0xD5, 0xDB, 0xE5};
inline const QColor kText{0x1B, 0x23, 0x30};
inline const QColor kMutedText{0x5F, 0x6B, 0x7A};
inline const QColor kHealthy{0x06, 0x76, 0x47};
inline const QColor kError{0xB4, 0x23, 0x18};
inline const QColor kWaiting{0xB5, 0x47, 0x08};
// Warns of an action that replaces data (a restore) or of a cash difference.
inline const QColor kDeepOrange{0xE6, 0x4A, 0x19};
// The calmer twins of the status colours used by the window's status bar and compact status icon.
inline const QColor kHealthyQuiet{0x08, 0x7F, 0x5B};
inline const QColor kWaitingQuiet{0xA3, 0x5A, 0x00};
// The four colours of the main menu's groups: operations, inventory, finance and reports, settings.
inline const QColor kGroupOperations{0x35, 0x58, 0x9A};
inline const QColor kGroupInventory{0x0E, 0x7C, 0x86};
inline const QColor kGroupFinance{0x69, 0x41, 0xC6};
inline const QColor kGroupSettings{0x47, 0x54, 0x67};

// One step of the layout grid.
inline constexpr int kGrid = 8;
// Filled and outlined buttons are at least this high.
inline constexpr int kButtonHeight = 44;

// Widgets take their look from the dynamic property "role":
//   card, headline, title, muted, error, note (text styles), primary, text (button styles), avatar.
inline constexpr char kRole[] = "role";
void setRole(QWidget* widget, const char* role);

QString styleSheet();

// Fusion style, the palette, the font ("Segoe UI", Roboto where it is missing) and the stylesheet for the
// whole application.
void applyTheme();

}  // namespace theme
}  // namespace tessaly
