#pragma once

#include <QString>

namespace tessaly {

// The column `cashiers.pin` never holds a PIN as typed once it has been through this program. Its forms:
//   current:      "$pbkdf2$" iterations "$" salt "$" base64(PBKDF2-HMAC-SHA256 key, 32 bytes)
//   older hashed: "$sha256$" salt "$" base64(SHA-256 of salt ":" PIN)
//   oldest:       the PIN itself (any text without either prefix)
// Hashing and checking the current form costs 210000 HMAC iterations: callers run these functions off the UI
// thread (runOffThread or the database thread).

inline constexpr int kPinHashIterations = 210000;

// True when the stored text begins with "$pbkdf2$" or "$sha256$", i.e. is not a PIN kept as typed.
bool isHashedPinForm(const QString& storedPin);

// The current stored form of the PIN, with a fresh random salt on every call.
QString hashPin(const QString& pin);

struct PinMatch {
    bool matches = false;
    // The stored form is an older one and should be replaced by hashPin(typed PIN) after this sign-in.
    bool needsRehash = false;

    friend bool operator==(const PinMatch&, const PinMatch&) = default;
};

// Matches a PIN, exactly as typed (not trimmed), against a stored form. A malformed stored form (a key that is
// not base64, an iteration count out of range) does not match, nor does an empty one (an account known only from
// the server).
PinMatch matchPin(const QString& typedPin, const QString& storedPin);

}  // namespace tessaly
