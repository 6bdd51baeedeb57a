/*
 * Tests how the workspace learns of and handles program updates: the heartbeat's answer becomes a
 * stored pending release action, the start shows the running version, a leftover installer outcome
 * file is reported and removed, and manifest checks either report their result or stay quiet. The
 * helpers install a fake program 1.4.2 build 57 whose releases come from the loopback server,
 * build heartbeat answers that offer a build and may carry a rollback, and supply an installer
 * that records each offer and then either throws or reports the hand-over. Each test builds its
 * own WorkspaceFixture, so the tests share no state.
 */
#include "core/app_error.h"
#include "core/json.h"
#include "data/database/settings_store.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/file_bytes.h"
#include "support/loopback_release_host.h"
#include "support/test_registry.h"
#include "workspace_fixture.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The fake server is scripted on this path, and its recorded requests to it carry the device
// report.
const QString kHeartbeat = QStringLiteral("/api/v1/devices/heartbeat");
// Settings key that holds the heartbeat's directive as JSON; tests seed it, poll it and parse it
// back.
const QString kPendingAction = QStringLiteral("pending_release_action");
// 64 lowercase 'e' characters, the length of a hex SHA-256 digest; the offered manifest and the
// rollback policy both use it.
const std::string kHash(64, 'e');

// Manifest served in the concurrency test: build 58 is newer than the installed 57, so a check
// offers it under the label "1.4.3+58", which is version_name plus build_number.
const QByteArray kOfferedManifest =
    toJsonBytes(Json{{"available", true},
                     {"build_number", 58},
                     {"version_name", "1.4.3"},
                     {"download_url", "https://127.0.0.1/downloads/tessaly-pos-windows-1.4.3+58.zip"},
                     {"sha256", kHash}});

// A program 1.4.2 build 57 at <data folder>/app/tessaly_pos.exe whose updates come from the fake server.
void installProgram(WorkspaceFixture& f)
{
    // The workspace reads these platform services for its version label and for the heartbeat
    // body.
    FakePlatformServices& platform = f.folder.platform().services;
    platform.version = QStringLiteral("1.4.2");
    // The spaces are deliberate: the first test expects the label "1.4.2+57" and an integer
    // buildNumber of 57, so the build text is trimmed and parsed before use.
    platform.buildNumber = QStringLiteral(" 57 ");
    // Writes a two-byte file under the data folder and records its path as the running executable.
    platform.executable = writeFileBytes(f.folder.path() + QStringLiteral("/app/tessaly_pos.exe"), "MZ");
    // Releases are fetched from the fixture's fake server, which is where the tests count
    // kManifestPath requests.
    f.releaseSource = loopbackReleaseSource(f.server);
}

// Heartbeat answer offering the given build. The default digest is 64 uppercase 'D', and the first
// test expects 64 lowercase 'd' in the stored action, so the digest is lowercased when stored.
// Build 58 is newer than the running 57, while 57 itself is not.
QByteArray updateAnswer(int build, const std::string& hash = std::string(64, 'D'))
{
    return toJsonBytes(Json{{"update",
                             {{"available", true},
                              {"release",
                               {{"build_number", build},
                                {"download_url", "https://rilis.example.id/downloads/p.zip"},
                                {"sha256", hash},
                                {"version_name", "1.4.3"}}}}}});
}

// An installer that records the offer, then fails, or reports the hand-over.
QCoro::Task<bool> installOrFail(WindowsRelease release, QStringList* offered, bool handOver)
{
    // The label is recorded before the outcome is decided, so offered lists every release handed
    // over, including the ones that fail.
    offered->append(release.label());
    // The check turns this exception into the notice "Pembaruan Windows gagal: " followed by this
    // message, even when the check is quiet.
    if (!handOver)
        throw StateError(QStringLiteral("Paket pembaruan kosong."));
    // True means the installer took over; after it, the last test finds checkingForUpdate still
    // set.
    co_return true;
}

// The answer with an ordered rollback to the running build (which is not older) beside it.
QByteArray rollbackBeside(const QByteArray& answer)
{
    Json both = parseJson(answer);
    // The target is 57, the running build, so the rollback is not to an older build. The data
    // table names this an unusable policy, and with it beside an update to 58 the stored action is
    // still cleared. The two adjacent literals join into one URL.
    both["rollback"] = Json{{"active", true},
                            {"policy",
                             {{"target_build", 57},
                              {"download_url",
                               "https:"
                               "//h.id/p"},
                              {"sha256", kHash}}}};
    return toJsonBytes(both);
}

}  // namespace

class WorkspaceProgramUpdateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Starting a server-signed-in workspace sends the heartbeat, stores its directive and notice,
    // and runs a quiet manifest check.
    void theStartShowsTheVersionAndStoresTheServersDirective()
    {
        WorkspaceFixture f;
        installProgram(f);
        f.signInOnServer();
        f.server.script("POST", kHeartbeat, FakeAnswer::json(200, updateAnswer(58)));
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"), true);
        QSignalSpy notices(workspace.get(), &Workspace::noticeRequested);
        workspace->start();

        // The label is ready right after start, before any network answer arrives.
        QCOMPARE(workspace->data().versionLabel, QStringLiteral("1.4.2+57"));
        // The directive is written asynchronously, so the test polls until the setting is
        // non-empty.
        EVENTUALLY_VERIFY(!f.setting(kPendingAction).value_or(QString()).isEmpty());
        const Json stored = parseJson(*f.setting(kPendingAction));
        QCOMPARE(QString::fromStdString(stored.at("sha256").get<std::string>()),
                 QString::fromStdString(std::string(64, 'd')));
        // The stored action keeps build_number under the key targetBuild.
        QCOMPARE(stored.at("targetBuild").get<int>(), 58);
        EVENTUALLY_VERIFY(noticesBesidesAlerts(notices).contains(
            QStringLiteral("Pembaruan 1.4.3 tersedia dan telah diverifikasi server.")));
        // The first heartbeat body carries the version text, the trimmed build as an integer and
        // the fixture's device name.
        const Json body = f.server.requestsTo(kHeartbeat).at(0).bodyJson();
        QCOMPARE(QString::fromStdString(body.at("appVersion").get<std::string>()), QStringLiteral("1.4.2"));
        QCOMPARE(body.at("buildNumber").get<int>(), 57);
        QCOMPARE(QString::fromStdString(body.at("deviceName").get<std::string>()), QStringLiteral("KASIR-01"));
        // The quiet check asked for the manifest and, answered 404, said nothing.
        EVENTUALLY_COMPARE(f.server.requestsTo(kManifestPath).size(), 1);
        // The quiet check must finish before the notices are inspected for its silence.
        EVENTUALLY_VERIFY(!workspace->data().checkingForUpdate);
        QVERIFY(!noticesOf(notices).contains(QStringLiteral("Belum ada pembaruan Windows yang lebih baru.")));
    }

    // Every row ends with the stored action cleared, whether the build is not newer, the rollback
    // is unusable, or the device is offline.
    void anAnswerWithoutAUsableDirectiveClearsTheStoredAction_data()
    {
        QTest::addColumn<bool>("onServer");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("not newer") << true << updateAnswer(57);
        QTest::newRow("ordered rollback with an unusable policy") << true << rollbackBeside(updateAnswer(58));
        // Without a server sign-in the heartbeat is never sent, so the scripted answer goes
        // unused.
        QTest::newRow("signed in offline") << false << updateAnswer(58);
    }

    void anAnswerWithoutAUsableDirectiveClearsTheStoredAction()
    {
        QFETCH(bool, onServer);
        QFETCH(QByteArray, answer);
        WorkspaceFixture f;
        installProgram(f);
        if (onServer)
            f.signInOnServer();
        // A stored action is seeded first, so that clearing it can be observed.
        awaitTask(SettingsStore(f.database).saveSetting(kPendingAction, QStringLiteral(R"({"kind":"UPDATE"})")));
        f.server.script("POST", kHeartbeat, FakeAnswer::json(200, answer));
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"), true);
        workspace->start();
        // Clearing stores an empty string instead of deleting the setting, so the expected value
        // is an engaged optional holding an empty QString.
        EVENTUALLY_COMPARE(f.setting(kPendingAction), std::optional<QString>(QString()));
        // The session's start and its first sync may each report the device; offline, neither does.
        QCOMPARE(!f.server.requestsTo(kHeartbeat).isEmpty(), onServer);
    }

    // After a failed installation no manifest is fetched, while after a successful one the usual
    // single quiet check runs.
    void aFailedInstallationIsReportedAndNotOfferedAgainAtOnce_data()
    {
        QTest::addColumn<bool>("success");
        QTest::addColumn<int>("manifestRequests");
        QTest::newRow("failed") << false << 0;
        QTest::newRow("installed") << true << 1;
    }

    void aFailedInstallationIsReportedAndNotOfferedAgainAtOnce()
    {
        QFETCH(bool, success);
        QFETCH(int, manifestRequests);
        WorkspaceFixture f;
        installProgram(f);
        // The workspace reads this outcome file at start, reports its message as a notice and
        // deletes the file.
        const QString outcome =
            writeFileBytes(f.folder.path() + QStringLiteral("/last-update-status.json"),
                           toJsonBytes(Json{{"success", success}, {"message", "Hasil pemasangan terakhir"}}));
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        QSignalSpy notices(workspace.get(), &Workspace::noticeRequested);
        workspace->start();
        EVENTUALLY_VERIFY(noticesOf(notices).contains(QStringLiteral("Hasil pemasangan terakhir")));
        QVERIFY(!QFile::exists(outcome));
        // A pending action setting is written in both rows.
        EVENTUALLY_VERIFY(f.setting(kPendingAction).has_value());
        // The check runs beside the device report, so its request may come after the report's answer.
        EVENTUALLY_COMPARE(f.server.requestsTo(kManifestPath).size(), manifestRequests);
    }

    // A 404 manifest means no newer release and a 503 means the catalogue failed; the quiet rows
    // expect no notice at all.
    void aManualCheckReportsWhatAQuietOneKeepsToItself_data()
    {
        QTest::addColumn<bool>("quiet");
        QTest::addColumn<FakeAnswer>("manifest");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none, manual") << false << FakeAnswer::reply(404)
                                      << "Belum ada pembaruan Windows yang lebih baru.";
        QTest::newRow("none, quiet") << true << FakeAnswer::reply(404) << QString();
        QTest::newRow("failed, manual") << false << FakeAnswer::reply(503)
                                        << "Pembaruan Windows gagal: Katalog pembaruan tidak tersedia.";
        QTest::newRow("failed, quiet") << true << FakeAnswer::reply(503) << QString();
    }

    void aManualCheckReportsWhatAQuietOneKeepsToItself()
    {
        QFETCH(bool, quiet);
        QFETCH(FakeAnswer, manifest);
        QFETCH(QString, expected);
        WorkspaceFixture f;
        installProgram(f);
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        // The manifest is scripted after opening but before the check, so the check sees it.
        f.server.script("GET", kManifestPath, manifest);
        QSignalSpy notices(workspace.get(), &Workspace::noticeRequested);
        awaitTask(workspace->checkWindowsUpdate(quiet));
        // A manual check gives exactly one notice, and a quiet one gives none.
        QCOMPARE(noticesOf(notices), expected.isEmpty() ? QStringList() : QStringList{expected});
        QVERIFY(!workspace->data().checkingForUpdate);
    }

    void oneCheckAtATimeAndTheInstallersOutcome()
    {
        WorkspaceFixture f;
        installProgram(f);
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        f.server.script("GET", kManifestPath, FakeAnswer::json(200, kOfferedManifest));
        QStringList offered;
        bool handOver = false;
        workspace->setReleaseInstaller([&offered, &handOver](WindowsRelease release) {
            return installOrFail(std::move(release), &offered, handOver);
        });
        QSignalSpy notices(workspace.get(), &Workspace::noticeRequested);

        // The first check is kept unawaited while the second starts; one manifest request and one
        // offer show that the second check joined the first instead of fetching on its own.
        auto first = workspace->checkWindowsUpdate(true);
        awaitTask(workspace->checkWindowsUpdate(false));
        awaitTask(std::move(first));
        QCOMPARE(f.server.requestsTo(kManifestPath).size(), 1);
        QCOMPARE(offered, QStringList{QStringLiteral("1.4.3+58")});
        // A failure after the offer is reported even by a quiet check.
        QCOMPARE(noticesOf(notices), QStringList{QStringLiteral("Pembaruan Windows gagal: Paket pembaruan kosong.")});
        QVERIFY(!workspace->data().checkingForUpdate);

        // The second round's installer reports the hand-over.
        handOver = true;
        awaitTask(workspace->checkWindowsUpdate(false));
        // The program is ending: the check stays marked as running.
        QVERIFY(workspace->data().checkingForUpdate);
    }
};

// Registers the test class with the test runner.
TESSALY_TEST(WorkspaceProgramUpdateTest)

#include "workspace_program_update_test.moc"
