#pragma once

#include "platform/platform_plugins.h"

#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tessaly {

class AppBootstrap;
class Clock;
class LocalDatabase;

// The root of the interface: follows the stored language (app_locale) and shows the start-up router as its only
// page. Its own database is used for the language setting only.
class PosApp final : public QWidget {
    Q_OBJECT

public:
    PosApp(const PlatformPlugins& plugins, Clock& clock, QWidget* parent = nullptr);
    ~PosApp() override;

    AppBootstrap& bootstrap() const { return *m_bootstrap; }

private:
    std::unique_ptr<LocalDatabase> m_database;
    AppBootstrap* m_bootstrap;

    // Takes the stored language when it is exactly "en" or "id"; anything else leaves the interface as it is.
    QCoro::Task<> loadSavedLocale();
    void applyLocale();
};

}  // namespace tessaly
