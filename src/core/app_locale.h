#pragma once

#include <QObject>
#include <QString>

namespace tessaly {

// The language of the interface, one for the whole process. Indonesian ("id") unless set to English ("en").
// A change sends a LanguageChange event through the application, so every widget retranslates in place.
class AppLocale final : public QObject {
    Q_OBJECT

public:
    static AppLocale& instance();

    QString languageCode() const { return m_languageCode; }
    bool isEnglish() const { return m_languageCode == QLatin1String("en"); }
    // Anything but "en" means Indonesian.
    void setLanguageCode(const QString& code);

Q_SIGNALS:
    void languageChanged(const QString& code);

private:
    AppLocale() = default;
    QString m_languageCode = QStringLiteral("id");
};

// The English text when the interface is in English, the Indonesian one otherwise.
QString tx(const QString& indonesian, const QString& english);

}  // namespace tessaly
