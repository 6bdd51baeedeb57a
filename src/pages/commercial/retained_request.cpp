/*
 * Sends a commercial write whose body and idempotency key are stored in the settings, so that a
 * repeat after a lost answer sends the same request again. `keptFor` accepts the stored record
 * only for the same entries. `sendRetainedCommercialWrite` stores a new record before the first
 * send. It removes the record after an answer or a final refusal, and rethrows any send failure
 * only after that removal.
 */
#include "pages/commercial/retained_request.h"

#include "core/app_error.h"
#include "data/database/local_database.h"
#include "data/database/settings_store.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"

#include <QUuid>

#include <nlohmann/json.hpp>

#include <exception>
#include <optional>

namespace tessaly {

namespace {

struct KeptRequest {
    Json body;
    QString key;
};

// Gives nothing when there is no setting, when its text does not parse, or when the entries differ
// from the current ones (whole JSON compared). It also gives nothing for an empty key or a body
// that is not an object. In each case the caller builds and stores a new request with a new key.
std::optional<KeptRequest> keptFor(const std::optional<QString>& stored, const Json& entries)
{
    if (!stored)
        return std::nullopt;
    Json kept;
    try {
        kept = parseJson(*stored);
    } catch (const std::exception&) {
        return std::nullopt;
    }
    const QString key = jsonTextOrEmpty(jsonMember(kept, "key"));
    const Json& body = jsonMember(kept, "body");
    if (jsonMember(kept, "entries") != entries || key.isEmpty() || !body.is_object())
        return std::nullopt;
    return KeptRequest{body, key};
}

// Matches by substring in the error text. A failure such as "HTTP 404" is not listed, so the
// record is kept for a repeat.
bool isFinalRefusal(const QString& failure)
{
    for (const char* status : {"HTTP 400", "HTTP 403", "HTTP 409", "HTTP 422"}) {
        if (failure.contains(QLatin1String(status)))
            return true;
    }
    return false;
}

}  // namespace

QCoro::Task<Json> sendRetainedCommercialWrite(LocalDatabase& database, SyncService& sync, QString settingKey,
                                              QString path, Json entries, std::function<Json()> makeBody)
{
    SettingsStore settings(database);
    auto reading = settings.setting(settingKey);
    const std::optional<QString> stored = co_await std::move(reading);
    std::optional<KeptRequest> request = keptFor(stored, entries);
    if (!request) {
        request = KeptRequest{makeBody(), QUuid::createUuid().toString(QUuid::WithoutBraces)};
        const Json kept{{"entries", entries}, {"body", request->body}, {"key", toStdString(request->key)}};
        // Stored before sending, so a time-out afterwards leaves the same body and key for the
        // next try.
        auto keeping = settings.saveSetting(settingKey, toJsonText(kept));
        co_await std::move(keeping);
    }
    Json answer;
    std::exception_ptr failure;
    bool drop = false;
    try {
        auto sending = sync.commercialWrite(path, request->body, request->key);
        answer = co_await std::move(sending);
        drop = true;
    } catch (const std::exception& error) {
        failure = std::current_exception();
        drop = isFinalRefusal(errorText(error));
    }
    // If the removal itself throws, that exception leaves instead of the send failure.
    if (drop) {
        auto dropping = settings.removeSetting(settingKey);
        co_await std::move(dropping);
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return answer;
}

}  // namespace tessaly
