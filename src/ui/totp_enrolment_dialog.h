#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QWidget;

namespace tessaly {

// What the server gave for linking an authenticator app; held in memory only.
struct TotpEnrolment {
    QString secret;
    // The otpauth link; empty when the server sent none.
    QString otpAuthUri;
    QStringList recoveryCodes;
};

// Shows the secret, the link and the recovery codes in a 620 px scrollable dialog over the window, each with a
// copy button (handing its text to `copy`), and asks for the first six-digit code: the field has the focus, takes
// at most six characters, and "Konfirmasi" (or Enter) closes the dialog only when it holds exactly six digits.
// The code when confirmed; nothing for "Nanti" or Escape. A press outside the card does not close it.
// Object names: totpEnrolmentDialog, totpSecret, totpCopySecret, totpCopyLink, totpRecoveryCodes,
// totpCopyRecoveryCodes, totpCodeField, totpLater, totpConfirm.
QCoro::Task<std::optional<QString>> askTotpEnrolmentCode(QWidget* window, TotpEnrolment enrolment,
                                                         std::function<void(const QString&)> copy);

}  // namespace tessaly
