#pragma once

namespace tessaly {

// Whether the platform's keyring can answer at all. On desktops that keep secrets behind the session bus this
// is false when there is no session bus or no secret service on it, in which case a keychain call would fail
// only after a long wait or never answer.
bool secretServiceReachable();

}  // namespace tessaly
