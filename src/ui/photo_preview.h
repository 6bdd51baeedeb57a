#pragma once

#include <QString>

class QWidget;

namespace tessaly {

// Shows the picture in a dialog over the parent's window, at most 900 × 720 pixels: a header with the title and a
// close button ("Tutup"), below it the picture fitted inside, which the wheel zooms and a drag pans. Esc closes it.
// Nothing happens when the file does not exist or the parent is gone. Returns at once; the dialog deletes itself.
void showPhotoPreview(QWidget* parent, const QString& file, const QString& title);

}  // namespace tessaly
