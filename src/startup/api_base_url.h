#pragma once

#include "data/database/server_url.h"

#include <QLatin1String>
#include <QString>

namespace tessaly {

// The central server built into the program: the address of a new installation and of every sync client.
inline constexpr QLatin1String kApiBaseUrl = kDefaultServerUrl;

// Fails with the StateError "Production API_BASE_URL wajib menggunakan HTTPS." unless the address's scheme is
// https (in any case). The program must not start against a server it would talk to in the clear.
void requireHttpsApiBaseUrl(const QString& apiBaseUrl);

}  // namespace tessaly
