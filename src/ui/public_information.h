#pragma once

#include <QString>
#include <QUrl>

#include <qcoro/qcorotask.h>

class QWidget;

namespace tessaly {

class UrlLauncher;

// The support contacts and public pages of the maker, shown on the set-up wizard and the About page.
namespace public_information {
inline const QString kSupportEmail = QStringLiteral("support@tessaly.id");
inline const QString kSupportWhatsAppNumber = QStringLiteral("+62 811-1000-2025");
QUrl supportEmailUri();
QUrl supportWhatsAppUri();
QUrl privacyPolicyUri();
QUrl dataDeletionUri();
// A mail link to the support address whose subject and body are the texts, each encoded as a URI component.
QUrl supportEmailUri(const QString& subject, const QString& body);
// WhatsApp's click-to-chat link to the support number whose prefilled message is the text.
QUrl supportWhatsAppUri(const QString& text);
}  // namespace public_information

// Opens the link in the system's handler. When that fails and context is still shown, a snack bar says
// "Halaman informasi tidak dapat dibuka." for 4 seconds.
QCoro::Task<> openPublicInformation(QWidget* context, UrlLauncher& launcher, QUrl uri);

}  // namespace tessaly
