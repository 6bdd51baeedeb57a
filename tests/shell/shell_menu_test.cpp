/*
 * Checks which menu entries, bottom destinations and landing pages each role gets, and that every
 * page the menus can open is built as a widget class of its own. It also checks that pages a role
 * may not open are refused with a notice, and how the menus respond to clicks, keys and a change
 * of language. Notices are checked for how they are cleaned up and queued. The helpers read page
 * lists, visible group headings, the visible snack bar and button labels.
 */
#include "shell_fixture.h"

#include "core/app_locale.h"
#include "pages/page_factory.h"
#include "shell/menu_entries.h"
#include "shell/menu_group_list.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "ui/snack_bar.h"
#include "ui/theme/theme.h"
#include "workspace/workspace.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>
#include <set>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Compared exactly, order included, against the role table below.
QList<int> menuPages(QWidget* shell, const char* listName)
{
    return child<MenuGroupList>(shell, QString::fromLatin1(listName))->pages();
}

QStringList headings(QWidget* list)
{
    QStringList texts;
    // Only visible headings count, which is how the tests detect that a group was left out.
    for (QLabel* label : list->findChildren<QLabel*>(QStringLiteral("menuGroupHeading"))) {
        if (!label->isHidden())
            texts.append(label->text());
    }
    return texts;
}

QString shownNotice(QWidget* shell)
{
    QLabel* bar = nullptr;
    // Keeps the last visible snack bar in child order. With none visible the result is an empty
    // string.
    for (QLabel* label : shell->window()->findChildren<QLabel*>(QStringLiteral("snackBar"))) {
        if (!label->isHidden())
            bar = label;
    }
    return bar ? bar->text() : QString();
}

// The label of a menu entry as the user reads it.
QString buttonText(QWidget* root, const QString& name)
{
    // A literal & in button text is written as "&&", so "Promotions && Batches" reads "Promotions
    // & Batches".
    return child<QAbstractButton>(root, name)->text().replace(QStringLiteral("&&"), QStringLiteral("&"));
}

}  // namespace

class ShellMenuTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { theme::applyTheme(); }

    // Menu lists are in display order, not numeric order. Role names are matched loosely: "owner"
    // gets the admin set and " CASHIER ", with spaces and capitals, still matches. An unknown role
    // gets no entries at all and lands on 10.
    void everyRoleSeesTheEntriesItMayOpen_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QList<int>>("menu");
        QTest::addColumn<QList<int>>("bottom");
        QTest::addColumn<int>("landing");
        QTest::newRow("admin") << "Admin" << QList<int>{0, 2, 1, 5, 6, 7, 11, 12, 13, 3, 4, 8, 9, 10}
                               << QList<int>{11, 0, 1, 7} << 0;
        QTest::newRow("owner") << "owner" << QList<int>{0, 2, 1, 5, 6, 7, 11, 12, 13, 3, 4, 8, 9, 10}
                               << QList<int>{11, 0, 1, 7} << 0;
        QTest::newRow("cashier") << " CASHIER " << QList<int>{0, 2, 1, 5, 6, 7, 11, 13, 10} << QList<int>{11, 0, 1, 7}
                                 << 0;
        QTest::newRow("manager") << "Manager" << QList<int>{0, 2, 1, 5, 6, 7, 11, 12, 8, 10} << QList<int>{11, 0, 1, 7}
                                 << 0;
        // Gudang may not open page 0, so it lands on page 1.
        QTest::newRow("gudang") << "Gudang" << QList<int>{1, 5, 6, 11, 12, 10} << QList<int>{11, 1} << 1;
        QTest::newRow("akuntansi") << "Akuntansi" << QList<int>{2, 7, 11, 13, 8, 10} << QList<int>{11, 7} << 2;
        QTest::newRow("unknown") << "Tamu" << QList<int>{} << QList<int>{} << 10;
    }

    void everyRoleSeesTheEntriesItMayOpen()
    {
        QFETCH(QString, role);
        QFETCH(QList<int>, menu);
        QFETCH(QList<int>, bottom);
        QFETCH(int, landing);
        ShellFixture f;
        // At 600 px the bottom bar shows for every role that has destinations.
        PosShell& shell = f.open(role, {600, 800});
        QCOMPARE(menuPages(&shell, "sideMenuEntries"), menu);
        QCOMPARE(menuPages(&shell, "drawerMenuEntries"), menu);
        QList<int> bottomPages;
        // Destinations are looked up by name in the fixed order 11, 0, 1, 7. Only those that exist
        // for the role are collected.
        for (int page : {11, 0, 1, 7}) {
            if (shell.findChild<QToolButton*>(QStringLiteral("bottomDestination%1").arg(page)))
                bottomPages.append(page);
        }
        QCOMPARE(bottomPages, bottom);
        // The full load moves a role off a page it may not open.
        QCOMPARE(f.workspace().data().pageIndex, landing);
        // A role without destinations gets no bottom bar, even at 600 px.
        QCOMPARE(child<QWidget>(&shell, "bottomNavigation")->isVisible(), !bottom.isEmpty());
        // Without a bottom bar the drawer is still reached through the menu button.
        QVERIFY(child<QWidget>(&shell, "menuButton")->isVisible());
    }

    // Each page a menu opens is its own component, none a blank stand-in.
    void everyPageTheMenusOpenIsBuilt()
    {
        // The set collects each page that any menu group or bottom destination names, once per
        // page.
        std::set<int> opened;
        for (const MenuGroup& group : menuGroups()) {
            for (const MenuEntry& entry : group.entries)
                opened.insert(entry.page);
        }
        for (const BottomDestination& destination : bottomDestinations())
            opened.insert(destination.page);
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Admin"));
        std::set<QByteArray> components;
        for (const int page : opened) {
            // Each page is built straight through the factory, outside the shell's stack. The
            // unique_ptr deletes it at the end of each iteration.
            const std::unique_ptr<QWidget> built(buildPage(page, f.workspace(), shell, nullptr));
            QVERIFY2(built, qPrintable(QString::number(page)));
            components.insert(built->metaObject()->className());
        }
        // There are as many distinct class names as pages, so no two pages share a widget class.
        // None of them is a plain QWidget either.
        QCOMPARE(components.size(), opened.size());
        QVERIFY(!components.contains(QWidget::staticMetaObject.className()));
    }

    void groupsWithoutEntriesAreLeftOut()
    {
        ShellFixture f;
        // In Indonesian the admin menu has four headings, and gudang shows three. The operations
        // group has no entries for this role, so it is dropped from both lists.
        PosShell& shell = f.open(QStringLiteral("Gudang"));
        QCOMPARE(headings(child<QWidget>(&shell, "sideMenuEntries")),
                 (QStringList{"PERSEDIAAN", "KEUANGAN & LAPORAN", "PENGATURAN"}));
        QCOMPARE(headings(child<QWidget>(&shell, "drawerMenuEntries")),
                 (QStringList{"PERSEDIAAN", "KEUANGAN & LAPORAN", "PENGATURAN"}));
    }

    void pagesARoleMayNotOpenAreRefused_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("notice");
        // The role in the notice is upper-cased and translated, so "Cashier" appears as KASIR.
        QTest::newRow("gudang at the till") << "gudang" << 0 << "Peran GUDANG tidak memiliki akses ke menu ini";
        QTest::newRow("cashier in settings") << "Cashier" << 9 << "Peran KASIR tidak memiliki akses ke menu ini";
        QTest::newRow("unknown role") << "Tamu" << 10 << "Peran TAMU tidak memiliki akses ke menu ini";
    }

    void pagesARoleMayNotOpenAreRefused()
    {
        QFETCH(QString, role);
        QFETCH(int, page);
        QFETCH(QString, notice);
        ShellFixture f;
        PosShell& shell = f.open(role);
        // A refused page leaves pageIndex where the load put it.
        const int before = f.workspace().data().pageIndex;
        shell.openPage(page);
        QCOMPARE(shownNotice(&shell), notice);
        QCOMPARE(f.workspace().data().pageIndex, before);
    }

    void openingAPageShowsItAndDropsTheFocus()
    {
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Supervisor"));
        // The window must be active before focus can be given and checked.
        shell.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shell));
        auto* entry = child<QPushButton>(child<QWidget>(&shell, "sideMenuEntries"), "menuEntry8");
        entry->setFocus();
        QVERIFY(entry->hasFocus());
        QTest::mouseClick(entry, Qt::LeftButton);
        QCOMPARE(f.workspace().data().pageIndex, 8);
        // Clicking an entry moves the focus away from it.
        QVERIFY(!entry->hasFocus());
        QVERIFY(child<QWidget>(&shell, "auditPage")->isVisible());
        // The open page's entry is bold and the others are not.
        QVERIFY(child<QPushButton>(child<QWidget>(&shell, "sideMenuEntries"), "menuEntry8")->font().bold());
        QVERIFY(!child<QPushButton>(child<QWidget>(&shell, "sideMenuEntries"), "menuEntry0")->font().bold());
        QCOMPARE(child<QLabel>(&shell, "appBarTitle")->text(), QStringLiteral("Jejak Audit"));
    }

    void menuEntriesOpenFromTheKeyboard_data()
    {
        QTest::addColumn<int>("key");
        // Return, keypad Enter and Space must each activate an entry.
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
        QTest::newRow("Space") << int(Qt::Key_Space);
    }

    void menuEntriesOpenFromTheKeyboard()
    {
        QFETCH(int, key);
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Supervisor"));
        shell.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&shell));
        auto* entry = child<QPushButton>(child<QWidget>(&shell, "sideMenuEntries"), "menuEntry7");
        // The key press only reaches the entry if the entry can take focus.
        QCOMPARE(entry->focusPolicy(), Qt::StrongFocus);
        entry->setFocus();
        QTest::keyClick(entry, Qt::Key(key));
        QCOMPARE(f.workspace().data().pageIndex, 7);
    }

    void theBottomBarOfAWarehouseUser()
    {
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("gudang"), {600, 800});
        QWidget* bar = child<QWidget>(&shell, "bottomNavigation");
        // Hidden buttons are dropped and the rest sorted by x, so the labels read left to right.
        QList<QToolButton*> buttons = bar->findChildren<QToolButton*>();
        buttons.removeIf([](QToolButton* button) { return button->isHidden(); });
        std::sort(buttons.begin(), buttons.end(),
                  [](QToolButton* left, QToolButton* right) { return left->x() < right->x(); });
        QStringList labels;
        for (QToolButton* button : buttons)
            labels.append(button->text());
        QCOMPARE(labels, (QStringList{"Beranda", "Produk", "Lainnya"}));
        // Landing on page 1 checks its destination.
        QVERIFY(child<QToolButton>(&shell, "bottomDestination1")->isChecked());
        // Page 5 has no destination of its own, so the More button takes the checked state.
        shell.openPage(5);
        QVERIFY(child<QToolButton>(&shell, "bottomMore")->isChecked());
        QTest::mouseClick(child<QToolButton>(&shell, "bottomDestination11"), Qt::LeftButton);
        QCOMPARE(f.workspace().data().pageIndex, 11);
        QVERIFY(child<QToolButton>(&shell, "bottomDestination11")->isChecked());
        QTest::mouseClick(child<QToolButton>(&shell, "bottomMore"), Qt::LeftButton);
        QVERIFY(child<QWidget>(&shell, "navigationDrawer")->isVisible());
        // Opening the drawer from More leaves the check on the current page's destination.
        QVERIFY(child<QToolButton>(&shell, "bottomDestination11")->isChecked());
    }

    void theMenusSpeakEnglish()
    {
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Admin"), {900, 700});
        // The language switches after the window exists. Only the first check polls, and the
        // others read the texts once it has passed.
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        EVENTUALLY_COMPARE(headings(child<QWidget>(&shell, "sideMenuEntries")),
                           (QStringList{"OPERATIONS", "INVENTORY", "FINANCE & REPORTS", "SETTINGS"}));
        QCOMPARE(headings(child<QWidget>(&shell, "drawerMenuEntries")),
                 (QStringList{"OPERATIONS", "INVENTORY", "FINANCE & REPORTS", "SETTINGS"}));
        QWidget* side = child<QWidget>(&shell, "sideMenuEntries");
        QWidget* drawer = child<QWidget>(&shell, "drawerMenuEntries");
        QCOMPARE(buttonText(side, "menuEntry8"), QStringLiteral("Audit"));
        QCOMPARE(buttonText(side, "menuEntry11"), QStringLiteral("Insights"));
        QCOMPARE(buttonText(side, "menuEntry12"), QStringLiteral("Commercial"));
        // For page 12 the drawer shows a longer label than the side menu.
        QCOMPARE(buttonText(drawer, "menuEntry12"), QStringLiteral("Loyalty, Promotions & Batches"));
        QCOMPARE(buttonText(drawer, "menuEntry10"), QStringLiteral("About"));
        QCOMPARE(child<QLabel>(&shell, "drawerSubtitle")->text(), QStringLiteral("Tessaly POS menu"));
        QCOMPARE(child<QLabel>(&shell, "appBarTitle")->text(), QStringLiteral("Sales"));
        shell.openPage(1);
        QCOMPARE(child<QLabel>(&shell, "appBarTitle")->text(), QStringLiteral("Products"));

        AppLocale::instance().setLanguageCode(QStringLiteral("id"));
        EVENTUALLY_COMPARE(buttonText(drawer, "menuEntry12"), QStringLiteral("Loyalitas, Promosi & Batch"));
        QCOMPARE(child<QLabel>(&shell, "drawerSubtitle")->text(), QStringLiteral("Menu Tessaly POS"));
        QCOMPARE(child<QLabel>(&shell, "appBarTitle")->text(), QStringLiteral("Produk"));
    }

    // The sync pill is rewritten at once, not at the next reload.
    void theSyncPillFollowsTheLanguageAtOnce()
    {
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Admin"));
        // Every other count and error is cleared, so the audit count alone decides what the pill
        // says.
        f.workspace().update([](WorkspaceData& data) {
            data.unsyncedAuditCount = 43;
            data.pendingOutboxCount = 0;
            data.pendingVoidCount = 0;
            data.queueHealth.pendingClosings = 0;
            data.lastAuditSyncError.clear();
            data.lastPhotoSyncError.clear();
        });
        QCOMPARE(buttonText(&shell, QStringLiteral("syncStatusPill")), QStringLiteral("43 audit menunggu sinkron"));
        AppLocale::instance().setLanguageCode(QStringLiteral("en"));
        EVENTUALLY_COMPARE(buttonText(&shell, QStringLiteral("syncStatusPill")),
                           QStringLiteral("43 audits waiting to sync"));
        AppLocale::instance().setLanguageCode(QStringLiteral("id"));
        EVENTUALLY_COMPARE(buttonText(&shell, QStringLiteral("syncStatusPill")),
                           QStringLiteral("43 audit menunggu sinkron"));
    }

    void noticesQueueInTheWordsOfTheUser()
    {
        ShellFixture f;
        PosShell& shell = f.open(QStringLiteral("Admin"));
        // The "Bad state: " prefix is stripped before the notice is shown.
        shell.notify(QStringLiteral("Bad state: Stok produk tidak mencukupi"));
        shell.notify(QStringLiteral("Cabang aktif: Pusat"));
        // The first notice shows at once, and the second waits in the queue.
        QCOMPARE(shownNotice(&shell), QStringLiteral("Stok produk tidak mencukupi"));
        QCOMPARE(queuedSnackBars(&shell), QStringList{QStringLiteral("Cabang aktif: Pusat")});
        // A notice raised by the workspace goes into the same queue.
        Q_EMIT f.workspace().noticeRequested(QStringLiteral("Sebagian data belum dimuat."));
        QCOMPARE(queuedSnackBars(&shell).size(), 2);
        // What shows or waits already is not queued again (an alert raised after every load).
        shell.notify(QStringLiteral("Stok produk tidak mencukupi"));
        shell.notify(QStringLiteral("Cabang aktif: Pusat"));
        QCOMPARE(queuedSnackBars(&shell).size(), 2);
        // Once the first notice goes away, the next one shows and the queue moves up by one.
        EVENTUALLY_COMPARE(shownNotice(&shell), QStringLiteral("Cabang aktif: Pusat"));
        QCOMPARE(queuedSnackBars(&shell), QStringList{QStringLiteral("Sebagian data belum dimuat.")});
    }
};

TESSALY_TEST(ShellMenuTest)
#include "shell_menu_test.moc"
