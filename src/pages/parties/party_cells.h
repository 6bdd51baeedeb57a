#pragma once

#include <QString>

class QLabel;
class QWidget;

namespace tessaly {

class PlatformServices;
class ShellActions;

// The text of one cell of a master list: body style with figures of equal width, one line cut with an ellipsis,
// "—" when empty, semi-bold when strong.
QLabel* masterValue(const QString& text, bool strong = false, QWidget* parent = nullptr);

// A party's id cell: the short id (shortPartyId) with the full id in its tooltip; a click copies the full id to
// the clipboard and shows "ID disalin".
QWidget* partyIdValue(const QString& id, PlatformServices& platform, ShellActions& actions, QWidget* parent = nullptr);

// "ID lengkap: " + id, and on a second line "Klik untuk menyalin".
QString partyIdToolTip(const QString& id);

// What a click on a party's id does: the full id on the clipboard and the notice "ID disalin".
void copyPartyId(PlatformServices& platform, ShellActions& actions, const QString& id);

}  // namespace tessaly
