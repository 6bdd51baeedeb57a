/*
 * Tests WindowsUpdateService against a fake central server, a fake platform and a fake clock.
 * check(build) reads the release manifest and yields a release only when its build is newer than
 * the one passed. stageAndStart downloads the package into a private staging folder under the
 * platform's temporary folder, checks it, copies the bundled updater script beside it and starts
 * PowerShell. It then reads the updater's log to see whether the updater refused the package or
 * never reported. consumeLastOutcome reads the status file beside the app folder once and deletes
 * it. Tests that must move the clock while a task is pending run it through startTracked and poll
 * the shared Running record.
 */
#include "data/update/windows_update_service.h"
#include "core/app_error.h"
#include "core/fake_clock.h"
#include "core/json.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/failure_of.h"
#include "support/fake_central_server.h"
#include "support/fake_platform.h"
#include "support/file_bytes.h"
#include "support/loopback_release_host.h"
#include "support/test_registry.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kPackagePath = QStringLiteral("/downloads/tessaly-pos-windows-1.4.3+58.zip");

// toHex gives lowercase digits. The manifest sends the uppercase form, yet release.sha256 is
// compared with this lowercase form, so the service must normalise the case.
QString sha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Describes build 58, version 1.4.3, so check(57) offers it with the label 1.4.3+58 and check(58)
// offers nothing.
QByteArray manifestFor(const QByteArray& package, const QString& path = kPackagePath)
{
    return toJsonBytes(Json{{"available", true},
                            {"build_number", 58},
                            {"version_name", "1.4.3"},
                            {"download_url", toStdString(QStringLiteral("https://127.0.0.1") + path)},
                            {"sha256", toStdString(sha256Hex(package).toUpper())}});
}

// A task left running while the test moves the clock; its failure's text once it has ended.
struct Running {
    // Set only after the wrapped task has ended, whether it succeeded or threw an AppError.
    bool done = false;
    // Stays empty on success; any exception other than AppError is not caught, and done then stays
    // false.
    QString failure;
};

// The test loop polls Running while the clock is advanced, instead of awaiting the task directly,
// which would give no chance to move the clock.
QCoro::Task<> track(QCoro::Task<> task, std::shared_ptr<Running> running)
{
    try {
        co_await std::move(task);
    } catch (const AppError& error) {
        running->failure = error.message();
    }
    running->done = true;
}

std::shared_ptr<Running> startTracked(QCoro::Task<> task)
{
    // Shared so that the record outlives this function: the coroutine frame and the test both hold
    // it.
    auto running = std::make_shared<Running>();
    // The task returned by track is not awaited; its progress is seen only through the shared
    // Running record.
    track(std::move(task), running);
    return running;
}

