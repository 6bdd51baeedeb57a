#pragma once

#include "data/database/device_record.h"
#include "domain/master_data.h"
#include "workspace/authenticated_user.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class Clock;
class CloudLoginClient;
class LocalDatabase;

// One press of "Masuk": the account id to sign in with (already trimmed, or the selected account's id), the
// account chosen in the list, the PIN as typed and the installation's device record.
struct SignInAttempt {
    QString accountId;
    std::optional<Cashier> selected;
    QString pin;
    DeviceRecord device;
};

// The end of an attempt: the user to hand to the router, or none; and the message to show (with a user it is
// the notice of a sign-in on this device only).
struct SignInResult {
    std::optional<AuthenticatedUser> user;
    QString message;
};

// The sign-in decision: the PIN is checked against the local account; a linked installation also signs in on the
// server, creates the owner's account there when the server does not know it, and falls back to a sign-in on
// this device when the server cannot be reached or is disturbed. A server answer for another account than the one
// signing in is refused. Database failures pass through.
QCoro::Task<SignInResult> signIn(SignInAttempt attempt, LocalDatabase& database, CloudLoginClient& client,
                                 Clock& clock);

}  // namespace tessaly
