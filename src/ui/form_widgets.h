#pragma once

#include <QString>

class QLabel;
class QPixmap;
class QWidget;

namespace tessaly {

// An input with its caption above it and an optional note below it, as one widget.
QWidget* captionedField(const QString& caption, QWidget* input, const QString& note = {});

// A round avatar of the given diameter with a shop-front drawing, for a company without a logo.
QLabel* shopAvatar(int diameter);

// The picture of the file cut to a square of the given size with rounded corners; a null pixmap when the file
// cannot be read.
QPixmap roundedPicture(const QString& file, int size);

}  // namespace tessaly
