#pragma once

#include "ui/form_check.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

// The save button's text: "Simpan" in both languages, as the main window's forms have it, or "Save" in English.
enum class FormSaveText { Simpan, Translated };

// Shows the fields in a modal form over the window and waits for it: true when the user saved and the check
// (when given) accepted, false when the user cancelled or clicked outside the form. While the check runs both
// buttons are disabled; a refusal or a failure of the check is shown above the fields and the form stays open.
// The fields stay the caller's: they lose their parent when the form closes and are never deleted by it.
QCoro::Task<bool> runFormDialog(QWidget* window, QString title, QList<QWidget*> fields, FormCheck validate = {},
                                FormSaveText saveText = FormSaveText::Simpan);

}  // namespace tessaly