// An installation in a temporary folder: <root>/app/tessaly_pos.exe, the temporary folder <root>/tmp, the release
// host served by the fake, and an updater that writes the given lines into its log when it is started.
struct UpdateFixture {
    FakeCentralServer server;
    QTemporaryDir root;
    FakePlatformServices platform;
    FakeClock clock;
    std::unique_ptr<WindowsUpdateService> service;
    // The package the fake server serves and whose hash the manifest carries, so a download that
    // arrives whole passes verification.
    QByteArray package = QByteArray(300'000, 'P');
    // Read by the whenStarted callback at the moment the updater starts, so a test may replace it
    // after the fixture is built. The default has no failure line.
    QByteArray updaterLog = "Pemasang siap.\r\n";

    UpdateFixture()
    {
        server.trustInThisProcess();
        // The install folder passed to the updater is this file's folder, and the outcome file is
        // looked up in its parent, the temporary root.
        platform.executable = writeFileBytes(root.filePath(QStringLiteral("app/tessaly_pos.exe")), "MZ");
        platform.temporary = root.filePath(QStringLiteral("tmp"));
        QDir().mkpath(platform.temporary);
        // Imitates the updater by writing updaterLog beside the started script. Clearing this
        // callback leaves no log at all.
        platform.whenStarted = [this](const QStringList& started) {
            // -File <script>: the log lies next to the script.
            const QString script = started.at(started.indexOf(QStringLiteral("-File")) + 1);
            writeFileBytes(QFileInfo(script).absolutePath() + QStringLiteral("/update.log"), updaterLog);
        };
        // Built after the platform fields are set, since the service is handed the platform at
        // construction.
        service = std::make_unique<WindowsUpdateService>(platform, clock, loopbackReleaseSource(server));
        // Default answers; tests that script the same path again replace them, as the 404 test
        // shows.
        server.script("GET", kManifestPath, FakeAnswer::json(200, manifestFor(package)));
        server.script("GET", kPackagePath, FakeAnswer::reply(200, package, "application/zip"));
    }

    // Dereferences without checking, so it is only valid while the scripted manifest offers a
    // build newer than 57.
    WindowsRelease release() { return *awaitTask(service->check(57)); }

    // Returns an empty string unless the temporary folder holds exactly one subfolder, so a
    // leftover or second staging folder makes later path checks fail.
    QString stagingFolder() const
    {
        const QStringList folders = QDir(platform.temporary).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        return folders.size() == 1 ? QDir(platform.temporary).filePath(folders.first()) : QString();
    }
};

}  // namespace

class WindowsUpdateServiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aManifestThatIsNotFoundMeansNoUpdate()
    {
        UpdateFixture f;
        f.server.script("GET", kManifestPath, FakeAnswer::reply(404));
        // A missing manifest means no update rather than a failure.
        QVERIFY(!awaitTask(f.service->check(57)).has_value());
    }

    void badManifestAnswers_data()
    {
        QTest::addColumn<FakeAnswer>("answer");
        QTest::addColumn<QString>("expected");
        QTest::newRow("server error") << FakeAnswer::reply(500) << "Katalog pembaruan tidak tersedia.";
        QTest::newRow("announced too large")
            << FakeAnswer::json(200, QByteArray(65'537, ' ')) << "Katalog pembaruan tidak tersedia.";
        // The 0xFF byte makes the body invalid UTF-8 even though it is shaped like JSON.
        QTest::newRow("not UTF-8") << FakeAnswer::json(200, "{\"available\":\"\xff\"}")
                                   << "Format katalog pembaruan salah.";
        QTest::newRow("a list") << FakeAnswer::json(200, "[]") << "Format katalog pembaruan salah.";
        QTest::newRow("not JSON") << FakeAnswer::reply(200, "<html>") << "Format katalog pembaruan salah.";
    }

    void badManifestAnswers()
    {
        QFETCH(FakeAnswer, answer);
        QFETCH(QString, expected);
        UpdateFixture f;
        f.server.script("GET", kManifestPath, answer);
        QCOMPARE(failureOf(f.service->check(57)), expected);
    }

    void theManifestOffersTheNewerRelease()
    {
        UpdateFixture f;
        const WindowsRelease release = f.release();
        QCOMPARE(release.label(), QStringLiteral("1.4.3+58"));
        QCOMPARE(release.sha256, sha256Hex(f.package));
        // Equal builds are not an update: the manifest's build 58 against a current 58 yields
        // nothing.
        QVERIFY(!awaitTask(f.service->check(58)).has_value());
    }

    void aStalledManifestTimesOut()
    {
        UpdateFixture f;
        f.server.script("GET", kManifestPath, FakeAnswer::json(200, manifestFor(f.package)).withBodyStalledAfter(10));
        // check returns a task carrying a value, while startTracked takes QCoro::Task<>, so this
        // immediately invoked coroutine awaits it and drops the value. The service pointer is a
        // parameter, not a capture, so it is kept in the coroutine frame.
        auto running = startTracked([](WindowsUpdateService* service) -> QCoro::Task<> {
            auto checking = service->check(57);
            co_await std::move(checking);
        }(f.service.get()));
        // Waits until the request is in flight and the first 10 bytes are written before moving
        // the clock, so the timeout is measured against a stalled body and not against a request
        // that has not started.
        EVENTUALLY_COMPARE(f.server.requestsTo(kManifestPath).size(), 1);
        EVENTUALLY_VERIFY(f.server.bodyBytesWritten() >= 10);
        f.clock.advance(10s);
        EVENTUALLY_VERIFY(running->done);
        QVERIFY2(running->failure.contains(QLatin1String("timeout")), qPrintable(running->failure));
    }

    void theVerifiedPackageIsHandedToTheUpdater()
    {
        UpdateFixture f;
        QList<std::pair<qint64, std::optional<qint64>>> progress;
        // The callback receives the bytes received so far and the expected total, which may be
        // absent.
        awaitTask(f.service->stageAndStart(f.release(), [&progress](qint64 received, std::optional<qint64> total) {
            progress.append({received, total});
        }));

        const QString staging = f.stagingFolder();
        QVERIFY(QFileInfo(staging).fileName().startsWith(QLatin1String("tessaly-pos-update-")));
        // Neither the group nor others may have any access to the staging folder.
        QCOMPARE(QFile::permissions(staging) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther |
                                                QFile::WriteOther | QFile::ExeGroup | QFile::ExeOther),
                 QFile::Permissions());
        // The package file must not be readable or writable by the group or others.
        QCOMPARE(QFile::permissions(staging + QStringLiteral("/release.zip")) &
                     (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                 QFile::Permissions());
        QCOMPARE(readFileBytes(staging + QStringLiteral("/release.zip")), f.package);
        QFile asset(QStringLiteral(":/assets/windows_updater.ps1"));
        QVERIFY(asset.open(QIODevice::ReadOnly));
        QCOMPARE(readFileBytes(staging + QStringLiteral("/apply-update.ps1")), asset.readAll());

        // Exactly one process is started: PowerShell, given the script, the package, the expected
        // lowercase hash, the install folder, the release label and the fake platform's process
        // id, all as native paths.
        QCOMPARE(f.platform.startedProcesses.size(), 1);
        const QString installDir = QDir::toNativeSeparators(f.root.filePath(QStringLiteral("app")));
        QCOMPARE(f.platform.startedProcesses.first(),
                 (QStringList{QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"),
                              "-NoProfile", "-NonInteractive", "-WindowStyle", "Hidden", "-ExecutionPolicy", "Bypass",
                              "-File", QDir::toNativeSeparators(staging + QStringLiteral("/apply-update.ps1")),
                              "-ZipPath", QDir::toNativeSeparators(staging + QStringLiteral("/release.zip")),
                              "-ExpectedHash", sha256Hex(f.package), "-InstallDir", installDir, "-NewVersion",
                              "1.4.3+58", "-OldPid", "4242"}));
        QVERIFY(!progress.isEmpty());
        // The last report equals the full size for both values: 300,000 of 300,000.
        QCOMPARE(progress.last(), (std::pair<qint64, std::optional<qint64>>{f.package.size(), f.package.size()}));
        // The write test leaves nothing behind.
        QCOMPARE(QDir(f.root.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
        // The package request carries headers, but never the user's session header.
        QVERIFY(f.server.requestsTo(kPackagePath).at(0).headers.size() > 0);
        QVERIFY(!f.server.requestsTo(kPackagePath).at(0).hasHeader("x-user-session"));
    }

    void nothingStartsWhenThePackageIsRefused_data()
    {
        QTest::addColumn<FakeAnswer>("answer");
        QTest::addColumn<QString>("expected");
        // Each row is a download that is refused, empty or fails its hash, and each must leave no
        // process started.
        QTest::newRow("empty") << FakeAnswer::reply(200, {}) << "Paket pembaruan kosong.";
        QTest::newRow("wrong hash") << FakeAnswer::reply(200, "something else")
                                    << "Checksum pembaruan tidak cocok. Paket tidak dipasang.";
        QTest::newRow("refused") << FakeAnswer::reply(403, "no") << "Unduhan pembaruan ditolak (403).";
    }

    void nothingStartsWhenThePackageIsRefused()
    {
        QFETCH(FakeAnswer, answer);
        QFETCH(QString, expected);
        UpdateFixture f;
        const WindowsRelease release = f.release();
        f.server.script("GET", kPackagePath, answer);
        // An empty callback is passed here; the download must still run and fail with the row's
        // message.
        QCOMPARE(failureOf(f.service->stageAndStart(release, {})), expected);
        QVERIFY(f.platform.startedProcesses.isEmpty());
    }

    void refusalsBeforeTheDownload_data()
    {
        QTest::addColumn<QString>("dataDir");
        QTest::addColumn<QString>("program");
        QTest::addColumn<qint64>("pid");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("downloads");
        QTest::newRow("separate data folder")
            << "D:\\toko"
            << "tessaly_pos.exe" << qint64(4242) << "Pembaruan otomatis tidak tersedia untuk profil data terpisah."
            << false;
        // A data folder of only blanks counts as none, so staging proceeds and the download
        // happens. The upper-case program name is still accepted, and the start then fails, which
        // this row makes happen with a process id of 0.
        QTest::newRow("blank data folder is none")
            << "  "
            << "TESSALY_POS.EXE" << qint64(0) << "Pemasang pembaruan gagal dijalankan." << true;
        // A program name other than tessaly_pos.exe is refused before anything is downloaded.
        QTest::newRow("another program name")
            << QString() << "tessaly.exe" << qint64(4242) << "Lokasi aplikasi Windows tidak dikenali." << false;
    }

    void refusalsBeforeTheDownload()
    {
        QFETCH(QString, dataDir);
        QFETCH(QString, program);
        QFETCH(qint64, pid);
        QFETCH(QString, expected);
        QFETCH(bool, downloads);
        UpdateFixture f;
        const WindowsRelease release = f.release();
        f.platform.environment.insert(QStringLiteral("TESSALY_POS_DATA_DIR"), dataDir);
        // Replaces the executable with a new file in the same app folder, so only its name differs
        // from the fixture's default.
        f.platform.executable = writeFileBytes(f.root.filePath(QStringLiteral("app/") + program), "MZ");
        f.platform.pid = pid;
        QCOMPARE(failureOf(f.service->stageAndStart(release, {})), expected);
        // Rows refused before the download must not have requested the package.
        QCOMPARE(f.server.requestsTo(kPackagePath).size(), downloads ? 1 : 0);
        QVERIFY(f.platform.startedProcesses.isEmpty());
    }

    void aRefusingUpdaterLogIsARefusal()
    {
        UpdateFixture f;
        // The log now has a failure line after the ready line.
        f.updaterLog = "Pemasang siap.\r\nGAGAL: tanda tangan tidak sah\r\n";
        const QString failure = failureOf(f.service->stageAndStart(f.release(), {}));
        // The message names the staging folder's update.log in native separators.
        QCOMPARE(failure, QStringLiteral("Pemasang menolak paket. Lihat log: ") +
                              QDir::toNativeSeparators(f.stagingFolder() + QStringLiteral("/update.log")));
    }

    void anUpdaterThatNeverReportsIsGivenUpAfter600Looks()
    {
        UpdateFixture f;
        // With no callback, no log is ever written, so the service keeps looking until it gives
        // up.
        f.platform.whenStarted = {};
        auto running = startTracked(f.service->stageAndStart(f.release(), {}));
        EVENTUALLY_COMPARE(f.platform.startedProcesses.size(), 1);
        int waits = 0;
        // Each pending timer is one look the service has scheduled; moving the clock 100 ms fires
        // it. When no timer is pending, the loop blocks for the service's next event instead of
        // spinning.
        while (!running->done) {
            // With no look due, the next one comes with an event of the service.
            QCoreApplication::processEvents(f.clock.pendingTimers() > 0 ? QEventLoop::AllEvents
                                                                        : QEventLoop::WaitForMoreEvents);
            if (f.clock.pendingTimers() > 0) {
                f.clock.advance(100ms);
                ++waits;
            }
        }
        QCOMPARE(running->failure, QStringLiteral("Pemasang pembaruan tidak memulai proses."));
        // 600 looks with 599 waits of 100 ms between them, about 60 seconds.
        QCOMPARE(waits, 599);
    }

    void aPackageThatStopsComingTimesOutAndStartsNothing()
    {
        UpdateFixture f;
        const WindowsRelease release = f.release();
        f.server.script("GET", kPackagePath,
                        FakeAnswer::reply(200, f.package, "application/zip").withBodyStalledAfter(1000));
        qint64 received = 0;
        auto running = startTracked(
            f.service->stageAndStart(release, [&received](qint64 total, std::optional<qint64>) { received = total; }));
        EVENTUALLY_COMPARE(received, 1000);
        // Once the body has stalled after 1,000 bytes, 29 seconds is not enough to end the
        // download; the 30th second is.
        f.clock.advance(29s);
        QCoreApplication::processEvents();
        QVERIFY(!running->done);
        f.clock.advance(1s);
        EVENTUALLY_VERIFY(running->done);
        QVERIFY2(running->failure.contains(QLatin1String("timeout")), qPrintable(running->failure));
        // A download that times out must not start the updater.
        QVERIFY(f.platform.startedProcesses.isEmpty());
    }

    void theLastOutcomeIsReadOnce()
    {
        UpdateFixture f;
        // The outcome file lies in the root, the parent of the app folder.
        const QString outcome = writeFileBytes(f.root.filePath(QStringLiteral("last-update-status.json")),
                                               R"({"success":false,"message":"Pembaruan gagal."})");
        const std::optional<UpdateOutcome> read = awaitTask(f.service->consumeLastOutcome());
        QVERIFY(read.has_value());
        QCOMPARE(read->message, QStringLiteral("Pembaruan gagal."));
        QVERIFY(!read->success);
        // Reading the outcome deletes the file, so the second call below finds nothing.
        QVERIFY(!QFile::exists(outcome));
        QVERIFY(!awaitTask(f.service->consumeLastOutcome()).has_value());
    }

    void anOutcomeInAnotherFormIsKept_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("not JSON") << QByteArray("{success");
        QTest::newRow("a list") << QByteArray("[]");
        // success must be a JSON boolean; the text "true" does not count.
        QTest::newRow("success as text") << QByteArray(R"({"success":"true","message":"x"})");
        QTest::newRow("no message") << QByteArray(R"({"success":true})");
    }

    void anOutcomeInAnotherFormIsKept()
    {
        QFETCH(QByteArray, content);
        UpdateFixture f;
        const QString outcome = writeFileBytes(f.root.filePath(QStringLiteral("last-update-status.json")), content);
        QVERIFY(!awaitTask(f.service->consumeLastOutcome()).has_value());
        // An outcome that cannot be read is neither returned nor deleted; its bytes stay as they
        // were.
        QCOMPARE(readFileBytes(outcome), content);
    }

    void anotherProgramNameReadsNoOutcome()
    {
        UpdateFixture f;
        writeFileBytes(f.root.filePath(QStringLiteral("last-update-status.json")), R"({"success":true,"message":"x"})");
        // Only the path changes, to a name without .exe; this alone stops the outcome from being
        // read, though the file exists.
        f.platform.executable = f.root.filePath(QStringLiteral("app/tessaly_pos"));
        QVERIFY(!awaitTask(f.service->consumeLastOutcome()).has_value());
    }
};

TESSALY_TEST(WindowsUpdateServiceTest)

#include "windows_update_service_test.moc"
