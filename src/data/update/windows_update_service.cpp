/*
 * Checks the release manifest, downloads and verifies a release package and hands it to a
 * PowerShell updater script; it also reads the outcome that script leaves after an installation.
 * check and stageAndStart copy the platform, clock and source into locals before their first
 * co_await and open their own network client. Both stream answers piece by piece, with a time
 * limit per piece and a size cap. stageAndStart writes the pieces off the UI thread, hashes the
 * package twice, starts the script detached and polls the script's log until it reports ready or
 * failed. consumeLastOutcome reads and deletes the status file in the folder that holds the
 * install folder.
 */
#include "data/update/windows_update_service.h"

#include "core/app_error.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/json.h"
#include "data/sync/http_exchange.h"
#include "data/update/update_download.h"
#include "data/update/update_staging.h"
#include "platform/platform_services.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <chrono>

using namespace std::chrono_literals;

namespace tessaly {

namespace {

// The manifest's answer head and each later piece get 10 s, and the manifest is capped at 64 KiB.
// The package gets 25 s for the head and 30 s per piece, and is capped at 350 MiB. The updater log
// is looked at up to 600 times, 100 ms apart, which comes to roughly a minute.
constexpr auto kManifestAnswerWait = 10s;
constexpr auto kManifestPieceGap = 10s;
constexpr qint64 kManifestMaxBytes = 65'536;
constexpr auto kPackageAnswerWait = 25s;
constexpr auto kPackagePieceGap = 30s;
constexpr qint64 kPackageMaxBytes = 350LL * 1'048'576;
constexpr int kUpdaterLogLooks = 600;
constexpr auto kUpdaterLogInterval = 100ms;
// At most this much of a download waits in memory between the network and the disk.
constexpr qint64 kDownloadBufferBytes = 4 * 1'048'576;

// A reply without a status, such as one whose connection failed, gives 0, which every caller
// treats as not 200.
int statusOf(const QNetworkReply& reply)
{
    return reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
}

QNetworkReply* startReleaseGet(QNetworkAccessManager& network, const QUrl& url)
{
    QNetworkReply* reply = startHttp(network, HttpRequest{"GET", url, {}, {}});
    // Bounding the read buffer makes Qt stop reading from the socket while the consumer lags,
    // instead of holding the whole package in memory.
    reply->setReadBufferSize(kDownloadBufferBytes);
    return reply;
}

// A FormatError from parsing and a top level that is not an object both become the same
// StateError. Other exceptions pass through unchanged.
Json decodeManifest(const QByteArray& body)
{
    Json manifest;
    try {
        manifest = parseJson(body);
    } catch (const FormatError&) {
        throw StateError(QStringLiteral("Format katalog pembaruan salah."));
    }
    if (!manifest.is_object())
        throw StateError(QStringLiteral("Format katalog pembaruan salah."));
    return manifest;
}

// What the updater script wrote so far; empty while it has written nothing.
QString updaterLogText(const QString& path)
{
    QFile log(path);
    // A log that does not exist yet or cannot be opened reads as empty, so polling goes on.
    if (!log.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(log.readAll());
}

// A missing or unreadable file, text that is not JSON, a top level that is not an object or
// members of the wrong type all give nothing and leave the file where it is.
std::optional<UpdateOutcome> readAndRemoveOutcome(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    file.close();
    if (!isJsonText(bytes))
        return std::nullopt;
    const Json outcome = parseJson(bytes);
    if (!outcome.is_object())
        return std::nullopt;
    const auto success = outcome.find("success");
    const auto message = outcome.find("message");
    if (success == outcome.end() || !success->is_boolean() || message == outcome.end() || !message->is_string())
        return std::nullopt;
    // Removed only after the shape has been checked. A failed removal is ignored and the outcome
    // is still returned.
    QFile::remove(path);
    return UpdateOutcome{fromStdString(message->get<std::string>()), success->get<bool>()};
}

}  // namespace

ReleaseSource ReleaseSource::builtIn()
{
    // The manifest address is fixed at build time. The network factory is left empty, so the
    // constructor fills in the default one.
    return ReleaseSource{QUrl(QStringLiteral(TESSALY_UPDATE_MANIFEST_URL)), {}};
}

WindowsUpdateService::WindowsUpdateService(PlatformServices& platform, Clock& clock, ReleaseSource source)
    : m_platform(platform), m_clock(clock), m_source(std::move(source))
{
    // Filled here so that every later call can invoke openNetwork without checking it.
    if (!m_source.openNetwork)
        m_source.openNetwork = [] { return std::make_unique<QNetworkAccessManager>(); };
}

QCoro::Task<std::optional<WindowsRelease>> WindowsUpdateService::check(qint64 runningBuild)
{
    // Copied before the first suspension, so the coroutine keeps its own source even if the
    // service goes away while waiting. The clock is a reference to the outside clock, which must
    // outlive the task.
    const ReleaseSource source = m_source;
    Clock& clock = m_clock;
    if (source.manifestUrl.isEmpty())
        co_return std::nullopt;

    // Declared before the reply handle, so the reply is destroyed first and the network client
    // after it.
    const std::unique_ptr<QNetworkAccessManager> network = source.openNetwork();
    const ReplyHandle reply(startReleaseGet(*network, source.manifestUrl));
    auto heading = awaitAnswerHead(reply.get(), clock, kManifestAnswerWait);
    co_await std::move(heading);
    const int status = statusOf(*reply.get());
    // An unpublished manifest means there is no update, not an error.
    if (status == 404)
        co_return std::nullopt;
    // An announced length above the cap is refused before any body is read. The running size check
    // below still applies when no length is announced.
    if (status != 200 || announcedLength(*reply.get()) > kManifestMaxBytes)
        throw StateError(QStringLiteral("Katalog pembaruan tidak tersedia."));

    QByteArray body;
    while (true) {
        auto reading = nextBodyPiece(reply.get(), clock, kManifestPieceGap);
        const QByteArray piece = co_await std::move(reading);
        // An empty piece ends the body.
        if (piece.isEmpty())
            break;
        body += piece;
        // Checked after appending, so at most one piece beyond the cap is held before the check
        // fails.
        if (body.size() > kManifestMaxBytes)
            throw StateError(QStringLiteral("Katalog pembaruan terlalu besar."));
    }
    // The manifest's own host becomes the release host, so the package must come from the same
    // host as the manifest.
    co_return WindowsRelease::fromManifest(decodeManifest(body), runningBuild, source.manifestUrl.host());
}

QCoro::Task<> WindowsUpdateService::stageAndStart(WindowsRelease release, Progress progress)
{
    PlatformServices& platform = m_platform;
    Clock& clock = m_clock;
    const ReleaseSource source = m_source;

    // A separate data profile, given by a non-blank TESSALY_POS_DATA_DIR, gets no automatic
    // updates at all.
    if (!platform.environmentVariable(QStringLiteral("TESSALY_POS_DATA_DIR")).trimmed().isEmpty())
        throw StateError(QStringLiteral("Pembaruan otomatis tidak tersedia untuk profil data terpisah."));
    const QFileInfo program(platform.executablePath());
    // The file name is compared without regard to case. consumeLastOutcome applies the same check.
    if (program.fileName().toLower() != QLatin1String("tessaly_pos.exe"))
        throw StateError(QStringLiteral("Lokasi aplikasi Windows tidak dikenali."));
    const QString installDir = program.absolutePath();
    // The folder that holds the install folder; consumeLastOutcome looks for the outcome file
    // there too.
    const QString installParent = QFileInfo(installDir).absolutePath();
    const qint64 processId = platform.processId();

    // The probe runs before the staging folder is created and before anything is downloaded.
    auto probing = runOffThread([installParent, processId] { probeWritableFolder(installParent, processId); });
    co_await std::move(probing);
    const StagingFolder staging = createStagingFolder(platform.temporaryDir());

    {
        const std::unique_ptr<QNetworkAccessManager> network = source.openNetwork();
        const ReplyHandle reply(startReleaseGet(*network, release.downloadUrl));
        auto heading = awaitAnswerHead(reply.get(), clock, kPackageAnswerWait);
        co_await std::move(heading);
        const int status = statusOf(*reply.get());
        const qint64 announced = announcedLength(*reply.get());
        // A reply without a status shows as (0) in the message.
        if (status != 200 || announced > kPackageMaxBytes)
            throw StateError(QStringLiteral("Unduhan pembaruan ditolak (%1).").arg(status));

        PrivateFile package(staging.packagePath());
        qint64 received = 0;
        while (true) {
            auto reading = nextBodyPiece(reply.get(), clock, kPackagePieceGap);
            const QByteArray piece = co_await std::move(reading);
            if (piece.isEmpty())
                break;
            // Counts the bytes actually received, independent of the announced length. The cap is
            // checked before writing, so the piece that crosses it is never written.
            received += piece.size();
            if (received > kPackageMaxBytes)
                throw StateError(QStringLiteral("Paket pembaruan terlalu besar."));
            // Written on the pool: when the system holds back a fast writer, the window must not be the one waiting.
            auto writing = runOffThread([&package, piece] { package.write(piece); });
            // Each write is awaited before the next piece is read, which keeps the pieces in order
            // and keeps the captured package alive while it is written.
            co_await std::move(writing);
            if (progress)
                progress(received, announced >= 0 ? std::optional<qint64>(announced) : std::nullopt);
        }
        package.close();
        // A 200 answer with no body is refused as well.
        if (received == 0)
            throw StateError(QStringLiteral("Paket pembaruan kosong."));
    }

    auto hashing = sha256OfFile(staging.packagePath());
    // A mismatch ends the task before any script is written or any process is started.
    if (co_await std::move(hashing) != release.sha256)
        throw StateError(QStringLiteral("Checksum pembaruan tidak cocok. Paket tidak dipasang."));
    writeUpdaterScript(staging.scriptPath());
    // The package waited on disk while the script was written: it is checked once more right before the hand-over.
    auto rehashing = sha256OfFile(staging.packagePath());
    if (co_await std::move(rehashing) != release.sha256)
        throw StateError(QStringLiteral("Checksum pembaruan tidak cocok. Paket tidak dipasang."));

    // This process id is handed to the script as -OldPid, so it must be a real id.
    if (processId < 1)
        throw StateError(QStringLiteral("Pemasang pembaruan gagal dijalankan."));
    // PowerShell runs without a profile, non-interactively, hidden and with the execution policy
    // bypassed for this script. The script receives the package path, the expected hash, the
    // install folder, the new version label and this process id. Paths are given with native
    // separators.
    const QStringList arguments{
        QStringLiteral("-NoProfile"),
        QStringLiteral("-NonInteractive"),
        QStringLiteral("-WindowStyle"),
        QStringLiteral("Hidden"),
        QStringLiteral("-ExecutionPolicy"),
        QStringLiteral("Bypass"),
        QStringLiteral("-File"),
        QDir::toNativeSeparators(staging.scriptPath()),
        QStringLiteral("-ZipPath"),
        QDir::toNativeSeparators(staging.packagePath()),
        QStringLiteral("-ExpectedHash"),
        release.sha256,
        QStringLiteral("-InstallDir"),
        QDir::toNativeSeparators(installDir),
        QStringLiteral("-NewVersion"),
        release.label(),
        QStringLiteral("-OldPid"),
        QString::number(processId),
    };
    if (!platform.startDetached(systemPowerShellPath(platform), arguments))
        throw StateError(QStringLiteral("Pemasang pembaruan gagal dijalankan."));

    const QString logPath = staging.logPath();
    // "GAGAL:" is tested before the ready marker, so a log that holds both counts as a failure.
    // The last look leaves the loop without sleeping, so 600 looks mean 599 sleeps.
    for (int look = 0; look < kUpdaterLogLooks; ++look) {
        const QString log = updaterLogText(logPath);
        if (log.contains(QLatin1String("GAGAL:")))
            throw StateError(QStringLiteral("Pemasang menolak paket. Lihat log: ") + QDir::toNativeSeparators(logPath));
        if (log.contains(QLatin1String("Pemasang siap.")))
            co_return;
        if (look + 1 == kUpdaterLogLooks)
            break;
        auto waiting = clock.sleep(kUpdaterLogInterval);
        co_await std::move(waiting);
    }
    // Reached only when neither marker appeared in time. The detached script is not stopped here.
    throw StateError(QStringLiteral("Pemasang pembaruan tidak memulai proses."));
}

QCoro::Task<std::optional<UpdateOutcome>> WindowsUpdateService::consumeLastOutcome()
{
    // An executable of another name gives no outcome.
    const QFileInfo program(m_platform.executablePath());
    if (program.fileName().toLower() != QLatin1String("tessaly_pos.exe"))
        co_return std::nullopt;
    // Example: an executable at X:/A/B/tessaly_pos.exe gives X:/A/last-update-status.json.
    const QString path = QFileInfo(program.absolutePath()).absolutePath() + QStringLiteral("/last-update-status.json");
    auto reading = runOffThread([path] {
        // Any exception on the pool becomes nothing, so reading the outcome never fails the
        // caller.
        try {
            return readAndRemoveOutcome(path);
        } catch (...) {
            return std::optional<UpdateOutcome>();
        }
    });
    co_return co_await std::move(reading);
}

}  // namespace tessaly
