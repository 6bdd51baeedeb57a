/*
 * Holds the process-wide interface language and, only when it really changes, sends LanguageChange
 * through the application before emitting languageChanged.
 */
#include "core/app_locale.h"

#include <QCoreApplication>
#include <QEvent>

namespace tessaly {

AppLocale& AppLocale::instance()
{
    static AppLocale locale;
    return locale;
}

void AppLocale::setLanguageCode(const QString& code)
{
    // Normalizing first means "fr" or an empty code both become "id", so setting either while
    // Indonesian sends nothing.
    const QString normalized = code == QLatin1String("en") ? QStringLiteral("en") : QStringLiteral("id");
    if (normalized == m_languageCode)
        return;
    m_languageCode = normalized;
    if (auto* application = QCoreApplication::instance()) {
        QEvent change(QEvent::LanguageChange);
        QCoreApplication::sendEvent(application, &change);
    }
    Q_EMIT languageChanged(m_languageCode);
}

QString tx(const QString& indonesian, const QString& english)
{
    return AppLocale::instance().isEnglish() ? english : indonesian;
}

}  // namespace tessaly

#include "moc_app_locale.cpp"
