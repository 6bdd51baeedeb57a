/*
 * Checks the branches page and its dialog: the zone picked from the computer's UTC offset, adding
 * and editing branches in the local database, the sync queue and the audit log, zone changes that
 * must pass through the server, archiving rules, branch photos, the tile and row buttons, and the
 * rights for the stock tools. Each test builds a BranchFixture, which extends RecordPageFixture
 * with helpers that seed branch rows, script the dialog's answers and drive the CollectionView by
 * named parts. Every test opens a session for a user and role before using the workspace. It then
 * awaits the dialog or archive task and inspects the database, the fake server's requests and the
 * recorded notices.
 */
#include "pages/master_data/branch_page.h"
#include "core/app_locale.h"
#include "pages/master_data/branch_dialog.h"
#include "pages/master_data/branch_time_zones.h"
#include "record_page_fixture.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/form_field.h"
#include "ui/lists/collection_model.h"
#include "ui/lists/collection_view.h"
#include "ui/lists/master_list.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolTip>
#include <QVBoxLayout>

#include <cstdlib>
#include <ctime>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Path that the fake server scripts and checks for branch saves; archive requests add "/<id>" to
// it.
const QString kBranches = QStringLiteral("/api/v1/admin/branches");

// Branch helpers on top of the shared record-page fixture: seeding rows, answering forms, and
// clicking or hovering named parts of the collection view.
struct BranchFixture : RecordPageFixture {
    void addBranch(const QString& id, const QString& name, const QString& zone = QStringLiteral("Asia/Jakarta"))
    {
        // INSERT OR REPLACE lets a test re-seed an id without a constraint error. Address, phone
        // and photo start empty and the branch starts active. The default zone Asia/Jakarta is
        // what the refusal test expects to remain stored.
        sql(QStringLiteral("INSERT OR REPLACE INTO branches (id, name, address, phone, image_url, time_zone, active) "
                           "VALUES (?, ?, '', '', '', ?, 1)"),
            {id, name, zone});
    }
    // Gives the branch a small photo in the test's folder and returns the photo's path.
    QString addBranchPhoto(const QString& id)
    {
        // The file name is fixed, so a second call in the same test overwrites the same file.
        const QString file = QDir(folder.path()).filePath(QStringLiteral("cabang.jpg"));
        QImage picture(40, 40, QImage::Format_RGB32);
        picture.fill(Qt::red);
        // qFatal stops the whole run, because every later check on the photo would be meaningless
        // without the file.
        if (!picture.save(file))
            qFatal("could not write %s", qPrintable(file));
        // The absolute path goes into image_url, and the page later reads it from there to show
        // the avatar or the preview.
        sql(QStringLiteral("UPDATE branches SET image_url = ? WHERE id = ?"), {file, id});
        return file;
    }
    // Searches the workspace's loaded list, not the table, so it sees only what the workspace
    // holds. An unknown id yields a default-constructed Branch.
    Branch branch(const QString& id)
    {
        for (const Branch& each : workspace->data().branchList)
            if (each.id == id)
                return each;
        return {};
    }
    // Answers the form by choosing the zone (and a name when given).
    void answerZone(const QString& zone, const QString& name = {})
    {
        // The callback is stored and run later, when the form shows its fields. It therefore
        // captures zone and name by value.
        forms->answer = [zone, name](const QList<QWidget*>& fields) {
            auto* picker = formChild<QComboBox>(fields, "branchTimeZone");
            // findData matches the item's stored zone id, not its shown text such as "WITA ·
            // UTC+8".
            picker->setCurrentIndex(picker->findData(zone));
            // A null string, the default, leaves the name alone. An empty but non-null string
            // would still be written into the field.
            if (!name.isNull())
                formChild<FormField>(fields, "branchName")->setText(name);
        };
    }
    // The branches page filling the shown window, in list mode or as tiles.
    BranchPage* showPage(bool listMode)
    {
        // The list-or-tiles choice is stored in the workspace before the page is built.
        workspace->setListView("branches", listMode);
        // The layout and the page become children of the fixture's window. The 1400x800 size gives
        // tiles and columns real geometry for partRect.
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new BranchPage(*workspace, *forms);
        layout->addWidget(page);
        window.resize(1400, 800);
        window.show();
        // Flushes the pending layout requests and then other events, so item geometry is settled
        // before any part rectangle is asked for.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        return page;
    }
    void click(CollectionView* view, const QModelIndex& index, const QString& part)
    {
        // A null rectangle means the part is not drawn for that item. QVERIFY2 then fails with the
        // part's name and returns from this helper only.
        const QRect area = view->partRect(index, part);
        QVERIFY2(!area.isNull(), qPrintable(part));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, area.center());
    }
    QString toolTip(CollectionView* view, const QModelIndex& index, const QString& part)
    {
        // Sends a synthetic ToolTip help event at the centre of the part, so the view shows its
        // tip synchronously. The text is read and the tip hidden, so the next call starts from
        // nothing.
        const QPoint at = view->partRect(index, part).center();
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(view->viewport(), &help);
        const QString text = QToolTip::text();
        QToolTip::hideText();
        return text;
    }
    qint64 queuedUploads(const QString& id)
    {
        // Branch uploads are keyed in sync_queue by "MASTER-BRANCH-" plus the branch id.
        return count("SELECT COUNT(*) FROM sync_queue WHERE transaction_id = ?", {"MASTER-BRANCH-" + id});
    }
};

