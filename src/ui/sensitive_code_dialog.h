#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tessaly {

// Asks for an authenticator or recovery code to authorise the described action, in a 440 px dialog over the
// window: the masked field has the focus; "Verifikasi" or Enter in the field confirm. The typed code trimmed of
// white space when confirmed (it may be empty), nothing when the user cancelled, pressed outside or Escape.
// Object names: sensitiveCodeDialog, sensitiveCodeField, sensitiveCodeCancel, sensitiveCodeVerify.
QCoro::Task<std::optional<QString>> askSensitiveActionCode(QWidget* window, QString description);

}  // namespace tessaly
