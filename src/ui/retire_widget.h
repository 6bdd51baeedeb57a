#pragma once

class QWidget;

namespace tessaly {

// Hides the widget, takes it out of its parent's children (so that look-ups no longer find it) and deletes it once
// control is back in the event loop: it may be sending the signal that is being handled. The caller has taken it
// out of its layout.
void retireWidget(QWidget* widget);

}  // namespace tessaly
