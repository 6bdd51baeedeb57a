#pragma once

#include <QLatin1String>
#include <QString>

namespace tessaly {

// The central server of a new installation, and the default of earlier releases (rewritten to the current
// default wherever it is found stored). Both are HTTPS base addresses without a trailing "/".
inline constexpr QLatin1String kDefaultServerUrl{"https://api.tessaly.id"};
inline constexpr QLatin1String kLegacyDefaultServerUrl{"https://pos.tessaly.id"};

// The server base address in its standard form: trimmed, scheme and host in lower case, port 443 left out and
// one trailing "/" dropped from a longer path. Only https without user information, query or fragment is
// accepted; anything else is a StateError "Alamat server harus berupa URL HTTPS yang valid". Request addresses
// are formed by appending "/api/v1/..." to the result.
QString normalizeServerUrl(const QString& text);

}  // namespace tessaly
