/*
 * Turns a parsed release manifest into a WindowsRelease, or into nothing when no newer release is
 * offered. fromManifest checks every key's type and form first, then compares the builds, and only
 * for a newer build checks the download address through checkedReleaseAddress. Each failure of
 * form or address becomes a StateError through one of the two refuse helpers.
 */
#include "data/update/windows_release.h"

#include "core/app_error.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

namespace tessaly {

namespace {

[[noreturn]] void refuseReleaseMetadata()
{
    throw StateError(QStringLiteral("Metadata pembaruan Windows tidak valid."));
}

[[noreturn]] void refuseReleaseAddress()
{
    throw StateError(QStringLiteral("Alamat pembaruan bukan domain resmi."));
}

// A required text key: a missing key and a key of another JSON type fail alike.
QString manifestText(const Json& manifest, const char* key)
{
    const auto found = manifest.find(key);
    if (found == manifest.end() || !found->is_string())
        refuseReleaseMetadata();
    return fromStdString(found->get<std::string>());
}

// Release notes are optional. A missing or null value gives an empty text, and a value that is not
// a string is kept as its JSON text instead of being refused.
QString releaseNotesOf(const Json& manifest)
{
    const auto found = manifest.find("release_notes");
    if (found == manifest.end() || found->is_null())
        return {};
    return found->is_string() ? fromStdString(found->get<std::string>()) : toJsonText(*found);
}

QUrl checkedReleaseAddress(const QString& text, const QString& releaseHost, const QString& versionName,
                           qint64 buildNumber)
{
    // In strict mode a malformed address leaves the url invalid, which is refused just below.
    const QUrl url(text, QUrl::StrictMode);
    // An empty release host refuses every address, even one whose own host is empty.
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host() != releaseHost || releaseHost.isEmpty())
        refuseReleaseAddress();
    // port() is -1 only when no port is written, so even an explicit :443 is refused.
    if (url.port() != -1 || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        refuseReleaseAddress();
    // Example: version 1.2.3 and build 45 give the stem "tessaly-pos-windows-1.2.3+45", so only
    // /downloads/tessaly-pos-windows-1.2.3+45.zip or
    // /downloads/tessaly-pos-windows-1.2.3+45-final.zip pass.
    const QString stem = QStringLiteral("tessaly-pos-windows-%1+%2").arg(versionName).arg(buildNumber);
    const QString path = url.path(QUrl::FullyEncoded);
    if (path != QStringLiteral("/downloads/") + stem + QStringLiteral(".zip") &&
        path != QStringLiteral("/downloads/") + stem + QStringLiteral("-final.zip"))
        refuseReleaseAddress();
    return url;
}

}  // namespace

QString WindowsRelease::label() const
{
    return versionName + QLatin1Char('+') + QString::number(buildNumber);
}

std::optional<WindowsRelease> WindowsRelease::fromManifest(const Json& manifest, qint64 runningBuild,
                                                           const QString& releaseHost)
{
    // Anything but a JSON true gives no release, including false, a missing key or the text
    // "true". No other key is checked in that case.
    const auto available = manifest.find("available");
    if (available == manifest.end() || !available->is_boolean() || !available->get<bool>())
        return std::nullopt;

    const auto build = manifest.find("build_number");
    if (build == manifest.end() || !build->is_number_integer() || build->get<qint64>() <= 0)
        refuseReleaseMetadata();
    // Compiled once. The version must be three dot-separated digit groups such as 1.2.3, with no
    // prefix or suffix. The hash must be 64 hex digits in either case.
    static const QRegularExpression versionPattern(QStringLiteral("^[0-9]+\\.[0-9]+\\.[0-9]+$"));
    static const QRegularExpression hashPattern(QStringLiteral("^[a-fA-F0-9]{64}$"));
    const QString versionName = manifestText(manifest, "version_name");
    const QString address = manifestText(manifest, "download_url");
    const QString sha256 = manifestText(manifest, "sha256");
    if (!versionPattern.match(versionName).hasMatch() || !hashPattern.match(sha256).hasMatch())
        refuseReleaseMetadata();

    const qint64 buildNumber = build->get<qint64>();
    // Compared only after all keys are valid, so a malformed manifest fails even when it offers no
    // newer build. An equal build counts as not newer.
    if (runningBuild >= buildNumber)
        return std::nullopt;
    // Checked only for a newer build. A bad address throws here instead of giving nothing.
    const QUrl url = checkedReleaseAddress(address, releaseHost, versionName, buildNumber);
    return WindowsRelease{versionName, buildNumber, url, sha256.toLower(), releaseNotesOf(manifest)};
}

}  // namespace tessaly
