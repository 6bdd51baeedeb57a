/*
 * Reads the central server's heartbeat answer into at most one release directive, and writes a
 * directive back as JSON. fromHeartbeat looks at the rollback block first and the update block
 * second, each only when its flag is exactly true and its payload is an object. validated then
 * checks the target's build against the running build, the https address and the SHA-256 text
 * before it builds the directive. Missing and null members read alike through presentMember, so a
 * null field counts as absent.
 */
#include "domain/device_release_directive.h"

#include "core/app_error.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>
#include <QUrl>

#include <cmath>

namespace tessaly {

namespace {

// Gives null for a missing key and for an explicit JSON null alike, so fallbacks such as
// build_number and release_notes apply in both cases.
const Json* presentMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

// A value of the answer as text: a text as it is, anything else in its JSON form, nothing as empty.
QString directiveText(const Json* value)
{
    if (value == nullptr)
        return {};
    return value->is_string() ? fromStdString(value->get<std::string>()) : toJsonText(*value);
}

bool isObjectMember(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_object();
}

// Only a JSON true counts: the text "true" or the number 1 gives false, and the block is then
// ignored.
bool isExactlyTrue(const Json& object, const char* key)
{
    const auto found = object.find(key);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

// target_build wins over build_number. A float is truncated toward zero, e.g. 41.9 gives 41. Any
// other present value, such as the text "42", throws a TypeError instead of giving nothing.
std::optional<qint64> targetBuildOf(const Json& target)
{
    const Json* build = presentMember(target, "target_build");
    if (build == nullptr)
        build = presentMember(target, "build_number");
    if (build == nullptr)
        return std::nullopt;
    if (build->is_number_integer())
        return build->get<qint64>();
    if (build->is_number_float() && std::isfinite(build->get<double>()))
        return qint64(std::trunc(build->get<double>()));
    throw TypeError(QStringLiteral("Build tujuan rilis bukan angka"));
}

}  // namespace

std::optional<DeviceReleaseDirective> DeviceReleaseDirective::fromHeartbeat(const Json& answer, qint64 runningBuild)
{
    if (!answer.is_object())
        return std::nullopt;
    if (isObjectMember(answer, "rollback")) {
        const Json& rollback = answer.at("rollback");
        if (isExactlyTrue(rollback, "active") && isObjectMember(rollback, "policy"))
            return validated(QStringLiteral("ROLLBACK"), rollback.at("policy"), runningBuild, true);
    }
    if (isObjectMember(answer, "update")) {
        const Json& update = answer.at("update");
        if (isExactlyTrue(update, "available") && isObjectMember(update, "release"))
            return validated(QStringLiteral("UPDATE"), update.at("release"), runningBuild, false);
    }
    return std::nullopt;
}

std::optional<DeviceReleaseDirective> DeviceReleaseDirective::validated(const QString& kind, const Json& target,
                                                                        qint64 runningBuild, bool rollback)
{
    const std::optional<qint64> targetBuild = targetBuildOf(target);
    if (!targetBuild)
        return std::nullopt;
    // The comparisons are strict. A rollback with running build 120 passes for target 118 but
    // gives nothing for 120. An update with running build 120 passes for 121 but gives nothing for
    // 120.
    if (rollback ? *targetBuild >= runningBuild : runningBuild >= *targetBuild)
        return std::nullopt;
    // The address is trimmed before it is parsed, and the trimmed text is what the directive
    // stores. An http address or one without a host gives nothing.
    const QString address = directiveText(presentMember(target, "download_url")).trimmed();
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty())
        return std::nullopt;
    // The hash is lower-cased before it is matched, so upper-case hex from the server is accepted
    // and stored in lower case.
    const QString sha256 = directiveText(presentMember(target, "sha256")).trimmed().toLower();
    static const QRegularExpression hashPattern(QStringLiteral("^[a-f0-9]{64}$"));
    if (!hashPattern.match(sha256).hasMatch())
        return std::nullopt;
    // reason falls back to release_notes when it is missing or null. Absent text fields become
    // empty, and a non-text value is kept as its JSON text.
    const Json* reason = presentMember(target, "reason");
    if (reason == nullptr)
        reason = presentMember(target, "release_notes");
    return DeviceReleaseDirective{kind,
                                  *targetBuild,
                                  directiveText(presentMember(target, "version_name")),
                                  address,
                                  sha256,
                                  isExactlyTrue(target, "mandatory"),
                                  directiveText(reason)};
}

Json DeviceReleaseDirective::toJson() const
{
    Json json = Json::object();
    json["kind"] = toStdString(kind);
    json["targetBuild"] = targetBuild;
    json["version"] = toStdString(version);
    json["downloadUrl"] = toStdString(downloadUrl);
    json["sha256"] = toStdString(sha256);
    json["mandatory"] = mandatory;
    json["reason"] = toStdString(reason);
    return json;
}

}  // namespace tessaly
