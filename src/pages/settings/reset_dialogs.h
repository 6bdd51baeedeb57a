#pragma once

#include "pages/settings/reset_scope.h"

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tessaly {

// The dialogs of the recovery and reset flow. None closes on a press outside it; Escape cancels.

// The owner's or administrator's PIN, as typed (also when empty); nothing when cancelled. The hidden field has the
// focus; Enter continues. Object names: resetPinDialog, resetPinField, resetPinCancel, resetPinContinue.
QCoro::Task<std::optional<QString>> askResetPin(QWidget* window);

// The typed confirmation of a device level: true only for "Jalankan Reset", which is enabled while the field holds
// the phrase and is never what Enter presses. Object names: resetPhraseDialog, resetPhraseText, resetPhraseField,
// resetPhraseCancel, resetPhraseRun.
QCoro::Task<bool> confirmResetPhrase(QWidget* window, ResetScope scope, QString phrase);

// The groups of central data to review, in their order, or nothing when cancelled. Object names:
// centralResetChecklist, centralResetGroup_<index>, centralResetCancel, centralResetCopy.
QCoro::Task<std::optional<QStringList>> showCentralResetChecklist(QWidget* window, QString companyName);

}  // namespace tessaly
