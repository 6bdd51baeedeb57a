/*
 * Widget tests for UsersPage, shown inside the fixture's window at chosen widths. They cover the
 * list's rows and header, account photos and their preview, the 1250-pixel switch to cell rows,
 * tiles that wrap on narrow widths, the row menu's actions, and when sale history is looked up.
 * PageFixture builds on UserFixture: showPage signs in, sets the list-view preference, fills the
 * window with the page and lays it out at the width given; row, menuEntries and the model and view
 * accessors read what the page shows. A screenshot test saves pictures under /tmp only when
 * TESSALY_SCREENSHOTS is set.
 */
#include "pages/master_data/users_page.h"

#include "core/app_locale.h"
#include "pages/master_data/cashier_dialog.h"
#include "pages/master_data/user_account_actions.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/lists/collection_delegate.h"
#include "ui/lists/collection_model.h"
#include "ui/lists/collection_view.h"
#include "ui/lists/list_search_field.h"
#include "ui/lists/master_list.h"
#include "ui/lists/page_header.h"
#include "ui/theme/theme.h"
#include "user_page_fixture.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

struct PageFixture : UserFixture {
    UsersPage* page = nullptr;

    // A small picture stored as the account's photo; its path.
    QString storePhotoOf(const QString& id)
    {
        // Writes a 120×90 dark green PNG into the fixture's folder and records its path under the
        // settings key "user_photo_<id>".
        const QString picture = QDir(folder.path()).filePath(id + QStringLiteral(".png"));
        QImage face(120, 90, QImage::Format_RGB32);
        face.fill(Qt::darkGreen);
        face.save(picture);
        sql("INSERT INTO settings (key, value) VALUES (?, ?)", {QStringLiteral("user_photo_") + id, picture});
        return picture;
    }

    // Signs the user in and shows the users page filling the window of the given width.
    void showPage(const QString& role, int width, bool listMode = false)
    {
        start("USR-ADM", role);
        // Set before the page is built, so the page opens in this mode.
        workspace->setListView("users", listMode);
        auto* layout = new QVBoxLayout(&window);
        // With no margins the page is exactly as wide as the window, which matters for the
        // 1249/1250 cases.
        layout->setContentsMargins(0, 0, 0, 0);
        page = new UsersPage(*workspace, *users, &window);
        layout->addWidget(page);
        resize(width);
    }

    void resize(int width, int height = 720)
    {
        window.resize(width, height);
        // One layout pass can post further layout requests, so several passes are run before the
        // remaining events are processed.
        for (int pass = 0; pass < 3; ++pass)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }

    CollectionModel* model() const { return page->list()->model(); }
    CollectionView* view() const { return page->list()->view(); }

    CollectionRow row(const QString& id) const
    {
        const qsizetype at = model()->visibleIds().indexOf(id);
        // The row must be visible, meaning not filtered out by the search.
        Q_ASSERT(at >= 0);
        return model()->index(int(at)).data(CollectionModel::RowRole).value<CollectionRow>();
    }

    QStringList menuEntries(const QString& id)
    {
        // Earlier menus may stay hidden as children, so only the visible "userRowMenu" is read.
        awaitTask(page->showRowMenu(id, QPoint(10, 10)));
        QMenu* menu = nullptr;
        for (QMenu* each : page->findChildren<QMenu*>("userRowMenu")) {
            if (each->isVisible())
                menu = each;
        }
        Q_ASSERT(menu);
        QStringList texts;
        for (QAction* action : menu->actions())
            texts.append(action->text());
        // Closed so that the next call finds only its own menu visible.
        menu->close();
        return texts;
    }

    void saveScreenshot(const QString& name)
    {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
        QPixmap picture = window.grab();
        if (CashierDialog* open = dialog()) {
            QPainter painter(&picture);
            // The dialog is its own window and is missing from the window's grab, so it is painted
            // over the top-left corner.
            painter.drawPixmap(0, 0, open->grab());
        }
        QDir folder(QStringLiteral("/tmp/shots-users"));
        folder.mkpath(QStringLiteral("."));
        // File names carry the language code, so the id and en runs do not overwrite each other.
        picture.save(
            folder.filePath(name + QLatin1Char('-') + AppLocale::instance().languageCode() + QStringLiteral(".png")));
    }
};

}  // namespace

class UsersPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { theme::applyTheme(); }
    // Tests switch the language, so each one resets it to "id" for the next.
    void cleanup() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void thePageListsEveryAccount()
    {
        PageFixture f;
        f.addAccount("USR-K", "Kasir", false);
        f.addAccount("USR-G", "Gudang");
        f.showPage("Admin", 1000);
        // Checks that the model stays consistent while the test runs.
        QAbstractItemModelTester tester(f.model());
        // The two rows the fixture starts with plus the two added accounts.
        QCOMPARE(f.model()->totalCount(), 4);
        QStringList headerTexts;
        for (const QLabel* label : f.page->list()->pageHeader()->findChildren<QLabel*>())
            headerTexts.append(label->text());
        QVERIFY(headerTexts.contains("4 pengguna · PIN digunakan untuk masuk ke terminal"));
        QCOMPARE(
            f.page->findChild<QLabel*>("usersRoleNote")->text(),
            QStringLiteral("Peran tersedia: Pemilik, Admin, Supervisor, Kasir, Gudang, Akuntansi. Hak akses diatur "
                           "saat menambah atau mengubah pengguna."));
        const CollectionRow inactive = f.row("USR-K");
        QCOMPARE(inactive.title, QStringLiteral("Akun USR-K"));
        QCOMPARE(inactive.subtitle, QStringList{"USR-K · Kasir"});
        QCOMPARE(inactive.badge, QStringLiteral("Nonaktif"));
        // Six cells, with the first and last left empty.
        QCOMPARE(inactive.cells, (QStringList{"", "Akun USR-K", "USR-K", "Kasir", "Nonaktif", ""}));
        QCOMPARE(f.row("USR-G").badge, QStringLiteral("Aktif"));

        // "gudang" matches the role Gudang without regard to case and leaves only USR-G visible.
        f.page->list()->searchField()->setText("gudang");
        QCOMPARE(f.model()->visibleIds(), QStringList{"USR-G"});
    }

    void aRowShowsTheAccountsPhoto()
    {
        PageFixture f;
        f.addAccount("USR-K", "Kasir");
        const QString picture = f.storePhotoOf("USR-K");
        QVERIFY(QFileInfo::exists(picture));
        f.showPage("Admin", 1000);
        // Photos load asynchronously, so the test waits for the path to show up in the row.
        EVENTUALLY_COMPARE(f.row("USR-K").avatarPhoto, picture);
        // The signed-in account has no stored photo, so its path is empty.
        QVERIFY(f.row("USR-ADM").avatarPhoto.isEmpty());
    }

    void aClickOnAnAccountsPhotoOpensThePreview_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("listMode");
        QTest::newRow("list rows") << 1300 << true;
        QTest::newRow("tiles") << 1000 << false;
    }
    void aClickOnAnAccountsPhotoOpensThePreview()
    {
        QFETCH(int, width);
        QFETCH(bool, listMode);
        PageFixture f;
        f.addAccount("USR-K", "Kasir");
        const QString picture = f.storePhotoOf("USR-K");
        QVERIFY(QFileInfo::exists(picture));
        f.showPage("Admin", width, listMode);
        f.window.show();
        // Laid out again at the final size before part rectangles are read.
        f.resize(width);
        QCOMPARE(f.view()->delegate()->showsCells(), listMode);
        EVENTUALLY_COMPARE(f.row("USR-K").avatarPhoto, picture);
        const auto at = [&f](const QString& id) {
            // The centre of the row's "Foto" part, which sits in a different place in list rows
            // and in tiles.
            return f.view()->partRect(f.model()->index(int(f.model()->visibleIds().indexOf(id))), "Foto").center();
        };
        QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, at("USR-ADM"));
        // An account without a photo opens no preview.
        QVERIFY(!f.window.findChild<QWidget*>("photoPreview"));
        QTest::mouseClick(f.view()->viewport(), Qt::LeftButton, {}, at("USR-K"));
        auto* preview = f.window.findChild<QWidget*>("photoPreview");
        QVERIFY(preview);
        QCOMPARE(preview->findChild<QLabel*>("photoPreviewTitle")->text(), "Foto pengguna");
        // Deleted so the preview does not outlive the test's fixture.
        delete preview;
    }

    void listRowsStartAt1250Pixels_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("cells");
        // List mode shows cells only from 1250 pixels on; at 1249 rows are drawn without cells.
        QTest::newRow("1249") << 1249 << false;
        QTest::newRow("1250") << 1250 << true;
    }
    void listRowsStartAt1250Pixels()
    {
        QFETCH(int, width);
        QFETCH(bool, cells);
        PageFixture f;
        f.showPage("Admin", width, true);
        QCOMPARE(f.view()->delegate()->showsCells(), cells);
    }

    void narrowTilesPutChipAndMenuBelow()
    {
        PageFixture f;
        f.showPage("Admin", 800);
        const int wideHeight = f.view()->sizeHintForRow(0);
        // At 800 pixels the chip and menu sit on the tile's line.
        QVERIFY(!f.view()->delegate()->wrapsTrailing(f.view()->viewport()->width()));
        f.resize(560);
        // At 560 they wrap, which makes the row taller and puts the menu in the tile's lower half.
        QVERIFY(f.view()->delegate()->wrapsTrailing(f.view()->viewport()->width()));
        QVERIFY(f.view()->sizeHintForRow(0) > wideHeight);
        const QRect tile = f.view()->visualRect(f.model()->index(0));
        const QRect menu = f.view()->delegate()->menuRect(tile);
        QVERIFY(menu.top() > tile.center().y());
    }

    void rowActions_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("own");
        QTest::addColumn<bool>("history");
        QTest::addColumn<QList<int>>("actions");
        const int edit = int(UserRowAction::Edit);
        const int toggle = int(UserRowAction::ToggleStatus);
        const int remove = int(UserRowAction::Delete);
        // One's own account offers only Edit; an account without history offers all three actions;
        // history removes Delete.
        QTest::newRow("own account") << "Admin" << true << false << QList<int>{edit};
        QTest::newRow("without history") << "Kasir" << false << false << QList<int>{edit, toggle, remove};
        QTest::newRow("with history") << "Kasir" << false << true << QList<int>{edit, toggle};
        // The upper-case "PEMILIK" still counts as an owner, so Delete is withheld even without
        // history.
        QTest::newRow("an owner") << "PEMILIK" << false << false << QList<int>{edit, toggle};
    }
    void rowActions()
    {
        QFETCH(QString, role);
        QFETCH(bool, own);
        QFETCH(bool, history);
        QFETCH(QList<int>, actions);
        const Cashier account{"USR-K", "Ani", "", role, true};
        QList<int> offered;
        for (const UserRowAction action : userRowActions(account, own ? "USR-K" : "USR-ME", history))
            offered.append(int(action));
        QCOMPARE(offered, actions);
    }

    void theMenuOffersDeletionOnlyWithoutLocalHistory()
    {
        PageFixture f;
        f.addAccount("USR-K1", "Kasir");
        f.addAccount("USR-K2", "Kasir", false);
        // A sale by USR-K1 gives that account local history.
        f.sql(
            "INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, total, item_count, payment_method) "
            "VALUES ('S-1', '2024-01-01T00:00:00.000', 'BRANCH-001', 'USR-K1', 1000, 1, 'Tunai')");
        f.showPage("Admin", 1000);
        QCOMPARE(f.menuEntries("USR-K1"), (QStringList{"Ubah pengguna", "Nonaktifkan pengguna"}));
        QCOMPARE(f.menuEntries("USR-K2"),
                 (QStringList{"Ubah pengguna", "Aktifkan pengguna", "Hapus akun tanpa riwayat"}));
        QCOMPARE(f.menuEntries("USR-ADM"), QStringList{"Ubah pengguna"});
        // Menu texts are read each time the menu is built, so the change of language shows in the
        // next menu.
        AppLocale::instance().setLanguageCode("en");
        QCOMPARE(f.menuEntries("USR-K2"),
                 (QStringList{"Edit User", "Aktifkan pengguna", "Delete Account Without History"}));
    }

    void historyIsAskedForTheRowsOnScreenOnly()
    {
        PageFixture f;
        for (int index = 0; index < 60; ++index)
            f.sql(
                "INSERT INTO cashiers (id, name, pin, role, active) VALUES (?, ?, '', 'Kasir', 1)",
                {QStringLiteral("USR-X%1").arg(index, 3, 10, QLatin1Char('0')), QStringLiteral("Akun %1").arg(index)});
        f.showPage("Admin", 1000, true);
        // Painting the rows is what makes the page ask about history for the rows on screen.
        f.view()->viewport()->repaint();
        EVENTUALLY_VERIFY(f.page->historyQuestionCount() > 0);
        const int onScreen = f.page->historyQuestionCount();
        // Fewer than 30 of the 60 added rows were asked about, so only painted rows trigger a
        // question.
        QVERIFY2(onScreen < 30, qPrintable(QString::number(onScreen)));
        f.view()->viewport()->repaint();
        // A second paint asks nothing more, so answers are kept.
        QCOMPARE(f.page->historyQuestionCount(), onScreen);
        QVERIFY(f.menuEntries("USR-X000").contains("Hapus akun tanpa riwayat"));

        // A sale of the account counts from the next load of the list on.
        f.sql(
            "INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, total, item_count, payment_method) "
            "VALUES ('S-1', '2024-01-01T00:00:00.000', 'BRANCH-001', 'USR-X000', 1000, 1, 'Tunai')");
        // The kept answer still offers deletion after the sale is inserted.
        QVERIFY(f.menuEntries("USR-X000").contains("Hapus akun tanpa riwayat"));
        awaitTask(f.users->reload());
        // After a reload the new sale counts and Delete disappears.
        QVERIFY(!f.menuEntries("USR-X000").contains("Hapus akun tanpa riwayat"));
    }

    // Pictures for people to look at; only when TESSALY_SCREENSHOTS is set.
    void screenshots_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("id") << "id";
        QTest::newRow("en") << "en";
    }
    void screenshots()
    {
        // Skipped unless the environment variable is set, since it only writes pictures.
        if (qEnvironmentVariableIsEmpty("TESSALY_SCREENSHOTS"))
            QSKIP("TESSALY_SCREENSHOTS not set");
        QFETCH(QString, language);
        AppLocale::instance().setLanguageCode(language);
        PageFixture f;
        f.addAccount("USR-OWN", "Pemilik");
        f.addAccount("USR-K1", "Kasir");
        f.addAccount("USR-K2", "Kasir", false);
        f.addAccount("USR-G1", "Gudang");
        f.addAccount("USR-AK", "Akuntansi");
        // List mode on both sides of the 1250 threshold, then tiles at 1250 and 560.
        f.showPage("Admin", 1250, true);
        f.saveScreenshot("users-list-1250");
        f.resize(1249);
        f.saveScreenshot("users-list-1249");
        f.workspace->setListView("users", false);
        f.resize(1250);
        f.saveScreenshot("users-cards-1250");
        f.resize(560);
        f.saveScreenshot("users-cards-560");

        f.resize(1100);
        // The dialog coroutine is left running while its screenshot is taken; closing the dialog
        // lets awaitTask finish it.
        QCoro::Task<> adding = cashierDialog(*f.workspace, *f.users, &f.window);
        f.saveScreenshot("cashier-dialog-add");
        f.dialog()->close();
        awaitTask(std::move(adding));
        QCoro::Task<> editing = cashierDialog(*f.workspace, *f.users, &f.window, f.listed("USR-K2"));
        f.saveScreenshot("cashier-dialog-edit");
        f.dialog()->close();
        awaitTask(std::move(editing));
    }
};

TESSALY_TEST(UsersPageTest)
#include "users_page_test.moc"
