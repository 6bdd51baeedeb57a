#pragma once

#include "data/sync/cloud_session.h"
#include "domain/master_data.h"

#include <memory>

namespace tessaly {

// The signed-in user: the account and its session with the central server. A sign-in checked on this device
// only carries an empty session (no tokens, both expiries the moment of sign-in). Lives in memory only.
struct AuthenticatedUser {
    Cashier cashier;
    std::shared_ptr<CloudSession> session;
};

}  // namespace tessaly
