/*
 * Authenticator and device-reset calls to the server. Each one is a single authenticatedMap
 * request whose JSON answer is returned as it came, except authorizeSensitiveAction, which pulls
 * the issued token out of the answer.
 */
#include "data/sync/sync_service.h"

#include "core/app_error.h"

#include <nlohmann/json.hpp>

namespace tessaly {

QCoro::Task<Json> SyncService::mfaStatus()
{
    return authenticatedMap("GET", QStringLiteral("/api/v1/security/mfa/status"));
}

QCoro::Task<Json> SyncService::prepareDeviceReset(QString scopeCode, QString sensitiveActionToken)
{
    const Json body{{"scope", toStdString(scopeCode)}};
    // An empty idempotency key is passed, which leaves the key to authenticatedMap; the
    // authorisation travels as the sensitive-action token.
    return authenticatedMap("POST", QStringLiteral("/api/v1/devices/reset"), body, {}, std::move(sensitiveActionToken));
}

QCoro::Task<Json> SyncService::enrollMfa()
{
    // Enrolment still sends a body, an empty JSON object, through the body-carrying overload.
    return authenticatedMap("POST", QStringLiteral("/api/v1/security/mfa/enroll"), Json::object());
}

QCoro::Task<Json> SyncService::confirmMfa(QString code)
{
    return authenticatedMap("POST", QStringLiteral("/api/v1/security/mfa/confirm"),
                            Json{{"code", toStdString(code.trimmed())}});
}

QCoro::Task<QString> SyncService::authorizeSensitiveAction(QString action, QString code)
{
    const Json body{{"action", toStdString(action.trimmed().toUpper())}, {"code", toStdString(code.trimmed())}};
    auto authorizing = authenticatedMap("POST", QStringLiteral("/api/v1/security/mfa/authorize"), body);
    const Json answer = co_await std::move(authorizing);
    const auto token = answer.find("token");
    QString text;
    // A token given as a number or other non-text JSON is kept as its JSON text; a missing, null
    // or empty-string token leaves the text empty and fails.
    if (token != answer.end() && !token->is_null())
        text = token->is_string() ? fromStdString(token->get<std::string>()) : fromStdString(token->dump());
    if (text.isEmpty())
        throw StateError(QStringLiteral("Server tidak menerbitkan token otorisasi"));
    co_return text;
}

}  // namespace tessaly
