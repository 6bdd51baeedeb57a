/*
 * Sends the company set-up's requests that run before any session exists, and turns their outcomes
 * into the checks and texts the set-up wizard shows. Each request builds its own network manager
 * inside the coroutine, leaves redirects to the caller and goes through sendHttp with a fixed
 * time-out. The health check builds on that request, and the message and address helpers are plain
 * functions the wizard calls around it.
 */
#include "startup/company_setup_request.h"

#include "core/app_error.h"
#include "core/app_locale.h"
#include "core/json.h"
#include "data/database/server_url.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace tessaly {

namespace {

using namespace std::chrono_literals;

constexpr auto kSetupTimeout = 12s;

}  // namespace

QCoro::Task<HttpAnswer> companySetupRequest(Clock& clock, QString server, QString path, QByteArray jsonBody,
                                            HttpHeaders headers)
{
    // Held in the coroutine frame, so it lives until the answer has arrived and is destroyed
    // together with the task.
    QNetworkAccessManager network;
    network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
    // A request starts as a GET; a non-empty body below turns it into a POST and appends a JSON
    // content type after the caller's own headers.
    HttpRequest request{"GET", QUrl(server + path), std::move(headers), {}};
    if (!jsonBody.isEmpty()) {
        request.method = "POST";
        request.headers.append(std::pair<QByteArray, QByteArray>("Content-Type", "application/json"));
        request.body = std::move(jsonBody);
    }
    auto sending = sendHttp(network, clock, std::move(request), kSetupTimeout);
    co_return co_await std::move(sending);
}

QCoro::Task<> verifyCompanyServer(Clock& clock, QString server)
{
    auto checking = companySetupRequest(clock, server, QStringLiteral("/actuator/health"));
    const HttpAnswer answer = co_await std::move(checking);
    bool up = false;
    // Any other status, or a 200 whose body is not JSON, not an object, or has a status other than
    // the string UP, counts as not up.
    if (answer.status == 200) {
        try {
            const Json health = parseJson(answer.body);
            up = health.is_object() && health.value("status", Json()) == "UP";
        } catch (const FormatError&) {
            up = false;
        }
    }
    if (!up)
        throw StateError(tx(QStringLiteral("Server Tessaly POS belum dapat diverifikasi."),
                            QStringLiteral("The Tessaly POS server could not be verified.")));
}

QString setupMessage(const std::exception& error)
{
    const auto* appError = dynamic_cast<const AppError*>(&error);
    if (appError && appError->kind() == AppError::Kind::Network)
        return QStringLiteral("Koneksi ke layanan belum tersedia. Periksa internet, lalu coba lagi.");
    // Strips one leading "Bad state:" or "Exception:" with the spaces after it; for example
    // "Exception:  Server busy" becomes "Server busy".
    static const QRegularExpression prefix(QStringLiteral("^(Bad state|Exception):\\s*"));
    const QString text = errorText(error).remove(prefix).trimmed();
    // A text that names a socket or handshake exception gets the connection advice instead of the
    // raw text.
    if (text.contains(QLatin1String("SocketException")) || text.contains(QLatin1String("HandshakeException")))
        return QStringLiteral("Koneksi ke layanan terganggu. Coba lagi beberapa saat.");
    if (text.isEmpty())
        return QStringLiteral("Permintaan belum berhasil. Coba lagi.");
    return text;
}

QString setupServerAddress(const QString& text)
{
    // A normalised address may still end in slashes; each one is chopped, so an address ending in
    // "//" loses both and joining it with a path such as "/actuator/health" gives a single slash.
    QString address = normalizeServerUrl(text);
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

}  // namespace tessaly
