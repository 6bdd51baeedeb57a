#pragma once

#include <QString>

namespace tessaly {

// A text for a button, menu entry, action or tab that shows as it stands: Qt reads a single "&" there as the mark
// of a shortcut letter and hides it, so every "&" is doubled ("Tanda Tangan & Stempel" keeps its "&").
QString escapeMnemonic(QString text);

}  // namespace tessaly
