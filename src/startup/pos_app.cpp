/*
 * The interface root. It opens a LocalDatabase only to read the stored language and holds an
 * AppBootstrap as its single child page. It applies the interface language to Qt's default locale
 * and translations at start and again whenever AppLocale announces a change.
 */
#include "startup/pos_app.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "startup/app_bootstrap.h"
#include "ui/qt_dialog_translator.h"

#include <QLocale>
#include <QPointer>
#include <QVBoxLayout>

namespace tessaly {

PosApp::PosApp(const PlatformPlugins& plugins, Clock& clock, QWidget* parent)
    : QWidget(parent), m_database(std::make_unique<LocalDatabase>(*plugins.services, clock))
{
    setObjectName(QStringLiteral("posApp"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    m_bootstrap = new AppBootstrap(plugins, clock, this);
    layout->addWidget(m_bootstrap);
    // The connection is made before the stored language is read, so any change announced after
    // loading reaches applyLocale.
    connect(&AppLocale::instance(), &AppLocale::languageChanged, this, &PosApp::applyLocale);
    applyLocale();
    runAction(QStringLiteral("load the interface language"), loadSavedLocale());
}

PosApp::~PosApp()
{
    // The router is deleted in the destructor's body, before m_database and the QWidget base are
    // destroyed.
    delete m_bootstrap;
}

QCoro::Task<> PosApp::loadSavedLocale()
{
    const QPointer<PosApp> self(this);
    SettingsStore settings(*m_database);
    auto reading = settings.setting(QStringLiteral("app_locale"));
    const std::optional<QString> stored = co_await std::move(reading);
    if (!self || !stored)
        co_return;
    if (*stored == QLatin1String("en") || *stored == QLatin1String("id"))
        AppLocale::instance().setLanguageCode(*stored);
}

void PosApp::applyLocale()
{
    // Qt's own texts and formats (dialog buttons, date pickers) follow the interface language.
    const QLocale locale(AppLocale::instance().isEnglish() ? QLocale::English : QLocale::Indonesian,
                         QLocale::Indonesia);
    QLocale::setDefault(locale);
    setLocale(locale);
    installQtTranslations(AppLocale::instance().languageCode());
}

}  // namespace tessaly

#include "moc_pos_app.cpp"
