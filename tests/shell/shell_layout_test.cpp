/*
 * Checks how the main window adapts to its width and to workspace state. It covers which bars and
 * menus show at each breakpoint and what the status bar, sync pill and compact badge say. It also
 * covers the branch and user selectors, how the navigation drawer opens, closes and signs out, and
 * how the page stack fills in lazily. Each case builds its own ShellFixture and opens it with a
 * role and size. It then fills the workspace through set and finds widgets by object name with
 * child, which asserts that they exist.
 */
#include "shell_dialog_support.h"
#include "shell_fixture.h"

#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// isVisible is false whenever any ancestor is hidden, so a child of a hidden bar also counts as
// not shown.
bool shown(QWidget* shell, const char* name)
{
    return child<QWidget>(shell, QString::fromLatin1(name))->isVisible();
}

// A shop with two branches, three users (one archived), a queue that waits and a known version.
void fillShop(ShellFixture& f)
{
    // All the data goes in as a single workspace update. The second branch is a copy of the first
    // with its id and name replaced.
    f.set([](WorkspaceData& data) {
        Branch centre;
        centre.id = QStringLiteral("BR-1");
        centre.name = QStringLiteral("Cabang Pusat");
        Branch east = centre;
        east.id = QStringLiteral("BR-2");
        east.name = QStringLiteral("Cabang Timur");
        data.branchList = {centre, east};
        data.activeBranchId = QStringLiteral("BR-2");
        data.userList = {Cashier{QStringLiteral("KSR-7"), QStringLiteral("Rina"), {}, QStringLiteral("Admin"), true},
                         Cashier{QStringLiteral("KSR-8"), QStringLiteral("Budi"), {}, QStringLiteral("Kasir"), true},
                         Cashier{QStringLiteral("KSR-9"), QStringLiteral("Lama"), {}, QStringLiteral("Kasir"), false}};
        // Three outbox rows and one void: the status bar adds them up to 4, while the pill and the
        // sync button each name only one part.
        data.pendingOutboxCount = 3;
        data.pendingVoidCount = 1;
        data.versionLabel = QStringLiteral("2.4.1+57");
    });
}

}  // namespace

class ShellLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // initTestCase runs once before the first case, so every window in this class is built with
    // the theme applied.
    void initTestCase() { theme::applyTheme(); }

    // The rows come in pairs around each breakpoint: 1100/1099 for the wide layout, 700/699 for
    // the bottom bar and 560/559 for the pill. Between 1099 and 700 neither the side menu nor the
    // bottom bar shows, so only the menu button leads to navigation.
    void theLayoutFollowsTheWidth_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("bottomBar");
        QTest::addColumn<bool>("pill");
        QTest::newRow("1366") << 1366 << true << false << true;
        QTest::newRow("1100") << 1100 << true << false << true;
        QTest::newRow("1099") << 1099 << false << false << true;
        QTest::newRow("700") << 700 << false << false << true;
        QTest::newRow("699") << 699 << false << true << true;
        QTest::newRow("560") << 560 << false << true << true;
        QTest::newRow("559") << 559 << false << true << false;
    }

    void theLayoutFollowsTheWidth()
    {
        QFETCH(int, width);
        QFETCH(bool, wide);
        QFETCH(bool, bottomBar);
        QFETCH(bool, pill);
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Admin"), {1366, 768});
        fillShop(f);
        // Every width is reached from both sides.
        for (const int from : {1366, 400}) {
            // The height stays at resize's default of 768. 400 lies below every breakpoint and
            // 1366 above them all, so each row's width is reached after a full change of layout.
            f.resize(from);
            f.resize(width);
            QCOMPARE(shown(&shell, "sideMenu"), wide);
            QCOMPARE(shown(&shell, "sideMenuDivider"), wide);
            QCOMPARE(shown(&shell, "desktopStatusBar"), wide);
            QCOMPARE(shown(&shell, "branchSelector"), wide);
            QCOMPARE(shown(&shell, "userSelector"), wide);
            QCOMPARE(shown(&shell, "signOutButton"), wide);
            QCOMPARE(shown(&shell, "menuButton"), !wide);
            QCOMPARE(shown(&shell, "syncBadge"), !wide);
            QCOMPARE(shown(&shell, "bottomNavigation"), bottomBar);
            QCOMPARE(shown(&shell, "syncStatusPill"), pill);
            QCOMPARE(shown(&shell, "syncStatusIcon"), !pill);
            // The sale page stays visible at every width; only the navigation around it changes.
            QVERIFY(shown(&shell, "posPage"));
        }
        // Read at the row's own width after the second pass. The side menu's width and the two bar
        // heights are checked even in rows where those widgets are hidden.
        QCOMPARE(child<QWidget>(&shell, "sideMenu")->width(), 240);
        QCOMPARE(child<QWidget>(&shell, "desktopStatusBar")->height(), 40);
        QCOMPARE(child<QWidget>(&shell, "bottomNavigation")->height(), 68);
    }

    void theBarsShowTheQueue()
    {
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Admin"), {1366, 768});
        fillShop(f);
        // One void and three outbox rows: the pill names the void, the status bar the whole queue.
        QCOMPARE(child<QPushButton>(&shell, "syncStatusPill")->text(), QStringLiteral("1 pembatalan perlu verifikasi"));
        QCOMPARE(child<QToolButton>(&shell, "statusQueueButton")->text(), QStringLiteral("4 perlu perhatian"));
        // statusQueueClear stands in for the queue button only when nothing waits, and here four
        // items wait.
        QVERIFY(!shown(&shell, "statusQueueClear"));
        QCOMPARE(child<QToolButton>(&shell, "statusAboutButton")->text(), QStringLiteral("Tessaly POS · v2.4.1+57"));
        // fillShop leaves serverReachable untouched, and the expected text is the one shown while
        // the server is unreachable.
        QCOMPARE(child<QToolButton>(&shell, "statusServerState")->text(), QStringLiteral("Server: Perlu koneksi"));
        QVERIFY(shown(&shell, "statusSavedOnDevice"));
        // The tooltip counts only the three outbox rows and leaves out the void.
        QCOMPARE(child<QWidget>(&shell, "syncButton")->toolTip(),
                 QStringLiteral("3 data tertunda dan tarik pembaruan server"));
        saveShellScreenshot(&shell, QStringLiteral("shell-wide-1366x768"));

        // Below 1280 the status bar shortens its texts.
        f.resize(1200);
        QCOMPARE(child<QToolButton>(&shell, "statusAboutButton")->text(), QStringLiteral("POS · v2.4.1+57"));
        QCOMPARE(child<QToolButton>(&shell, "statusServerState")->text(), QStringLiteral("Perlu koneksi"));
        QVERIFY(!shown(&shell, "statusSavedOnDevice"));

        // Four fields change in one update. With the void gone, the queue button counts only the
        // three outbox rows and switches to waiting-for-sync wording.
        f.set([](WorkspaceData& data) {
            data.pendingVoidCount = 0;
            data.serverReachable = true;
            data.versionLabel.clear();
            data.busy = true;
        });
        QCOMPARE(child<QToolButton>(&shell, "statusQueueButton")->text(), QStringLiteral("3 menunggu sinkron"));
        QCOMPARE(child<QToolButton>(&shell, "statusServerState")->text(), QStringLiteral("Terhubung"));
        // An empty version label still keeps the "v" prefix, followed by an ellipsis instead of a
        // number.
        QCOMPARE(child<QToolButton>(&shell, "statusAboutButton")->text(), QStringLiteral("POS · v…"));
        // The sync button is disabled while busy is true.
        QVERIFY(!child<QWidget>(&shell, "syncButton")->isEnabled());

        // With both counts at zero, the queue button gives way to the clear marker and the pill
        // reports a safe sync.
        f.set([](WorkspaceData& data) {
            data.pendingOutboxCount = 0;
            data.busy = false;
        });
        QVERIFY(shown(&shell, "statusQueueClear"));
        QVERIFY(!shown(&shell, "statusQueueButton"));
        QCOMPARE(child<QPushButton>(&shell, "syncStatusPill")->text(), QStringLiteral("Sinkron · aman"));
        QCOMPARE(child<QWidget>(&shell, "syncButton")->toolTip(), QStringLiteral("Tarik data terbaru dari server"));
        QVERIFY(child<QWidget>(&shell, "syncButton")->isEnabled());

        // The status bar's about button opens the about page.
        QTest::mouseClick(child<QToolButton>(&shell, "statusAboutButton"), Qt::LeftButton);
        // The about button leads to page index 10.
        QCOMPARE(f.workspace().data().pageIndex, 10);
    }

    void theCompactBarCountsWhatWaits()
    {
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Admin"), {900, 700});
        fillShop(f);
        // At 900 px the compact bar's badge counts only the three outbox rows; the void is not
        // added.
        QCOMPARE(child<QLabel>(&shell, "syncBadge")->text(), QStringLiteral("3"));
        QCOMPARE(child<QLabel>(&shell, "appBarCompany")->text(), QStringLiteral("Toko Sinar Jaya"));
        saveShellScreenshot(&shell, QStringLiteral("shell-compact-900x700"));
        f.set([](WorkspaceData& data) { data.pendingOutboxCount = 0; });
        // A count of zero hides the badge instead of showing 0.
        QVERIFY(!shown(&shell, "syncBadge"));

        // 600 is below the 700 bottom-bar breakpoint, and the badge comes back as soon as a count
        // is set again.
        f.resize(600, 800);
        f.set([](WorkspaceData& data) { data.pendingOutboxCount = 2; });
        QVERIFY(shown(&shell, "syncBadge"));
        saveShellScreenshot(&shell, QStringLiteral("shell-narrow-600x800"));
        // 540 is below 560, so the pill gives way to an icon, which carries the queue state in its
        // tooltip.
        f.resize(540, 800);
        QCOMPARE(child<QWidget>(&shell, "syncStatusIcon")->toolTip(), QStringLiteral("Data menunggu sinkronisasi"));
        saveShellScreenshot(&shell, QStringLiteral("shell-narrow-540x800"));
    }

    void theSelectorsOfferActiveBranchesAndUsers()
    {
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Admin"));
        fillShop(f);
        auto* branches = child<QComboBox>(&shell, "branchSelector");
        // Both branches are offered, and the current text follows activeBranchId BR-2.
        QCOMPARE(branches->count(), 2);
        QCOMPARE(branches->currentText(), QStringLiteral("Cabang Timur"));
        auto* users = child<QComboBox>(&shell, "userSelector");
        // Two of the three users are listed, because the archived one is left out. The current
        // entry's data is the signed-in account's id.
        QCOMPARE(users->count(), 2);
        QCOMPARE(users->currentData().toString(), QStringLiteral("KSR-7"));
        // An active branch that is gone, and the signed-in user archived elsewhere: no current value.
        f.set([](WorkspaceData& data) {
            data.activeBranchId = QStringLiteral("BR-GONE");
            data.userList[0].active = false;
        });
        // An unknown branch id and an inactive signed-in user leave both combos with no selection
        // (-1), without falling back to the first entry.
        QCOMPARE(branches->currentIndex(), -1);
        QCOMPARE(users->currentIndex(), -1);
        // Only the other active user is left in the list.
        QCOMPARE(users->count(), 1);
        f.set([](WorkspaceData& data) {
            data.branchList.clear();
            data.userList.clear();
        });
        // Empty lists hide the selectors altogether.
        QVERIFY(!branches->isVisible());
        QVERIFY(!users->isVisible());
    }

    void theDrawerOpensOverThePageAndClosesOutside()
    {
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Admin"), {900, 700});
        fillShop(f);
        QWidget* drawer = child<QWidget>(&shell, "navigationDrawer");
        QVERIFY(!drawer->isVisible());
        QTest::mouseClick(child<QToolButton>(&shell, "menuButton"), Qt::LeftButton);
        QVERIFY(drawer->isVisible());
        // The drawer covers the whole window rect, so it receives clicks anywhere over the page.
        QCOMPARE(drawer->geometry(), shell.rect());
        QCOMPARE(child<QLabel>(drawer, "drawerUserName")->text(), QStringLiteral("Rina"));
        // The role is saved as "Admin" but shown in upper case.
        QCOMPARE(child<QLabel>(drawer, "drawerUserRole")->text(), QStringLiteral("ADMIN"));
        saveShellScreenshot(&shell, QStringLiteral("shell-drawer-900x700"));

        // A click at (800, 300) in a 900-wide window is an outside click, and it closes the
        // drawer.
        QTest::mouseClick(drawer, Qt::LeftButton, {}, QPoint(800, 300));
        QVERIFY(!drawer->isVisible());

        // An entry opens its page, then the drawer closes.
        QTest::mouseClick(child<QToolButton>(&shell, "menuButton"), Qt::LeftButton);
        // The drawer's entries sit under drawerMenuEntries, and menuEntry5 opens page 5.
        QTest::mouseClick(child<QPushButton>(child<QWidget>(drawer, "drawerMenuEntries"), "menuEntry5"),
                          Qt::LeftButton);
        QCOMPARE(f.workspace().data().pageIndex, 5);
        QVERIFY(!drawer->isVisible());

        // Those who manage users reach the users page from their own row.
        QTest::mouseClick(child<QToolButton>(&shell, "menuButton"), Qt::LeftButton);
        QTest::mouseClick(child<QWidget>(drawer, "drawerUserRow"), Qt::LeftButton);
        // For an admin, the own-user row leads to page 3.
        QCOMPARE(f.workspace().data().pageIndex, 3);
        QVERIFY(!drawer->isVisible());

        // Widening the window puts the side menu in the drawer's place.
        QTest::mouseClick(child<QToolButton>(&shell, "menuButton"), Qt::LeftButton);
        // The drawer was opened at 900 px. 1200 is above the 1100 wide breakpoint.
        f.resize(1200);
        QVERIFY(!drawer->isVisible());

        // Sign-out from the drawer and from the wide bar both reach the router once confirmed.
        const auto confirmSignOut = [&shell] {
            child<QPushButton>(shownDialog(&shell, QStringLiteral("signOutConfirmation")),
                               QStringLiteral("signOutConfirmationConfirm"))
                ->click();
        };
        f.resize(900);
        QTest::mouseClick(child<QToolButton>(&shell, "menuButton"), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(drawer, "drawerSignOut"), Qt::LeftButton);
        confirmSignOut();
        f.resize(1366);
        QTest::mouseClick(child<QToolButton>(&shell, "signOutButton"), Qt::LeftButton);
        confirmSignOut();
        // Polled, and two means each path, drawer and wide bar, signed out exactly once.
        EVENTUALLY_COMPARE(f.signOuts, 2);
    }

    void aCashiersOwnRowLeadsNowhere()
    {
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Kasir"), {900, 700});
        QWidget* drawer = child<QWidget>(&shell, "navigationDrawer");
        QTest::mouseClick(child<QToolButton>(&shell, "menuButton"), Qt::LeftButton);
        QWidget* row = child<QWidget>(drawer, "drawerUserRow");
        // The click goes to the drawer at the row's centre, mapped into drawer coordinates. For a
        // cashier it neither opens a page nor closes the drawer.
        QTest::mouseClick(drawer, Qt::LeftButton, {}, row->mapTo(drawer, row->rect().center()));
        // Page 0 is where the full load leaves a cashier, and it does not change.
        QCOMPARE(f.workspace().data().pageIndex, 0);
        QVERIFY(drawer->isVisible());
        QCOMPARE(child<QLabel>(drawer, "drawerUserRole")->text(), QStringLiteral("KASIR"));
    }

    void aPageIsMadeWhenItIsOpenedBeforeItsTurn()
    {
        ShellFixture f;
        // start rather than open, so no event has run yet and the later pages have not been made.
        PosShell& shell = f.start(QStringLiteral("Admin"));
        auto* pages = child<QStackedWidget>(&shell, "pages");
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("posPage"));
        // Opening page 8 early builds it on demand at its own index and shows it.
        shell.openPage(8);
        QCOMPARE(pages->currentIndex(), 8);
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("auditPage"));
        QVERIFY(pages->currentWidget()->isVisible());
        // The remaining pages are still made later. The last index, 13, shows that all 14 slots
        // fill in.
        EVENTUALLY_VERIFY(pages->widget(13)->objectName() == QStringLiteral("financialPage"));
        QCOMPARE(pages->count(), 14);
    }

    void theDrawerOpensBeforeItsTurn()
    {
        ShellFixture f;
        PosShell& shell = f.start(QStringLiteral("Admin"), {900, 700});
        // Before any event has run the drawer does not exist yet, so the menu button has to build
        // it on the spot.
        QVERIFY(!shell.findChild<QWidget*>(QStringLiteral("navigationDrawer")));
        QTest::mouseClick(child<QToolButton>(&shell, "menuButton"), Qt::LeftButton);
        QWidget* drawer = child<QWidget>(&shell, "navigationDrawer");
        QVERIFY(drawer->isVisible());
        QCOMPARE(drawer->geometry(), shell.rect());
    }

    void aNewRoleGetsAFreshCommercialPage()
    {
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Admin"));
        auto* pages = child<QStackedWidget>(&shell, "pages");
        QCOMPARE(pages->count(), 14);
        // The pages are made one per pass after the window; a busy machine may not have reached this one yet.
        EVENTUALLY_VERIFY(pages->widget(12)->objectName() == QStringLiteral("commercialPage"));
        QWidget* sales = pages->widget(0);
        QWidget* commercial = pages->widget(12);
        // A page change alone keeps the same commercial page instance.
        f.set([](WorkspaceData& data) { data.pageIndex = 7; });
        QCOMPARE(pages->widget(12), commercial);
        // A new cloud role rebuilds only index 12. Page 0 and the current index stay as they were.
        f.set([](WorkspaceData& data) { data.cloudRole = QStringLiteral("Supervisor"); });
        QCOMPARE(pages->count(), 14);
        QVERIFY(pages->widget(12) != commercial);
        QCOMPARE(pages->widget(0), sales);
        QCOMPARE(pages->currentIndex(), 7);
        QCOMPARE(pages->widget(12)->objectName(), QStringLiteral("commercialPage"));
    }
};

TESSALY_TEST(ShellLayoutTest)
#include "shell_layout_test.moc"
