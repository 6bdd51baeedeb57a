#pragma once

class QString;
class QWidget;

namespace tessaly {

// A frameless scroll view for a dialog's long content: it scrolls only up and down, keeps the content on the
// dialog's own background, and is between `minimumHeight` and `maximumHeight` tall.
QWidget* dialogScrollArea(QWidget* content, const QString& objectName, int minimumHeight, int maximumHeight = 16777215);

}  // namespace tessaly
