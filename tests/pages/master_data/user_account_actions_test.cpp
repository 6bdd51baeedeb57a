/*
 * Exercises the user-account actions (the cashier dialog, the status toggle and deletion) against
 * a UserFixture that holds a database, a scripted HTTP server, a settable clock and a users object
 * recording notices, authorizations and reloads. Each test starts an action as a QCoro task,
 * drives the dialog or the confirmation question through named child widgets, and awaits the task
 * before checking rows, audit entries, server requests and notices. The cases cover who may assign
 * the Pemilik role, the PIN rules, keeping at least one active Pemilik/Admin, and that the server
 * must accept a change before the local row, photo and audit entry are written.
 */
#include "pages/master_data/user_account_actions.h"

#include "pages/master_data/cashier_dialog.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "user_page_fixture.h"

#include "core/json.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QStandardItemModel>
#include <QTest>

#include <nlohmann/json.hpp>

#include <chrono>

using namespace tessaly;
using namespace tessaly::testing;
using namespace std::chrono_literals;

namespace {

// Notice expected whenever a change would leave no active Pemilik/Admin account; shared by the
// dialog and status tests.
const QString kKeepOneManager = QStringLiteral("Pertahankan minimal satu akun Pemilik/Admin yang aktif");

// Opens the dialog for the account (none: a new one), fills it and saves; returns when the whole save has ended.
void saveThroughDialog(UserFixture& f, std::optional<Cashier> existing, const QString& name, const QString& pin,
                       const QString& role = {}, std::optional<bool> active = {})
{
    // The task suspends while the dialog is shown, so f.dialog() finds it at once; a failing
    // QVERIFY here returns from this helper only, and the caller carries on.
    QCoro::Task<> task = cashierDialog(*f.workspace, *f.users, &f.window, existing);
    CashierDialog* dialog = f.dialog();
    QVERIFY(dialog);
    // A null name skips typing so the account keeps its current name; an empty but non-null string
    // would still be typed. The PIN is always typed, so an empty pin reaches the field.
    if (!name.isNull())
        f.type("cashierName", name);
    f.type("cashierPin", pin);
    // Roles are picked by item data; findData returns -1 for an unknown role, which leaves no role
    // selected.
    if (!role.isEmpty()) {
        auto* picker = dialog->findChild<QComboBox*>("cashierRole");
        picker->setCurrentIndex(picker->findData(role));
    }
    if (active)
        dialog->findChild<QCheckBox*>("cashierActive")->setChecked(*active);
    // The helper only ever saves through an enabled button; cases meant to be blocked by the
    // enable rules are tested separately.
    QVERIFY(dialog->saveButton()->isEnabled());
    dialog->saveButton()->click();
    awaitTask(std::move(task));
}

// Item 0 of the role picker is the owner entry in these tests; the cast expects a
// QStandardItemModel so single items can be read as enabled or disabled.
QStandardItem* ownerEntry(CashierDialog* dialog)
{
    auto* picker = dialog->findChild<QComboBox*>("cashierRole");
    return qobject_cast<QStandardItemModel*>(picker->model())->item(0);
}

// Runs the action and answers its question with the button.
void runConfirmed(UserFixture& f, QCoro::Task<> task, const QString& button)
{
    // The question must already be open when this runs, since the button is pressed before the
    // task is awaited.
    f.press(button);
    awaitTask(std::move(task));
}

}  // namespace

class UserAccountActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // ---- the dialog's rules ----

    void anAdminWithoutOwnerBootstrapsTheFirstOwner()
    {
        // With no owner present an admin may pick Pemilik; the fourth start argument links the
        // server, as the data rows of the next test show.
        UserFixture f;
        f.server.script("POST", kCashiers, FakeAnswer::json(200, "{}"));
        f.start("USR-ADM", "Admin", true, true);
        // The token set here must come back as the X-Tessaly-MFA header of the save request.
        f.users->token = QStringLiteral("otp-token-1");
        QCoro::Task<> task = cashierDialog(*f.workspace, *f.users, &f.window);
        QVERIFY(ownerEntry(f.dialog())->isEnabled());
        QCOMPARE(ownerEntry(f.dialog())->text(), QStringLiteral("Pemilik"));
        QCOMPARE(f.dialog()->findChild<QLabel*>("cashierOwnerNote")->text(),
                 QStringLiteral("Pemilik pertama memerlukan verifikasi TOTP Admin saat disimpan."));
        // Closing without saving ends the first task; the real save runs through a second dialog.
        f.dialog()->close();
        awaitTask(std::move(task));

        saveThroughDialog(f, std::nullopt, "Ibu Sari", "246810", "Pemilik");
        // Exactly one authorization is asked for, under OWNER_BOOTSTRAP with a description naming
        // the new owner.
        QCOMPARE(f.users->authorizations,
                 (QList<QPair<QString, QString>>{
                     {"OWNER_BOOTSTRAP", "Verifikasi penetapan akun Pemilik pertama: Ibu Sari."}}));
        const QList<FakeRequest> sent = f.server.requestsTo(kCashiers);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().header("X-Tessaly-MFA"), QByteArray("otp-token-1"));
        QCOMPARE(sent.first().bodyJson().value("role", ""), std::string("Pemilik"));
        // The row and its audit entry exist only after the server answered 200; one reload follows
        // and no notice is shown.
        QCOMPARE(f.count("SELECT COUNT(*) FROM cashiers WHERE name = 'Ibu Sari' AND role = 'Pemilik'"), 1);
        QCOMPARE(f.count("SELECT COUNT(*) FROM audit_log WHERE action = 'CASHIER_CHANGE' AND entity_type = 'CASHIER' "
                         "AND description = 'Menambah pengguna Ibu Sari (Pemilik, aktif)'"),
                 1);
        QVERIFY(f.users->notices.isEmpty());
        QCOMPARE(f.users->reloads, 1);
    }

    void theFirstOwnerWaitsForTheServer_data()
    {
        QTest::addColumn<bool>("linked");
        QTest::addColumn<QStringList>("notices");
        QTest::addColumn<int>("authorizations");
        // Without a server link the save is refused with a notice and no authorization; when
        // linked but no token was set, one authorization is still asked for, yet in both rows
        // nothing is sent or stored.
        QTest::newRow("not linked") << false << QStringList{"Pemilik pertama harus dibuat saat server terhubung"} << 0;
        QTest::newRow("no token") << true << QStringList{} << 1;
    }
    void theFirstOwnerWaitsForTheServer()
    {
        QFETCH(bool, linked);
        QFETCH(QStringList, notices);
        QFETCH(int, authorizations);
        UserFixture f;
        f.start("USR-ADM", "Admin", true, linked);
        saveThroughDialog(f, std::nullopt, "Ibu Sari", "246810", "Pemilik");
        QCOMPARE(f.users->notices, notices);
        QCOMPARE(f.users->authorizations.size(), authorizations);
        QVERIFY(f.server.requestsTo(kCashiers).isEmpty());
        QCOMPARE(f.count("SELECT COUNT(*) FROM cashiers WHERE name = 'Ibu Sari'"), 0);
        QCOMPARE(f.audits("CASHIER_CHANGE"), 0);
    }

    void onceAnOwnerExistsOnlyOwnersMayPickTheRole_data()
    {
        QTest::addColumn<QString>("ownerRole");
        QTest::addColumn<bool>("ownerActive");
        QTest::newRow("active owner") << "Pemilik" << true;
        QTest::newRow("inactive owner") << "Pemilik" << false;
        // A role from the server written as " OWNER ", with spaces and another spelling, must
        // count as an owner just like an inactive Pemilik.
        QTest::newRow("owner from the server") << " OWNER " << false;
    }
    void onceAnOwnerExistsOnlyOwnersMayPickTheRole()
    {
        QFETCH(QString, ownerRole);
        QFETCH(bool, ownerActive);
        UserFixture f;
        f.addAccount("USR-OWN", ownerRole, ownerActive);
        f.start("USR-ADM", "Admin");
        QCoro::Task<> task = cashierDialog(*f.workspace, *f.users, &f.window);
        // Once any owner exists, an admin sees the owner entry disabled and relabelled, and the
        // note explains why.
        QVERIFY(!ownerEntry(f.dialog())->isEnabled());
        QCOMPARE(ownerEntry(f.dialog())->text(), QStringLiteral("Pemilik (hanya oleh Pemilik)"));
        QCOMPARE(f.dialog()->findChild<QLabel*>("cashierOwnerNote")->text(),
                 QStringLiteral("Untuk menambah atau mengubah akun Pemilik, masuk dengan akun Pemilik."));
        f.dialog()->close();
        awaitTask(std::move(task));

        // Opening an owner's account as an admin is refused before any dialog appears, so the task
        // finishes at once with a notice.
        awaitTask(cashierDialog(*f.workspace, *f.users, &f.window, f.listed("USR-OWN")));
        QVERIFY(!f.dialog());
        QCOMPARE(f.users->notices, QStringList{"Hanya Pemilik yang dapat mengubah akun Pemilik"});
    }

    void onesOwnAccountKeepsItsRoleAndSwitch()
    {
        UserFixture f;
        f.start("USR-OWN", "Pemilik");
        // For one's own account the owner entry stays enabled, but the role picker and the active
        // switch are locked and the owner note is hidden.
        QCoro::Task<> task = cashierDialog(*f.workspace, *f.users, &f.window, f.listed("USR-OWN"));
        QVERIFY(ownerEntry(f.dialog())->isEnabled());
        QVERIFY(!f.dialog()->findChild<QComboBox*>("cashierRole")->isEnabled());
        QVERIFY(!f.dialog()->findChild<QCheckBox*>("cashierActive")->isEnabled());
        QVERIFY(!f.dialog()->findChild<QLabel*>("cashierOwnerNote")->isVisible());
        f.dialog()->close();
        awaitTask(std::move(task));
    }

    void saveIsEnabledByNameAndPin_data()
    {
        QTest::addColumn<bool>("editing");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("enabled");
        // Save needs a non-blank name and, for a new account, at least six digits; an edit may
        // leave the PIN empty. Non-digits are dropped as typed, so "24a681" leaves five digits and
        // Save stays off, while thirteen digits still enable it because the upper bound is checked
        // only on save.
        QTest::newRow("new, five digits") << false << "Ani"
                                          << "24681" << false;
        QTest::newRow("new, six digits") << false << "Ani"
                                         << "246810" << true;
        QTest::newRow("new, no pin") << false << "Ani"
                                     << "" << false;
        QTest::newRow("new, blank name") << false << "   "
                                         << "246810" << false;
        QTest::newRow("edit, no pin") << true << "Ani"
                                      << "" << true;
        QTest::newRow("edit, five digits") << true << "Ani"
                                           << "24681" << false;
        QTest::newRow("new, thirteen digits") << false << "Ani"
                                              << "1234567890123" << true;
        QTest::newRow("letters are dropped") << false << "Ani"
                                             << "24a681" << false;
    }
    void saveIsEnabledByNameAndPin()
    {
        QFETCH(bool, editing);
        QFETCH(QString, name);
        QFETCH(QString, pin);
        QFETCH(bool, enabled);
        UserFixture f;
        f.addAccount("USR-K", "Kasir");
        f.start("USR-ADM", "Admin");
        QCoro::Task<> task =
            cashierDialog(*f.workspace, *f.users, &f.window, editing ? std::optional(f.listed("USR-K")) : std::nullopt);
        f.type("cashierName", name);
        f.type("cashierPin", pin);
        QCOMPARE(f.dialog()->saveButton()->isEnabled(), enabled);
        f.dialog()->close();
        awaitTask(std::move(task));
    }

    void guessablePinsAreRefusedAfterTheDialog_data()
    {
        QTest::addColumn<QString>("pin");
        // Each of these passes the dialog's enable rule but is refused on save with one notice and
        // no stored row: seven equal digits, a pin on the deny list, and more than twelve digits.
        QTest::newRow("seven equal digits") << "7777777";
        QTest::newRow("deny list") << "654321";
        QTest::newRow("thirteen digits") << "1234567890123";
    }
    void guessablePinsAreRefusedAfterTheDialog()
    {
        QFETCH(QString, pin);
        UserFixture f;
        f.start("USR-ADM", "Admin");
        saveThroughDialog(f, std::nullopt, "Ani", pin);
        QCOMPARE(f.users->notices, QStringList{"PIN harus 6–12 angka dan tidak mudah ditebak"});
        QCOMPARE(f.count("SELECT COUNT(*) FROM cashiers WHERE name = 'Ani'"), 0);
    }

    void anEmptyPinKeepsTheStoredOneOnBothSides()
    {
        UserFixture f;
        f.server.script("POST", kCashiers, FakeAnswer::json(200, "{}"));
        f.addAccount("USR-K", "Kasir");
        // The stored PIN is read before the edit so it can be shown unchanged afterwards.
        const QString storedPin = f.storedPin("USR-K");
        f.start("USR-ADM", "Admin", true, true);
        saveThroughDialog(f, f.listed("USR-K"), "Ani Baru", "", "Gudang");
        const QList<FakeRequest> sent = f.server.requestsTo(kCashiers);
        QCOMPARE(sent.size(), 1);
        const Json body = sent.first().bodyJson();
        QCOMPARE(body.value("id", ""), std::string("USR-K"));
        // The default "?" tells a missing field from an empty one: the request must carry pin as
        // an empty string, which keeps the stored PIN on the server as well.
        QCOMPARE(body.value("pin", "?"), std::string());
        QCOMPARE(f.storedPin("USR-K"), storedPin);
        // Role change and audit text still apply even though the PIN stayed.
        QCOMPARE(f.listed("USR-K").role, QStringLiteral("Gudang"));
        QCOMPARE(f.count("SELECT COUNT(*) FROM audit_log WHERE action = 'CASHIER_CHANGE' AND entity_id = 'USR-K' AND "
                         "description = 'Mengubah pengguna Ani Baru (Gudang, aktif)'"),
                 1);
    }

    void theLastActiveAdminStays_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("secondAdmin");
        QTest::newRow("demoted to kasir") << "Kasir" << true << false;
        QTest::newRow("switched off") << "Admin" << false << false;
        QTest::newRow("demoted beside a second admin") << "Kasir" << true << true;
    }
    void theLastActiveAdminStays()
    {
        QFETCH(QString, role);
        QFETCH(bool, active);
        QFETCH(bool, secondAdmin);
        UserFixture f;
        // USR-001 is switched off so it does not count as another active manager.
        f.sql("UPDATE cashiers SET active = 0 WHERE id = 'USR-001'");
        f.addAccount("USR-A", "Admin");
        if (secondAdmin)
            f.addAccount("USR-A2", "admin");
        f.start("USR-OWN", "Pemilik");
        // The signed-in owner's account was switched off meanwhile: it no longer counts.
        f.sql("UPDATE cashiers SET active = 0 WHERE id = 'USR-OWN'");
        // Reloading makes the workspace see the signed-in owner as inactive, leaving USR-A as the
        // only active manager unless the second admin exists.
        awaitTask(f.workspace->load());
        // A null name keeps USR-A's name and the empty PIN keeps its stored one; only role and
        // active change.
        saveThroughDialog(f, f.listed("USR-A"), QString(), "", role, active);
        // With a second active admin the change goes through; otherwise it is refused and USR-A
        // stays an active Admin.
        if (secondAdmin) {
            QVERIFY(f.users->notices.isEmpty());
            QCOMPARE(f.listed("USR-A").role, role);
        } else {
            QCOMPARE(f.users->notices, QStringList{kKeepOneManager});
            QCOMPARE(f.listed("USR-A").role, QStringLiteral("Admin"));
            QVERIFY(f.listed("USR-A").active);
        }
    }

    // ---- server first ----

    void aServerThatCannotBeReachedChangesNothing_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("add") << "add";
        QTest::newRow("edit") << "edit";
        QTest::newRow("deactivate") << "deactivate";
    }
    void aServerThatCannotBeReachedChangesNothing()
    {
        QFETCH(QString, change);
        UserFixture f;
        f.addAccount("USR-K", "Kasir");
        f.start("USR-ADM", "Admin", true, true);
        // With the server down each change must fail before any local write: the whole cashiers
        // table is compared with its earlier rows, and there is no audit entry, no reload and one
        // notice starting with the connection error text.
        f.takeServerDown();
        const QList<Row> before = f.rows("SELECT * FROM cashiers ORDER BY id");
        if (change == "add") {
            saveThroughDialog(f, std::nullopt, "Ani", "246810");
        } else if (change == "edit") {
            saveThroughDialog(f, f.listed("USR-K"), "Ani Baru", "975310");
        } else {
            QCoro::Task<> task = toggleCashierStatus(*f.workspace, *f.users, &f.window, f.listed("USR-K"));
            runConfirmed(f, std::move(task), "cashierStatusQuestionConfirm");
        }
        QCOMPARE(f.users->notices.size(), 1);
        QVERIFY2(f.users->notices.first().startsWith("Tidak dapat terhubung ke server (connection error"),
                 qPrintable(f.users->notices.first()));
        QCOMPARE(f.rows("SELECT * FROM cashiers ORDER BY id"), before);
        QCOMPARE(f.count("SELECT COUNT(*) FROM audit_log WHERE entity_type = 'CASHIER'"), 0);
        QCOMPARE(f.users->reloads, 0);
    }

    void theServerHearsOfTheChangeBeforeTheLocalRowChanges()
    {
        UserFixture f;
        // The stalled answer holds the request open, so the test can check that the local row is
        // still unchanged once the request was sent.
        f.server.script("POST", kCashiers, FakeAnswer::stall());
        f.addAccount("USR-K", "Kasir");
        f.start("USR-ADM", "Admin", true, true);
        QCoro::Task<> task = cashierDialog(*f.workspace, *f.users, &f.window, f.listed("USR-K"));
        f.type("cashierName", "Ani Baru");
        f.dialog()->saveButton()->click();
        EVENTUALLY_COMPARE(f.server.requestsTo(kCashiers).size(), 1);
        QCOMPARE(f.count("SELECT COUNT(*) FROM cashiers WHERE name = 'Ani Baru'"), 0);
        // Advancing the fixture clock past the request timeout ends the stalled request; still
        // nothing is written and the single notice mentions timeout.
        f.clock.advance(11s);
        awaitTask(std::move(task));
        QCOMPARE(f.count("SELECT COUNT(*) FROM cashiers WHERE name = 'Ani Baru'"), 0);
        QCOMPARE(f.users->notices.size(), 1);
        QVERIFY2(f.users->notices.first().contains("timeout"), qPrintable(f.users->notices.first()));
    }

    void aRefusalKeepsTheServersText()
    {
        UserFixture f;
        // A refusal keeps the server's body text and status code in the notice, and no local row
        // is written.
        f.server.script("POST", kCashiers, FakeAnswer::reply(409, "ID sudah dipakai"));
        f.start("USR-ADM", "Admin", true, true);
        saveThroughDialog(f, std::nullopt, "Ani", "246810");
        QCOMPARE(f.users->notices, QStringList{"Server menolak perubahan akun (HTTP 409): ID sudah dipakai"});
        QCOMPARE(f.count("SELECT COUNT(*) FROM cashiers WHERE name = 'Ani'"), 0);
    }

    // ---- after the dialog closed ----

    void aChosenPhotoIsStoredReduced()
    {
        UserFixture f;
        f.start("USR-ADM", "Admin");
        const QString picture = QDir(f.folder.path()).filePath("wide.png");
        // A 1600-pixel-wide image is chosen so the stored copy can be shown to be reduced to at
        // most 800 pixels wide.
        QImage wide(1600, 900, QImage::Format_RGB32);
        wide.fill(Qt::darkCyan);
        QVERIFY(wide.save(picture));
        f.files().answers = {picture};

        QCoro::Task<> task = cashierDialog(*f.workspace, *f.users, &f.window);
        // choosePhoto takes the file from the fixture's scripted file answers, so no file picker
        // is shown.
        awaitTask(f.dialog()->choosePhoto());
        f.type("cashierName", "Ani");
        f.type("cashierPin", "246810");
        f.dialog()->saveButton()->click();
        awaitTask(std::move(task));

        // The photo path is stored in settings under user_photo_ followed by the new account id,
        // in a user-photos folder with a file name starting user-.
        const QString id = f.rows("SELECT id FROM cashiers WHERE name = 'Ani'").first().text("id");
        const QString file =
            f.rows("SELECT value FROM settings WHERE key = ?", {"user_photo_" + id}).first().text("value");
        QCOMPARE(QFileInfo(file).dir().dirName(), QStringLiteral("user-photos"));
        QVERIFY(QFileInfo(file).fileName().startsWith("user-"));
        QVERIFY(QImageReader(file).size().width() <= 800);
        // An empty user_photo_conflict_ setting for the same id is written alongside, and the save
        // is audited once.
        QCOMPARE(f.count("SELECT COUNT(*) FROM settings WHERE key = ? AND value = ''", {"user_photo_conflict_" + id}),
                 1);
        QCOMPARE(f.audits("CASHIER_CHANGE"), 1);
    }

    void aFailureAfterTheDialogEndsInItsTextWithoutAudit_data()
    {
        QTest::addColumn<QString>("failing");
        QTest::newRow("photo") << "photo";
        QTest::newRow("local save after the server") << "local";
    }
    void aFailureAfterTheDialogEndsInItsTextWithoutAudit()
    {
        QFETCH(QString, failing);
        UserFixture f;
        // The server accepts in both rows, so each failure here comes after the server has already
        // applied the change.
        f.server.script("POST", kCashiers, FakeAnswer::json(200, "{}"));
        f.start("USR-ADM", "Admin", true, true);
        const QString picture = QDir(f.folder.path()).filePath("small.png");
        QImage small(40, 40, QImage::Format_RGB32);
        small.fill(Qt::red);
        QVERIFY(small.save(picture));
        f.files().answers = {picture};
        if (failing == "photo") {
            // Where the photo folder belongs stands a file.
            QFile blocker(QDir(f.folder.platform().services.applicationSupportDir()).filePath("user-photos"));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        } else {
            // The trigger aborts every insert into cashiers with the message "disk penuh", so the
            // local save fails after the server accepted.
            f.sql(
                "CREATE TRIGGER refuse_accounts BEFORE INSERT ON cashiers BEGIN SELECT RAISE(ABORT, 'disk penuh'); "
                "END");
        }
        QCoro::Task<> task = cashierDialog(*f.workspace, *f.users, &f.window);
        awaitTask(f.dialog()->choosePhoto());
        f.type("cashierName", "Ani");
        f.type("cashierPin", "246810");
        f.dialog()->saveButton()->click();
        awaitTask(std::move(task));

        // The server was called once in both rows; the photo failure leaves the account row
        // written, the local failure leaves none, and neither writes an audit entry or reloads.
        QCOMPARE(f.server.requestsTo(kCashiers).size(), 1);
        QCOMPARE(f.users->notices.size(), 1);
        QVERIFY2(f.users->notices.first().contains(failing == "photo" ? "Gagal membuat folder" : "disk penuh"),
                 qPrintable(f.users->notices.first()));
        // The notice carries the underlying error text and not a generic "Bad state" message.
        QVERIFY(!f.users->notices.first().contains("Bad state"));
        QCOMPARE(f.count("SELECT COUNT(*) FROM cashiers WHERE name = 'Ani'"), failing == "photo" ? 1 : 0);
        QCOMPARE(f.audits("CASHIER_CHANGE"), 0);
        QCOMPARE(f.users->reloads, 0);
    }
};

