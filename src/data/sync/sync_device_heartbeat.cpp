/*
 * Reports this device's platform, version, build number and name to the linked server and returns
 * the server's JSON object reply. Any failure yields an empty object rather than an error: an
 * unlinked device, a non-200 status, a body that is not a JSON object, or anything thrown.
 */
#include "data/sync/cloud_session.h"
#include "data/sync/sync_service.h"

#include <nlohmann/json.hpp>

#include <QPointer>

#include <chrono>

using namespace std::chrono_literals;

namespace tessaly {

namespace {

constexpr auto kHeartbeatTimeout = 8s;

Json heartbeatBody(const QString& shownVersion, qint64 buildNumber, const QString& deviceName)
{
    Json body = Json::object();
    body["platform"] = "WINDOWS";
    // Keeps only the text before the first '+', so "2.3.1+45" is sent as "2.3.1"; a version
    // without '+' is sent whole.
    body["appVersion"] = toStdString(shownVersion.section(QLatin1Char('+'), 0, 0));
    body["buildNumber"] = buildNumber;
    body["releaseChannel"] = "STABLE";
    body["deviceName"] = toStdString(deviceName);
    return body;
}

}  // namespace

QCoro::Task<Json> SyncService::reportDeviceHeartbeat(QString shownVersion, qint64 buildNumber, QString deviceName)
{
    try {
        auto linking = linkedServer();
        const std::optional<LinkedServer> server = co_await std::move(linking);
        if (!server)
            co_return Json::object();
        const auto& [device, base] = *server;

        const CentralRequest request{"POST",
                                     base + QStringLiteral("/api/v1/devices/heartbeat"),
                                     device,
                                     std::nullopt,
                                     true,
                                     {},
                                     toJsonBytes(heartbeatBody(shownVersion, buildNumber, deviceName)),
                                     kHeartbeatTimeout};
        auto sending = sendWithSession(base, device, senderFor(*m_network, request));
        const HttpAnswer answer = co_await std::move(sending);
        // Both checks are needed: a 200 whose body is not JSON text, or is JSON but not an object,
        // falls through to the empty object.
        if (answer.status == 200 && isJsonText(answer.body)) {
            Json decoded = parseJson(answer.body);
            if (decoded.is_object())
                co_return decoded;
        }
    } catch (...) {
        // Nothing is queued: the next heartbeat simply reports again.
    }
    co_return Json::object();
}

}  // namespace tessaly
