/*
 * Builds the support and policy links and opens one of them through the launcher. The mail link
 * without arguments is built with QUrlQuery. The builders that take texts percent-encode them and
 * join the bytes with QUrl::fromEncoded. openPublicInformation waits for the launcher's result and
 * reports a failure in a snack bar.
 */
#include "ui/public_information.h"

#include "platform/url_launcher.h"
#include "ui/snack_bar.h"

#include <QPointer>
#include <QRegularExpression>
#include <QUrlQuery>
#include <QWidget>

namespace tessaly {

namespace public_information {

QUrl supportEmailUri()
{
    QUrl uri(QStringLiteral("mailto:") + kSupportEmail);
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("subject"), QStringLiteral("Bantuan Tessaly POS"));
    uri.setQuery(query);
    return uri;
}

QUrl supportWhatsAppUri()
{
    return supportWhatsAppUri(QStringLiteral("Halo, saya butuh bantuan untuk Tessaly POS."));
}

QUrl privacyPolicyUri()
{
    return QUrl(QStringLiteral("https://tessaly.id/privacy"));
}

QUrl dataDeletionUri()
{
    return QUrl(QStringLiteral("https://tessaly.id/data-deletion"));
}

QUrl supportEmailUri(const QString& subject, const QString& body)
{
    return QUrl::fromEncoded("mailto:" + kSupportEmail.toUtf8() + "?subject=" + QUrl::toPercentEncoding(subject) +
                             "&body=" + QUrl::toPercentEncoding(body));
}

QUrl supportWhatsAppUri(const QString& text)
{
    QString digits = kSupportWhatsAppNumber;
    // The link path takes digits only, so spaces, dashes and the leading plus sign are dropped:
    // "+1 23-4" becomes "1234".
    digits.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    return QUrl::fromEncoded("https://wa.me/" + digits.toLatin1() + "?text=" + QUrl::toPercentEncoding(text));
}

}  // namespace public_information

QCoro::Task<> openPublicInformation(QWidget* context, UrlLauncher& launcher, QUrl uri)
{
    // The widget may be destroyed while the coroutine waits. QPointer then turns null, so the
    // check below skips the snack bar instead of touching a deleted widget.
    const QPointer<QWidget> shown(context);
    auto opening = launcher.openUrl(uri);
    const bool opened = co_await std::move(opening);
    if (!opened && shown && shown->isVisible())
        showSnackBar(shown, QStringLiteral("Halaman informasi tidak dapat dibuka."));
}

}  // namespace tessaly
