/*
 * Tests the program update flow on the settings page: the offer dialog, the download progress text
 * and dialog, and the whole hand-over to the updater against a fake release host. ReleaseHost
 * serves a manifest whose sha256 matches the package bytes it also serves. Its install() points
 * the fake platform at a program file, a temporary folder and an updater that reports at once that
 * it has taken over. A test that drives the real flow must build the fixture with
 * loopbackReleaseSource(host.server) and call install() before pressing the updates button.
 * recordOffer drives the offer directly, while acceptOffer answers it through the page.
 */
#include "pages/settings/program_update.h"
#include "core/app_locale.h"
#include "core/json.h"
#include "data/update/windows_release.h"
#include "pages/settings/program_update_dialogs.h"
#include "settings_fixture.h"
#include "support/eventually.h"
#include "support/fake_central_server.h"
#include "support/file_bytes.h"
#include "support/loopback_release_host.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <nlohmann/json.hpp>

#include <memory>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Request path of the package on the fake host, shared by the release URL, the manifest's
// download_url and the scripted package answer, so all three agree.
const QString kPackagePath = QStringLiteral("/downloads/tessaly-pos-windows-1.4.3+58.zip");

WindowsRelease knownRelease(const QString& notes = {})
{
    // Build 58 of version 1.4.3, the pair the offer title shows as "1.4.3+58"; the hash is any
    // 64-character hex string, since this release only feeds the offer dialog and is never
    // downloaded.
    return WindowsRelease{QStringLiteral("1.4.3"), 58, QUrl(QStringLiteral("https://127.0.0.1") + kPackagePath),
                          QString(64, QLatin1Char('a')), notes};
}

// Runs the offer as a task and writes the chosen answer through the pointer once the dialog
// closes, so a test can start it with f.start and read the answer after f.done.
QCoro::Task<> recordOffer(QWidget* window, ReleaseOfferAnswer* answer)
{
    auto offering = offerRelease(window, knownRelease());
    *answer = co_await std::move(offering);
}

// The fake release host with a package, its manifest, and the program at <data folder>/app/tessaly_pos.exe whose
// updater reports at once that it has taken over.
struct ReleaseHost {
    FakeCentralServer server;
    // 200,000 bytes, large enough that the download passes through the progress path rather than
    // finishing in one step.
    QByteArray package = QByteArray(200'000, 'Z');

    ReleaseHost()
    {
        server.trustInThisProcess();
        // The manifest carries the real SHA-256 of the package, so the download passes
        // verification and the flow goes on to start the updater.
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex());
        server.script("GET", kManifestPath,
                      FakeAnswer::json(200, toJsonBytes(Json{{"available", true},
                                                             {"build_number", 58},
                                                             {"version_name", "1.4.3"},
                                                             {"download_url",
                                                              "https://127.0.0.1/downloads/"
                                                              "tessaly-pos-windows-1.4.3+58.zip"},
                                                             {"sha256", toStdString(hash)}})));
        server.script("GET", kPackagePath, FakeAnswer::reply(200, package, "application/zip"));
    }

    void install(SettingsFixture& f) const
    {
        FakePlatformServices& platform = f.folder.platform().services;
        platform.executable = writeFileBytes(f.folder.path() + QStringLiteral("/app/tessaly_pos.exe"), "MZ");
        platform.temporary = f.folder.path() + QStringLiteral("/tmp");
        QDir().mkpath(platform.temporary);
        // Stands in for the updater: it takes the argument after "-File" as the script path and
        // writes update.log beside it, the sign the flow waits for before it ends the program.
        platform.whenStarted = [](const QStringList& started) {
            const QString script = started.at(started.indexOf(QStringLiteral("-File")) + 1);
            writeFileBytes(QFileInfo(script).absolutePath() + QStringLiteral("/update.log"), "Pemasang siap.\r\n");
        };
        // The installer is built only after the platform fields above are set, so it sees the fake
        // executable and temporary folder.
        f.workspace->setReleaseInstaller(releaseInstallerFor(*f.workspace, f.actions, f.page.get()));
    }
};

// Answers the offer over the page: ticks the box and presses "Unduh dan pasang".
void acceptOffer(SettingsFixture& f)
{
    QDialog* offer = f.shownDialog(QStringLiteral("programUpdateOffer"));
    offer->findChild<QCheckBox*>(QStringLiteral("programUpdateBackedUp"))->setChecked(true);
    offer->findChild<QPushButton*>(QStringLiteral("programUpdateOfferInstall"))->click();
}

}  // namespace

class ProgramUpdateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(); }
    // Runs after every test function, so the language the screenshots test switches to does not
    // leak into later tests.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void theOfferWaitsForTheTickAndLaterIsTheDefault_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("enter") << false;
        QTest::newRow("escape") << true;
    }

    void theOfferWaitsForTheTickAndLaterIsTheDefault()
    {
        QFETCH(bool, escape);
        SettingsFixture f;
        // Starts as Install so that reading Later afterwards proves the dialog wrote the answer;
        // the shared pointer keeps the target alive for as long as the task may write to it.
        auto answer = std::make_shared<ReleaseOfferAnswer>(ReleaseOfferAnswer::Install);
        f.start(recordOffer(f.page.get(), answer.get()));
        QDialog* offer = f.shownDialog(QStringLiteral("programUpdateOffer"));
        auto* box = offer->findChild<QCheckBox*>(QStringLiteral("programUpdateBackedUp"));
        auto* install = offer->findChild<QPushButton*>(QStringLiteral("programUpdateOfferInstall"));
        QCOMPARE(offer->windowTitle(), QStringLiteral("Pembaruan Tessaly POS 1.4.3+58"));
        QCOMPARE(offer->findChild<QLabel*>(QStringLiteral("programUpdateNotes"))->text(),
                 QStringLiteral("Versi baru tersedia. Paket resmi akan diunduh dan diperiksa sebelum aplikasi "
                                "dimulai ulang."));
        // The install button stays disabled until the backed-up box is ticked, and focus starts on
        // the box so Space toggles it.
        QVERIFY(!box->isChecked());
        QVERIFY(!install->isEnabled());
        EVENTUALLY_VERIFY(box->hasFocus());

        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(box->isChecked());
        QVERIFY(install->isEnabled());
        QTest::keyClick(box, Qt::Key_Space);
        QVERIFY(!install->isEnabled());
        // After three presses the box is ticked again and Install is enabled, yet Enter and Escape
        // below must both give Later, so Later is the default even when installing is allowed.
        QTest::keyClick(box, Qt::Key_Space);

        QTest::keyClick(offer, escape ? Qt::Key_Escape : Qt::Key_Return);
        EVENTUALLY_VERIFY(f.done);
        QCOMPARE(*answer, ReleaseOfferAnswer::Later);
    }

    void theProgressTextFollowsTheDownload_data()
    {
        QTest::addColumn<qint64>("received");
        QTest::addColumn<qint64>("total");  // -1: none announced
        QTest::addColumn<QString>("expected");
        // 5,242,880 of 10,485,760 bytes is half, shown as 50% with the received amount in
        // megabytes of 1,048,576 bytes, here 5.0 MB.
        QTest::newRow("known") << qint64(5'242'880) << qint64(10'485'760) << "Mengunduh 50% (5.0 MB)...";
        // With no total, only the amount is shown: 1,572,864 bytes is 1.5 MB.
        QTest::newRow("unknown") << qint64(1'572'864) << qint64(-1) << "Mengunduh 1.5 MB...";
        // A zero total is treated like no total, which avoids dividing by zero.
        QTest::newRow("zero total") << qint64(1'048'576) << qint64(0) << "Mengunduh 1.0 MB...";
        // 300 of 100 bytes is capped at 100%, and 300 bytes rounds to 0.0 MB.
        QTest::newRow("beyond total") << qint64(300) << qint64(100) << "Mengunduh 100% (0.0 MB)...";
        // 2 of 3 is 66.7%, which rounds to 67% rather than being cut down to 66%.
        QTest::newRow("rounded") << qint64(2) << qint64(3) << "Mengunduh 67% (0.0 MB)...";
    }

    void theProgressTextFollowsTheDownload()
    {
        QFETCH(qint64, received);
        QFETCH(qint64, total);
        QFETCH(QString, expected);
        // A negative total in the data table stands for no announced total and is passed as
        // std::nullopt.
        QCOMPARE(downloadProgressText(received, total < 0 ? std::nullopt : std::optional<qint64>(total)), expected);
    }

    void theProgressDialogIgnoresEscape()
    {
        SettingsFixture f;
        ProgramUpdateProgressShown progress(f.page.get());
        QDialog* dialog = f.shownDialog(QStringLiteral("programUpdateProgress"));
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("programUpdateProgressText"))->text(),
                 QStringLiteral("Menghubungkan ke server..."));
        // Escape must not close the progress dialog; processEvents lets any close request run
        // before visibility is checked.
        QTest::keyClick(dialog, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QVERIFY(dialog->isVisible());
    }

    void aConfirmedUpdateIsHandedOverAndTheProgramEnds()
    {
        ReleaseHost host;
        SettingsFixture f(QStringLiteral("admin"), false, loopbackReleaseSource(host.server));
        host.install(f);
        f.page->findChild<QPushButton*>(QStringLiteral("updatesButton"))->click();
        acceptOffer(f);
        // Exit code 0 is recorded only after the fake updater has written its log, so this waits
        // for the whole download, verification and hand-over.
        EVENTUALLY_COMPARE(f.folder.platform().services.exitCodes, QList<int>{0});
        QCOMPARE(f.actions.notices,
                 QStringList{QStringLiteral("Mengunduh dan memverifikasi pembaruan. Jangan tutup aplikasi dulu.")});
        // Exactly one process, the updater script, is started.
        QCOMPARE(f.folder.platform().services.startedProcesses.size(), 1);
        EVENTUALLY_VERIFY(!f.page->window()->findChild<QDialog*>(QStringLiteral("programUpdateProgress")));
        // The checking flag stays set while the program ends, so no second check can start
        // meanwhile.
        QVERIFY(f.workspace->data().checkingForUpdate);
    }

    void aSeparateDataFolderIsOfferedTheReleaseButNotInstalled()
    {
        ReleaseHost host;
        SettingsFixture f(QStringLiteral("admin"), false, loopbackReleaseSource(host.server));
        host.install(f);
        // Setting the data-folder variable marks this run as a separate data profile, for which
        // automatic installing is refused after the offer is accepted.
        f.folder.platform().services.environment.insert(QStringLiteral("TESSALY_POS_DATA_DIR"), f.folder.path());
        // The refusal arrives through the workspace's noticeRequested signal, so it is counted
        // with a spy instead of through f.actions.notices.
        QSignalSpy notices(f.workspace.get(), &Workspace::noticeRequested);
        f.page->findChild<QPushButton*>(QStringLiteral("updatesButton"))->click();
        acceptOffer(f);
        EVENTUALLY_COMPARE(notices.size(), 1);
        QCOMPARE(notices.at(0).at(0).toString(),
                 QStringLiteral("Pembaruan Windows gagal: Pembaruan otomatis tidak tersedia untuk profil data "
                                "terpisah."));
        QVERIFY(f.folder.platform().services.startedProcesses.isEmpty());
        QVERIFY(f.folder.platform().services.exitCodes.isEmpty());
        // After the refusal the updates button is usable again.
        QVERIFY(f.page->findChild<QPushButton*>(QStringLiteral("updatesButton"))->isEnabled());
    }

    void backingUpFirstStartsTheBackupInstead()
    {
        ReleaseHost host;
        SettingsFixture f(QStringLiteral("admin"), false, loopbackReleaseSource(host.server));
        host.install(f);
        f.page->findChild<QPushButton*>(QStringLiteral("updatesButton"))->click();
        QDialog* offer = f.shownDialog(QStringLiteral("programUpdateOffer"));
        // Choosing to back up first leaves the update flow and starts a backup instead.
        offer->findChild<QPushButton*>(QStringLiteral("programUpdateBackup"))->click();
        // The encrypted backup asks for its password.
        QDialog* password = f.shownDialog(QStringLiteral("backupPasswordDialog"));
        // The update check has already ended while the backup password is still being asked for.
        EVENTUALLY_VERIFY(!f.workspace->data().checkingForUpdate);
        const QPointer<QDialog> asked(password);
        password->reject();
        // The QPointer covers the dialog being deleted after reject as well as merely hidden.
        EVENTUALLY_VERIFY(asked.isNull() || !asked->isVisible());
        QCoreApplication::processEvents();
        // The package was never requested, so choosing the backup downloads nothing.
        QCOMPARE(host.server.requestsTo(kPackagePath).size(), 0);
    }

    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("width");
        QTest::newRow("id 1366") << QStringLiteral("id") << 1366;
        QTest::newRow("en 1366") << QStringLiteral("en") << 1366;
        QTest::newRow("id 640") << QStringLiteral("id") << 640;
        QTest::newRow("en 640") << QStringLiteral("en") << 640;
    }

    void screenshots()
    {
        // Screenshots are only taken when TESSALY_SCREENSHOTS is set; otherwise every row is
        // skipped.
        if (qEnvironmentVariableIsEmpty("TESSALY_SCREENSHOTS"))
            QSKIP("TESSALY_SCREENSHOTS not set");
        QFETCH(QString, language);
        QFETCH(int, width);
        AppLocale::instance().setLanguageCode(language);
        SettingsFixture f;
        f.page->resize(width, 768);
        // For example "-en-640", appended to each shot name so the four rows do not overwrite each
        // other.
        const QString suffix = QStringLiteral("-%1-%2").arg(language).arg(width);

        auto answer = std::make_shared<ReleaseOfferAnswer>();
        f.start(recordOffer(f.page.get(), answer.get()));
        QDialog* offer = f.shownDialog(QStringLiteral("programUpdateOffer"));
        saveShot(f.page.get(), QStringLiteral("update-offer") + suffix);
        offer->findChild<QCheckBox*>(QStringLiteral("programUpdateBackedUp"))->setChecked(true);
        saveShot(f.page.get(), QStringLiteral("update-offer-ticked") + suffix);
        QTest::keyClick(offer, Qt::Key_Escape);
        EVENTUALLY_VERIFY(f.done);

        ProgramUpdateProgressShown progress(f.page.get());
        f.shownDialog(QStringLiteral("programUpdateProgress"));
        // 120,000,000 of 367,001,600 bytes, a progress state with a known total; the next shot
        // shows the text used when no total is known.
        progress.showDownload(120'000'000, 367'001'600);
        saveShot(f.page.get(), QStringLiteral("update-progress-known") + suffix);
        progress.showText(downloadProgressText(52'428'800, std::nullopt));
        saveShot(f.page.get(), QStringLiteral("update-progress-unknown") + suffix);
    }
};

TESSALY_TEST(ProgramUpdateTest)

#include "program_update_test.moc"
