/*
 * Checks the API address before anything else, so an address that is not https stops start-up
 * before the theme is applied or any widget exists; the window then owns the new PosApp.
 */
#include "startup/application_entry.h"

#include "startup/pos_app.h"
#include "ui/theme/theme.h"

#include <QMainWindow>

namespace tessaly {

PosApp* startPosApplication(QMainWindow& window, const PlatformPlugins& plugins, Clock& clock,
                            const QString& apiBaseUrl)
{
    requireHttpsApiBaseUrl(apiBaseUrl);
    theme::applyTheme();
    window.setWindowTitle(QStringLiteral("Tessaly POS"));
    auto* app = new PosApp(plugins, clock);
    window.setCentralWidget(app);
    return app;
}

}  // namespace tessaly
