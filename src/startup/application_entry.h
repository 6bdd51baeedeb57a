#pragma once

#include "startup/api_base_url.h"

#include <QString>

class QMainWindow;

namespace tessaly {

class Clock;
class PosApp;
struct PlatformPlugins;

// The application's entry. Refuses to start, with the StateError "Production API_BASE_URL wajib menggunakan
// HTTPS.", before anything is built when the built-in server address is not https; otherwise themes the
// application and makes PosApp the window's content. The host's command-line arguments are not read.
PosApp* startPosApplication(QMainWindow& window, const PlatformPlugins& plugins, Clock& clock,
                            const QString& apiBaseUrl = kApiBaseUrl);

}  // namespace tessaly
