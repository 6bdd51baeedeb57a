#pragma once

#include <QString>

class QLabel;

namespace tessaly {

// A wrapping text line of the purchasing dialogs, in the theme's role when one is given ("muted", "chip").
QLabel* purchasingLabel(const QString& text, const char* role = nullptr);
// The same in the semibold weight of names.
QLabel* purchasingBoldLabel(const QString& text);

}  // namespace tessaly
