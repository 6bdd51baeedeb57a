/*
 * Integration tests for importUsersExcel, run against a real workspace, a UserShell that collects
 * notices and reloads, a fake file picker and a scripted fake server. UserImportFixture adds three
 * steps: startReachable signs in a linked manager and marks the server reachable, pick writes the
 * chosen file and queues its path as the picker's answer, and runImport starts the coroutine,
 * confirms the question if one is expected, and waits for the task to finish. The tests check that
 * refused preconditions and unusable files leave the server, the cashiers table and the reload
 * count untouched. They also check that a server refusal stops the import at that account while
 * earlier accounts stay stored, and that a full import posts each account, stores it and audits
 * it.
 */
#include "pages/master_data/user_import.h"

#include "data/database/account_store.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "user_page_fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

const QString kUserHeader = QStringLiteral("id,name,pin,role,active\n");
// The only notice given when the role, the link or the server's reachability does not allow an
// import.
const QString kNeedsServer = QStringLiteral("Impor pengguna memerlukan Pemilik/Admin dan koneksi server.");

struct UserImportFixture : UserFixture {
    // Signs in a linked administrator whose server answered at the last check.
    void startReachable(const QString& role = QStringLiteral("Admin"))
    {
        // Signs in with onServer and linked both true.
        start("USR-ADM", role, true, true);
        // The import reads this flag before it opens the picker; importNeedsAManagerAndTheServer
        // shows that no picker question is asked when the flag is false.
        workspace->update([](WorkspaceData& data) { data.serverReachable = true; });
    }

    // The file the user picks next.
    void pick(const QString& name, const QByteArray& bytes)
    {
        // The file is written into the fixture's own folder, so each test reads only its own
        // bytes.
        const QString path = QDir(folder.path()).filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // The fake picker answers the next open-file question with this path.
        files().answers = {path};
    }

    // Imports, answering the question with Impor when one comes.
    void runImport(bool expectQuestion)
    {
        // The task is created first, because the confirmation question only appears once the
        // coroutine has read the file; EVENTUALLY_VERIFY waits for it.
        QCoro::Task<> task = importUsersExcel(*workspace, *users, &window);
        if (expectQuestion) {
            EVENTUALLY_VERIFY(window.findChild<QWidget*>("userImportQuestion"));
            press("userImportQuestionConfirm");
        }
        // Drives the coroutine to its end after any question has been answered.
        awaitTask(std::move(task));
    }
};

QByteArray fiveAccounts()
{
    QString csv = kUserHeader;
    for (int index = 1; index <= 5; ++index)
        csv += QStringLiteral("K%1,Kasir %1,24681%1,Kasir,true\n").arg(index);
    return csv.toUtf8();
}

}  // namespace

class UserImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void importNeedsAManagerAndTheServer_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("linked");
        QTest::addColumn<bool>("reachable");
        // Three refused setups: linked but unreachable, reachable but not linked, and a Supervisor
        // who is neither Pemilik nor Admin.
        QTest::newRow("linked, unreachable") << "Admin" << true << false;
        QTest::newRow("not linked") << "Admin" << false << true;
        QTest::newRow("a supervisor") << "Supervisor" << true << true;
    }
    void importNeedsAManagerAndTheServer()
    {
        QFETCH(QString, role);
        QFETCH(bool, linked);
        QFETCH(bool, reachable);
        UserImportFixture f;
        f.start("USR-ADM", role, true, linked);
        f.workspace->update([reachable](WorkspaceData& data) { data.serverReachable = reachable; });
        f.pick("users.csv", fiveAccounts());
        f.runImport(false);
        QCOMPARE(f.users->notices, QStringList{kNeedsServer});
        // The picker was never asked, so the refusal happens before any file is read.
        QVERIFY(f.files().calls.isEmpty());
    }

    void anUnusableFileImportsNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("notice");
        QTest::newRow("no active column") << "users.csv" << QByteArray("id,name,pin,role\nK1,Ani,246810,Kasir\n")
                                          << "Impor pengguna gagal: Kolom template pengguna belum lengkap.";
        QTest::newRow("a repeated id")
            << "users.csv"
            << QByteArray("id,name,pin,role,active\nK1,Ani,246810,Kasir,true\nK1,Budi,975310,Kasir,TRUE\n")
            << "Impor pengguna gagal: Baris 3 tidak valid. Periksa ID unik, nama, PIN, peran, dan status.";
        // The upper-case ".CSV" extension is still read as CSV.
        QTest::newRow("only the header") << "users.CSV" << kUserHeader.toUtf8()
                                         << "Impor pengguna gagal: File tidak berisi pengguna.";
        // The bytes begin like a zip archive but are not one; only the failure prefix is checked,
        // not the exact reason.
        QTest::newRow("not a workbook") << "users.xlsx" << QByteArray("PK\x03\x04 this is no zip archive at all")
                                        << QString();
    }
    void anUnusableFileImportsNothing()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, notice);
        UserImportFixture f;
        f.startReachable();
        f.pick(name, bytes);
        f.runImport(false);
        QCOMPARE(f.users->notices.size(), 1);
        if (notice.isEmpty())
            QVERIFY2(f.users->notices.first().startsWith("Impor pengguna gagal: "),
                     qPrintable(f.users->notices.first()));
        else
            QCOMPARE(f.users->notices.first(), notice);
        QVERIFY(f.server.requestsTo(kCashiers).isEmpty());
        // The table keeps the two rows it held before the import.
        QCOMPARE(f.count("SELECT COUNT(*) FROM cashiers"), 2);
        QCOMPARE(f.users->reloads, 0);
    }

    void aRefusalStopsTheImportAtItsAccount()
    {
        UserImportFixture f;
        // Answers are used in order: K1 and K2 succeed, K3 gets 409, and the fourth answer is left
        // unused because the import stops.
        f.server.script("POST", kCashiers,
                        {FakeAnswer::json(200, "{}"), FakeAnswer::json(200, "{}"),
                         FakeAnswer::reply(409, "PIN sudah dipakai akun lain"), FakeAnswer::json(200, "{}")});
        f.startReachable();
        f.pick("users.csv", fiveAccounts());
        f.runImport(true);
        // The notice gives the number of accounts that succeeded, the id where the import stopped,
        // and the server's text.
        QCOMPARE(f.users->notices, QStringList{"2 akun berhasil. Impor berhenti pada ID K3: Bad state: Server menolak "
                                               "perubahan akun (HTTP 409): PIN sudah dipakai akun lain"});
        // Only three posts are made, so K4 and K5 are never sent.
        QCOMPARE(f.server.requestsTo(kCashiers).size(), 3);
        // K1 and K2 stay stored while K3–K5 are absent, so each account is stored locally only
        // after its own post succeeds and nothing is rolled back.
        QCOMPARE(f.count("SELECT COUNT(*) FROM cashiers WHERE id IN ('K1', 'K2')"), 2);
        QCOMPARE(f.count("SELECT COUNT(*) FROM cashiers WHERE id IN ('K3', 'K4', 'K5')"), 0);
        // One audit entry for each stored account.
        QCOMPARE(f.audits("CASHIER_IMPORT"), 2);
        // The list is reloaded once, even after a partial import.
        QCOMPARE(f.users->reloads, 1);
    }

    void everyAccountIsSentThenStored()
    {
        UserImportFixture f;
        // A single answer serves every POST.
        f.server.script("POST", kCashiers, FakeAnswer::json(200, "{}"));
        f.startReachable("Pemilik");
        // The extra column "catatan" is ignored.
        f.pick("users.csv", QByteArray("id,name,pin,role,active,catatan\nK1,Ani,246810,Kasir,TRUE,x\n"
                                       "G1,Budi,975310,Gudang,false,\n"));
        f.runImport(true);
        QCOMPARE(f.users->notices, QStringList{"2 pengguna berhasil diimpor."});
        // The body sends the PIN as typed and active as a JSON boolean.
        QCOMPARE(f.server.requestsTo(kCashiers).first().bodyJson().dump(),
                 std::string(R"({"id":"K1","name":"Ani","pin":"246810","role":"Kasir","active":true})"));
        AccountStore accounts(f.database);
        // The typed PIN still signs the account in, while the stored value differs from it.
        QVERIFY(awaitTask(accounts.authenticateCashier("K1", "246810")));
        QVERIFY(f.storedPin("K1") != "246810");
        QVERIFY(!f.listed("G1").active);
        // The audit entry names the account in its description and the signed-in user as its
        // actor.
        QCOMPARE(f.count("SELECT COUNT(*) FROM audit_log WHERE action = 'CASHIER_IMPORT' AND entity_type = 'CASHIER' "
                         "AND description = 'Impor pengguna Ani' AND actor_id = 'USR-ADM'"),
                 1);
    }
};

TESSALY_TEST(UserImportTest)
#include "user_import_test.moc"