// The row actions besides the dialog: switching an account on or off and deleting it.
class UserStatusActionsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void onlyUserManagersChangeAccounts_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("dialog") << "dialog";
        QTest::newRow("status") << "status";
        QTest::newRow("delete") << "delete";
    }
    // A Supervisor is refused by each of the three actions with the same notice, and no dialog
    // opens.
    void onlyUserManagersChangeAccounts()
    {
        QFETCH(QString, action);
        UserFixture f;
        f.addAccount("USR-K2", "Kasir");
        f.start("USR-SUP", "Supervisor");
        const Cashier account = f.listed("USR-K2");
        if (action == "dialog")
            awaitTask(cashierDialog(*f.workspace, *f.users, &f.window, account));
        else if (action == "status")
            awaitTask(toggleCashierStatus(*f.workspace, *f.users, &f.window, account));
        else
            awaitTask(deleteUnusedCashier(*f.workspace, *f.users, &f.window, account));
        QVERIFY(!f.dialog());
        QCOMPARE(f.users->notices, QStringList{"Hanya Pemilik atau Admin yang dapat mengelola pengguna"});
    }

    void statusRefusals_data()
    {
        QTest::addColumn<QString>("signedInRole");
        QTest::addColumn<QString>("accountId");
        QTest::addColumn<bool>("ownerActive");
        QTest::addColumn<QString>("notice");
        // The rows cover one's own account, an owner by an owner, an owner by an admin, and the
        // last active admin.
        QTest::newRow("own account") << "Pemilik"
                                     << "USR-ME" << true << "Pengguna yang sedang masuk tidak dapat dinonaktifkan";
        QTest::newRow("an owner, by an owner") << "Pemilik"
                                               << "USR-OWN" << true << "Akun Pemilik tidak dapat dinonaktifkan";
        QTest::newRow("an owner, by an admin") << "Admin"
                                               << "USR-OWN" << true << "Hanya Pemilik yang dapat mengubah akun Pemilik";
        // With the owner inactive and USR-ME switched off below, USR-001 is the only active
        // manager left, so switching it off is refused.
        QTest::newRow("the only active admin") << "Pemilik"
                                               << "USR-001" << false << kKeepOneManager;
    }
    void statusRefusals()
    {
        QFETCH(QString, signedInRole);
        QFETCH(QString, accountId);
        QFETCH(bool, ownerActive);
        QFETCH(QString, notice);
        UserFixture f;
        f.addAccount("USR-OWN", "Pemilik", ownerActive);
        f.start("USR-ME", signedInRole);
        // The signed-in account was switched off meanwhile: it does not count among the active managers.
        f.sql("UPDATE cashiers SET active = 0 WHERE id = 'USR-ME'");
        awaitTask(f.workspace->load());
        // Each refusal ends the task before any question is shown, so the task can be awaited
        // directly.
        awaitTask(toggleCashierStatus(*f.workspace, *f.users, &f.window, f.listed(accountId)));
        QCOMPARE(f.users->notices, QStringList{notice});
    }

    void deactivatingGoesToTheServerFirst()
    {
        UserFixture f;
        f.server.script("POST", kCashiers, FakeAnswer::json(200, "{}"));
        f.addAccount("USR-K", "Kasir");
        const QString storedPin = f.storedPin("USR-K");
        f.start("USR-ADM", "Admin", true, true);
        // The question's title shows the direction: an active account is offered deactivation.
        QCoro::Task<> task = toggleCashierStatus(*f.workspace, *f.users, &f.window, f.listed("USR-K"));
        QCOMPARE(f.window.findChild<QWidget*>("cashierStatusQuestion")->windowTitle(),
                 QStringLiteral("Nonaktifkan akun?"));
        runConfirmed(f, std::move(task), "cashierStatusQuestionConfirm");
        const QList<FakeRequest> sent = f.server.requestsTo(kCashiers);
        QCOMPARE(sent.size(), 1);
        // The default true makes a missing field fail the check, so the body must carry active as
        // false.
        QCOMPARE(sent.first().bodyJson().value("active", true), false);
        QVERIFY(!f.listed("USR-K").active);
        // Deactivating keeps the stored PIN, writes one CASHIER_DEACTIVATE audit and reports
        // success.
        QCOMPARE(f.storedPin("USR-K"), storedPin);
        QCOMPARE(f.audits("CASHIER_DEACTIVATE"), 1);
        QCOMPARE(f.users->notices, QStringList{"Akun USR-K berhasil dinonaktifkan"});
    }

    void cancellingTheQuestionChangesNothing()
    {
        UserFixture f;
        // The account starts inactive, so the question offers reactivation; cancelling leaves it
        // inactive with no notice.
        f.addAccount("USR-K", "Kasir", false);
        f.start("USR-ADM", "Admin");
        QCoro::Task<> task = toggleCashierStatus(*f.workspace, *f.users, &f.window, f.listed("USR-K"));
        QCOMPARE(f.window.findChild<QWidget*>("cashierStatusQuestion")->windowTitle(),
                 QStringLiteral("Aktifkan kembali akun?"));
        runConfirmed(f, std::move(task), "cashierStatusQuestionCancel");
        QVERIFY(!f.listed("USR-K").active);
        QVERIFY(f.users->notices.isEmpty());
    }

    void deletionRefusals_data()
    {
        QTest::addColumn<QString>("accountId");
        QTest::addColumn<QString>("notice");
        QTest::newRow("own account") << "USR-ADM"
                                     << "Akun yang sedang dipakai atau akun Pemilik tidak dapat dihapus";
        QTest::newRow("owner") << "USR-OWN"
                               << "Akun yang sedang dipakai atau akun Pemilik tidak dapat dihapus";
        QTest::newRow("history on the server")
            << "USR-K"
            << "Akun memiliki riwayat transaksi/audit/shift dan tidak dapat dihapus; nonaktifkan akun.";
    }
    void deletionRefusals()
    {
        QFETCH(QString, accountId);
        QFETCH(QString, notice);
        UserFixture f;
        // Only USR-K reaches the eligibility check; the own account and the owner are refused
        // locally without any request.
        f.server.script("GET", kCashiers + "/USR-K/eligibility", FakeAnswer::json(200, R"({"hasHistory":true})"));
        f.addAccount("USR-OWN", "Pemilik");
        f.addAccount("USR-K", "Kasir");
        f.start("USR-ADM", "Admin", true, true);
        awaitTask(deleteUnusedCashier(*f.workspace, *f.users, &f.window, f.listed(accountId)));
        QCOMPARE(f.users->notices, QStringList{notice});
        QCOMPARE(f.count("SELECT COUNT(*) FROM cashiers WHERE id = ?", {accountId}), 1);
        // An eligibility request is made only for USR-K, and no DELETE is sent in any row.
        QCOMPARE(f.server.requestsTo(kCashiers + "/" + accountId + "/eligibility").size(),
                 accountId == "USR-K" ? 1 : 0);
        QCOMPARE(f.server.requestsTo(kCashiers + "/" + accountId).size(), 0);
    }

    void anAccountWithoutHistoryIsDeletedAndAudited()
    {
        UserFixture f;
        // Deletion needs an eligibility answer without history, then a DELETE the server accepts;
        // only then are the row removed and a CASHIER_DELETE audit written.
        f.server.script("GET", kCashiers + "/USR-K/eligibility", FakeAnswer::json(200, R"({"hasHistory":false})"));
        f.server.script("DELETE", kCashiers + "/USR-K", FakeAnswer::json(200, "{}"));
        f.addAccount("USR-K", "Kasir");
        f.start("USR-ADM", "Admin", true, true);
        QCoro::Task<> task = deleteUnusedCashier(*f.workspace, *f.users, &f.window, f.listed("USR-K"));
        runConfirmed(f, std::move(task), "cashierDeleteQuestionConfirm");
        QCOMPARE(f.count("SELECT COUNT(*) FROM cashiers WHERE id = 'USR-K'"), 0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM audit_log WHERE action = 'CASHIER_DELETE' AND entity_id = 'USR-K'"), 1);
        QCOMPARE(f.users->notices, QStringList{"Akun Akun USR-K berhasil dihapus"});
    }
};

TESSALY_TEST(UserAccountActionsTest)
TESSALY_TEST(UserStatusActionsTest)
#include "user_account_actions_test.moc"
