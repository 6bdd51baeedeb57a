#pragma once

#include "pages/master_data/import_row_check.h"

#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

// The preview of a checked import over the window, 620 pixels wide: "Preview impor <word>", "<g> baris valid ·
// <p> baris bermasalah", the problem rows as a scrolling list ("Baris <n>" over the message) and "Impor <g>
// baris", enabled only with good rows and no problem row. True when the user pressed it.
QCoro::Task<bool> runImportPreview(QWidget* window, QString type, ImportCheck check);

}  // namespace tessaly