// Sets the process's time zone for one test.
class TimeZoneScope {
public:
    // Keeps the old TZ value, sets the new one, and calls tzset so the C library recomputes local
    // time. The destructor puts the old value back the same way.
    explicit TimeZoneScope(const char* zone) : m_previous(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope()
    {
        qputenv("TZ", m_previous);
        tzset();
    }

private:
    QByteArray m_previous;
};

}  // namespace

// Each slot builds its own fixture, so no database, server script or window state carries over
// between tests.
class BranchPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aNewBranchFollowsTheWholeHourOffset_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<QString>("zone");
        QTest::newRow("UTC+7") << 7 * 3600 << "Asia/Jakarta";
        QTest::newRow("UTC+8") << 8 * 3600 << "Asia/Makassar";
        QTest::newRow("UTC+9") << 9 * 3600 << "Asia/Jayapura";
        // Offsets are in seconds. 5*3600+1800 = 19800 s is UTC+5:30; its whole hour 5 is none of
        // 7, 8 or 9, so it falls back to Asia/Jakarta, as UTC 0 does.
        QTest::newRow("UTC+5:30") << 5 * 3600 + 1800 << "Asia/Jakarta";
        // 8*3600+2700 = 31500 s; the 45 minutes are dropped, and the whole hour 8 maps to
        // Asia/Makassar.
        QTest::newRow("UTC+8:45") << 8 * 3600 + 2700 << "Asia/Makassar";
        QTest::newRow("UTC") << 0 << "Asia/Jakarta";
    }
    void aNewBranchFollowsTheWholeHourOffset()
    {
        QFETCH(int, offset);
        QFETCH(QString, zone);
        QCOMPARE(branchTimeZoneForOffset(offset), zone);
    }

    void theDialogStartsAtTheComputersZone_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QString>("entry");
        QTest::newRow("UTC+8") << QByteArray("Asia/Makassar") << "WITA · UTC+8";
        // Kolkata's +5:30 has no matching zone, so the picker opens on the Jakarta entry, shown as
        // "WIB · UTC+7".
        QTest::newRow("UTC+5:30") << QByteArray("Asia/Kolkata") << "WIB · UTC+7";
    }
    void theDialogStartsAtTheComputersZone()
    {
        QFETCH(QByteArray, tz);
        QFETCH(QString, entry);
        // The scope is declared before the fixture, so the zone is set before the session opens
        // and restored only after the fixture is destroyed.
        TimeZoneScope scope(tz.constData());
        BranchFixture f;
        f.open("USR-ADM", "Admin");
        QString shown;
        // The callback only reads the picker's initial text and changes nothing, since the check
        // concerns where the dialog starts.
        f.forms->answer = [&shown](const QList<QWidget*>& fields) {
            shown = formChild<QComboBox>(fields, "branchTimeZone")->currentText();
        };
        awaitTask(runBranchDialog(*f.workspace, *f.forms, &f.window));
        QCOMPARE(shown, entry);
    }

    void aNewBranchIsStoredQueuedAndAudited()
    {
        BranchFixture f;
        f.open("USR-ADM", "Admin");
        // The name has leading and trailing spaces; the stored name is expected trimmed.
        f.answerWith({{"branchName", " Cabang Timur "}, {"branchPhone", "0361"}});
        awaitTask(runBranchDialog(*f.workspace, *f.forms, &f.window));
        QCOMPARE(f.forms->formTitles, QStringList{"Tambah Cabang"});
        // The new id is "BR-" plus the clock's epoch milliseconds with the first seven digits
        // dropped. For example, 1700000000123 gives "BR-000123".
        const QString id = "BR-" + QString::number(epochMillis(f.clock.now())).mid(7);
        const Branch added = f.branch(id);
        QCOMPARE(added.name, "Cabang Timur");
        QVERIFY(added.active);
        QCOMPARE(f.queuedUploads(id), 1);
        QCOMPARE(f.count("SELECT COUNT(*) FROM audit_log WHERE action = 'BRANCH_CHANGE' AND entity_id = ? AND "
                         "description = 'Menambah cabang Cabang Timur' AND entity_type = 'BRANCH'",
                         {id}),
                 1);
    }

    void anEmptyNameIsRefusedByTheCheck()
    {
        BranchFixture f;
        f.open("USR-ADM", "Admin");
        // A name of spaces only is caught by the form's check. The list then still holds just the
        // one seeded main branch.
        f.answerWith({{"branchName", "  "}});
        awaitTask(runBranchDialog(*f.workspace, *f.forms, &f.window));
        QCOMPARE(f.forms->checkResults, QStringList{"Nama cabang wajib diisi."});
        QCOMPARE(f.workspace->data().branchList.size(), 1);
    }

    void onlyOwnersAndAdminsManageBranches()
    {
        BranchFixture f;
        f.addBranch("BR-2", "Cabang Dua");
        // A supervisor gets a refusal notice from both calls, and no form ever opens.
        f.open("USR-SUP", "Supervisor");
        awaitTask(runBranchDialog(*f.workspace, *f.forms, &f.window));
        awaitTask(archiveBranch(*f.workspace, *f.forms, &f.window, f.branch("BR-2")));
        QCOMPARE(f.forms->notices, (QStringList{"Hanya Pemilik/Admin yang dapat mengelola cabang",
                                                "Hanya Pemilik/Admin yang dapat mengarsipkan cabang"}));
        QVERIFY(f.forms->formTitles.isEmpty());
    }

    void anEditWithoutAZoneChangeQueuesOneUploadOffline()
    {
        BranchFixture f;
        f.addBranch("BR-2", "Cabang Dua", "Asia/Makassar");
        f.open("USR-ADM", "Admin");
        // The zone is the one already stored, so only the name changes. The save stays local: one
        // queued upload and no request to the server.
        f.answerZone("Asia/Makassar", "Cabang Dua Baru");
        awaitTask(runBranchDialog(*f.workspace, *f.forms, &f.window, f.branch("BR-2")));
        QCOMPARE(f.branch("BR-2").name, "Cabang Dua Baru");
        QCOMPARE(f.queuedUploads("BR-2"), 1);
        QVERIFY(f.server.requestsTo(kBranches).isEmpty());
    }

    void aZoneChangeIsConfirmedByTheServerAndNotQueued()
    {
        BranchFixture f;
        f.addBranch("BR-2", "Cabang Dua");
        f.server.script("POST", kBranches, FakeAnswer::json(200, "{}"));
        // The server is scripted before the session opens, so the zone change below finds its
        // answer ready.
        f.open("USR-ADM", "Admin", true, true);
        f.answerZone("Asia/Jayapura");
        awaitTask(runBranchDialog(*f.workspace, *f.forms, &f.window, f.branch("BR-2")));
        const QList<FakeRequest> sent = f.server.requestsTo(kBranches);
        QCOMPARE(sent.size(), 1);
        // The body's "timeZone" carries the new zone. After the server's 200 the zone is stored
        // locally with one audit entry and nothing queued.
        QCOMPARE(sent.first().bodyJson()["timeZone"].get<std::string>(), "Asia/Jayapura");
        QCOMPARE(f.branch("BR-2").timeZone, "Asia/Jayapura");
        QCOMPARE(f.queuedUploads("BR-2"), 0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM audit_log WHERE action = 'BRANCH_CHANGE' AND entity_id = 'BR-2'"), 1);
    }

    void aRefusedZoneChangeStoresNothing_data()
    {
        QTest::addColumn<bool>("activity");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("noticeStart");
        QTest::addColumn<int>("serverCalls");
        // In the first row an open cash shift blocks the change locally, with no server call. In
        // the second row the server answers 409 after one call. Either way the notice starts with
        // the expected prefix.
        QTest::newRow("branch with a sale")
            << true << 200
            << "Zona waktu cabang tidak dapat diubah setelah ada transaksi. Buat cabang baru untuk lokasi baru." << 0;
        QTest::newRow("server refuses") << false << 409 << "Zona waktu cabang belum diubah: " << 1;
    }
    void aRefusedZoneChangeStoresNothing()
    {
        QFETCH(bool, activity);
        QFETCH(int, status);
        QFETCH(QString, noticeStart);
        QFETCH(int, serverCalls);
        BranchFixture f;
        f.addBranch("BR-2", "Cabang Dua");
        // An open cash shift for BR-2 counts as activity at the branch.
        if (activity)
            f.sql(
                "INSERT INTO cash_shifts (id, branch_id, cashier_id, opened_at, opening_cash, status) "
                "VALUES ('SH-1', 'BR-2', 'USR-ADM', '2025-01-01T08:00:00.000', 0, 'OPEN')");
        f.server.script("POST", kBranches, FakeAnswer::json(status, R"({"message":"Ditolak"})"));
        f.open("USR-ADM", "Admin", true, true);
        // Both the zone and the name change, so the checks below show that a refused zone change
        // also drops the name change.
        f.answerZone("Asia/Makassar", "Nama Baru");
        awaitTask(runBranchDialog(*f.workspace, *f.forms, &f.window, f.branch("BR-2")));
        QCOMPARE(f.forms->notices.size(), 1);
        QVERIFY2(f.forms->notices.first().startsWith(noticeStart), qPrintable(f.forms->notices.first()));
        QCOMPARE(f.server.requestsTo(kBranches).size(), serverCalls);
        const Branch stored = f.branch("BR-2");
        QCOMPARE(stored.name, "Cabang Dua");
        QCOMPARE(stored.timeZone, "Asia/Jakarta");
        QCOMPARE(f.queuedUploads("BR-2"), 0);
        QCOMPARE(f.count("SELECT COUNT(*) FROM audit_log WHERE action = 'BRANCH_CHANGE'"), 0);
    }

    void theMainBranchIsNeverArchived()
    {
        BranchFixture f;
        f.addBranch("BR-2", "Cabang Dua");
        f.open("USR-ADM", "Admin", true, true);
        BranchPage page(*f.workspace, *f.forms);
        // rowMenu hands back a menu that the caller deletes. The main branch's menu offers only
        // the edit action.
        QMenu* main = page.rowMenu("BRANCH-001");
        QCOMPARE(main->actions().size(), 1);
        QCOMPARE(main->actions().first()->objectName(), "editBranch");
        delete main;
        QMenu* other = page.rowMenu("BR-2");
        QCOMPARE(other->actions().size(), 2);
        delete other;
        // Archiving the main branch returns without asking anything, so no archive question exists
        // to answer. No DELETE is sent and the row stays active.
        awaitTask(archiveBranch(*f.workspace, *f.forms, &f.window, f.branch("BRANCH-001")));
        QVERIFY(!f.answerArchiveQuestion(true));
        QVERIFY(f.server.requestsTo(kBranches + "/BRANCH-001").isEmpty());
        QCOMPARE(f.count("SELECT active FROM branches WHERE id = 'BRANCH-001'"), 1);
    }

    void aBranchArchiveFailureIsShown()
    {
        BranchFixture f;
        f.addBranch("BR-2", "Cabang Dua");
        f.open("USR-ADM", "Admin");
        // The task is held unawaited so the archive question can be answered while the coroutine
        // waits on it. With no server answer scripted, the archive fails.
        QCoro::Task<> task = archiveBranch(*f.workspace, *f.forms, &f.window, f.branch("BR-2"));
        QVERIFY(f.answerArchiveQuestion(true));
        awaitTask(std::move(task));
        QCOMPARE(f.forms->notices.size(), 1);
        QVERIFY2(f.forms->notices.first().startsWith("Cabang belum diarsipkan: "),
                 qPrintable(f.forms->notices.first()));
        QCOMPARE(f.count("SELECT active FROM branches WHERE id = 'BR-2'"), 1);
    }

    void aChosenPhotoIsCopiedAtOnceAndStaysWhenCancelled()
    {
        BranchFixture f;
        f.open("USR-ADM", "Admin");
        // The picture is wider than 1600 pixels, so the stored copy is expected to be shrunk to
        // width 1600.
        QImage picture(2000, 1000, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        const QString source = QDir(f.folder.path()).filePath("toko.png");
        QVERIFY(picture.save(source));
        // Queues the path that the fake file chooser returns when the photo button asks for a
        // file.
        f.files().answers.append(source);
        QString shownPath;
        f.forms->answer = [&](const QList<QWidget*>& fields) {
            QPushButton* button = formChild<QPushButton>(fields, "branchPhotoButton");
            button->click();
            // The copy finishes after the click returns, so the test waits until the photo field
            // shows the copied path.
            EVENTUALLY_VERIFY(!formChild<FormField>(fields, "branchPhoto")->text().isEmpty());
            shownPath = formChild<FormField>(fields, "branchPhoto")->text();
            // Emptying the name keeps the form from saving a branch. The copy made on choosing
            // must still exist afterwards, and the list still holds only the main branch.
            formChild<FormField>(fields, "branchName")->setText(QString());
        };
        awaitTask(runBranchDialog(*f.workspace, *f.forms, &f.window));
        const QFileInfo copy(shownPath);
        QCOMPARE(copy.dir().dirName(), "branch-images");
        // The copy is named branch-<clock epoch ms>.jpg inside a folder called branch-images.
        QCOMPARE(copy.fileName(), QStringLiteral("branch-%1.jpg").arg(epochMillis(f.clock.now())));
        QVERIFY(copy.exists());
        QCOMPARE(QImage(shownPath).width(), 1600);
        QCOMPARE(f.workspace->data().branchList.size(), 1);
    }

    void aBranchPhotoWhoseFileIsGoneShowsTheStoreIcon()
    {
        BranchFixture f;
        f.addBranch("BR-2", "Cabang Dua");
        const QString file = f.addBranchPhoto("BR-2");
        f.open("USR-ADM", "Admin");
        BranchPage page(*f.workspace, *f.forms);
        // Rows by name: Cabang Dua, then the main branch.
        QCOMPARE(page.rowOf(0).avatarPhoto, file);
        // rowOf is evaluated again after the file is deleted. A stored path whose file is missing
        // yields no photo and the "store" icon instead.
        QFile::remove(file);
        QVERIFY(page.rowOf(0).avatarPhoto.isEmpty());
        QCOMPARE(page.rowOf(0).avatarIcon, "store");
    }

    void theTileShowsTheZonesShortLabel_data()
    {
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QString>("label");
        QTest::newRow("makassar") << "Asia/Makassar"
                                  << "WITA";
        QTest::newRow("jayapura") << "Asia/Jayapura"
                                  << "WIT";
        QTest::newRow("jakarta") << "Asia/Jakarta"
                                 << "WIB";
        // Zones other than the three named ones get the WIB label.
        QTest::newRow("other") << "Asia/Singapore"
                               << "WIB";
    }
    void theTileShowsTheZonesShortLabel()
    {
        QFETCH(QString, zone);
        QFETCH(QString, label);
        QCOMPARE(branchTimeZoneLabel(zone), label);
    }

    // Both roles see the buttons. An admin's clicks open the edit form and the archive question,
    // while a supervisor's clicks only yield the two refusal notices.
    void tilesCarryEditAndArchiveButtonsForEveryUser_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("notices");
        QTest::newRow("admin") << "Admin" << QStringList{"Edit Cabang"} << QStringList{};
        QTest::newRow("supervisor") << "Supervisor" << QStringList{}
                                    << QStringList{"Hanya Pemilik/Admin yang dapat mengelola cabang",
                                                   "Hanya Pemilik/Admin yang dapat mengarsipkan cabang"};
    }
    void tilesCarryEditAndArchiveButtonsForEveryUser()
    {
        QFETCH(QString, role);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, notices);
        BranchFixture f;
        f.addBranch("BR-2", "Cabang Dua");
        f.open("USR-X", role);
        CollectionView* view = f.showPage(false)->list()->view();
        // Rows by name: Cabang Dua, then the main branch.
        const QModelIndex other = view->model()->index(0, 0);
        const QModelIndex main = view->model()->index(1, 0);
        // The main branch's tile draws no archive part at all.
        QVERIFY(view->partRect(main, "archive").isNull());
        QCOMPARE(f.toolTip(view, other, "archive"), "Arsipkan cabang");
        QCOMPARE(f.toolTip(view, main, "edit"), "Ubah cabang");

        f.click(view, main, "edit");
        // Clicks are handled asynchronously. An admin gets one form title and a supervisor one
        // notice, so the sum is 1 either way.
        EVENTUALLY_COMPARE(f.forms->formTitles.size() + f.forms->notices.size(), 1);
        f.click(view, other, "archive");
        if (role == "Admin") {
            EVENTUALLY_VERIFY(f.window.findChild<QPushButton*>("archiveQuestionCancel"));
            // QPointer turns null once the question dialog is destroyed, which marks the end of
            // the archive coroutine.
            const QPointer<QDialog> question = f.window.findChild<QDialog*>("archiveQuestion");
            QVERIFY(f.answerArchiveQuestion(false));
            // The archive ends once the question has gone.
            EVENTUALLY_VERIFY(question.isNull());
        } else {
            EVENTUALLY_COMPARE(f.forms->notices.size(), 2);
        }
        QCOMPARE(f.forms->formTitles, titles);
        QCOMPARE(f.forms->notices, notices);
        // Tile buttons act directly, so clicking them never opens a row menu.
        QVERIFY(f.window.findChildren<QMenu*>("branchRowMenu").isEmpty());
    }

    void aBranchPhotoOpensInThePreviewAndTheAddressShowsInFull_data()
    {
        QTest::addColumn<bool>("listMode");
        QTest::newRow("rows") << true;
        QTest::newRow("tiles") << false;
    }
    void aBranchPhotoOpensInThePreviewAndTheAddressShowsInFull()
    {
        QFETCH(bool, listMode);
        BranchFixture f;
        f.addBranch("BR-2", "Cabang Dua");
        f.addBranchPhoto("BR-2");
        f.sql("UPDATE branches SET address = 'Jl. Gatot Subroto No. 88, Denpasar' WHERE id = 'BR-2'");
        // Emptying the main branch's address checks the placeholder tooltip.
        f.sql("UPDATE branches SET address = '' WHERE id = 'BRANCH-001'");
        f.open("USR-ADM", "Admin");
        CollectionView* view = f.showPage(listMode)->list()->view();
        const QModelIndex other = view->model()->index(0, 0);
        const QModelIndex main = view->model()->index(1, 0);
        // The address part is checked only in list mode.
        if (listMode) {
            QCOMPARE(f.toolTip(view, other, "Alamat"), "Jl. Gatot Subroto No. 88, Denpasar");
            QCOMPARE(f.toolTip(view, main, "Alamat"), "Alamat belum diisi");
        }
        // The main branch has no photo, so clicking its photo part opens no preview.
        f.click(view, main, "Foto");
        QVERIFY(!f.window.findChild<QDialog*>("photoPreview"));
        f.click(view, other, "Foto");
        auto* preview = f.window.findChild<QDialog*>("photoPreview");
        QVERIFY(preview);
        QCOMPARE(preview->findChild<QLabel*>("photoPreviewTitle")->text(), "Foto Cabang Dua");
        // The preview is deleted here so it does not stay under the window.
        delete preview;
    }

    void theStockToolsNeedTheServer()
    {
        BranchFixture f;
        // A warehouse user has the rights, so the button is enabled, but both tools stop with
        // notices when there is no server connection.
        f.open("USR-GDG", "Gudang");
        BranchPage page(*f.workspace, *f.forms);
        QVERIFY(page.varianceButton()->isEnabled());
        page.varianceButton()->click();
        page.transferButton()->click();
        EVENTUALLY_COMPARE(f.forms->notices.size(), 2);
        QCOMPARE(f.forms->notices, (QStringList{"Pemeriksaan selisih stok membutuhkan koneksi ke server",
                                                "Transfer stok membutuhkan koneksi ke server"}));
    }

    void theStockToolsNeedOperationsRights()
    {
        BranchFixture f;
        f.open("USR-K1", "Kasir");
        BranchPage page(*f.workspace, *f.forms);
        // A cashier lacks the operations rights, so both stock buttons start disabled.
        QVERIFY(!page.varianceButton()->isEnabled());
        QVERIFY(!page.transferButton()->isEnabled());
    }
};

TESSALY_TEST(BranchPageTest)

#include "branch_page_test.moc"
