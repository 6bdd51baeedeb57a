/*
 * Checks the list building blocks one at a time: search field, page header, count line with its
 * sort menu and view switch, column header, bulk selection bar and empty state. It then checks the
 * assembled MasterList through SampleCustomerList for search, selection, background sorting,
 * keyboard order and mouse clicks. Layout tests place a widget in a WidthWindow of a chosen width
 * and compare geometry on each side of a breakpoint. Language tests switch to English and flush
 * the posted LanguageChange events. Cleanup resets the language to "id" and flushes again, so
 * every test starts with Indonesian text.
 */
#include "sample_customer_list.h"

#include "core/app_locale.h"
#include "core/async.h"
#include "ui/elided_label.h"
#include "ui/lists/bulk_selection_bar.h"
#include "ui/lists/collection_delegate.h"
#include "ui/lists/collection_view.h"
#include "ui/lists/empty_collection.h"
#include "ui/lists/list_count_line.h"
#include "ui/lists/list_search_field.h"
#include "ui/lists/master_list_header.h"
#include "ui/lists/page_header.h"
#include "ui/theme/theme.h"

#include "support/eventually.h"
#include "support/test_registry.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <QToolButton>
#include <QVBoxLayout>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// A shown, themed window of the given width holding one widget at the top.
struct WidthWindow {
    // The layout is parented to this widget and the content is reparented into it, so both are
    // deleted with the struct.
    QWidget window;

    WidthWindow(QWidget* content, int width)
    {
        theme::applyTheme();
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        // The stretch holds the content at its own height at the top instead of spreading it over
        // the 400 pixels.
        layout->addStretch();
        window.resize(width, 400);
        window.show();
        // Flushing only layout requests gives final geometry when the constructor returns, without
        // running the whole event loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
};

// The language changes as the settings change it; the widgets retranslate when the posted change arrives.
void switchToEnglish()
{
    AppLocale::instance().setLanguageCode(QStringLiteral("en"));
    // Without this flush the retranslation waits for the next event-loop pass, and text checks
    // made right after would still see Indonesian.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

QList<QWidget*> twoExtraActions()
{
    // Fresh buttons on each call. The extra actions widen the header's action group, which moves
    // its breakpoint from 600 to 900 in the rows below.
    return {new QPushButton(QStringLiteral("Template Excel")), new QPushButton(QStringLiteral("Impor Excel"))};
}

}  // namespace

class ListWidgetsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void cleanup()
    {
        AppLocale::instance().setLanguageCode(QStringLiteral("id"));
        // The flush matters here too: widgets still alive after a test would otherwise keep
        // English text until the loop next runs.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }

    void theSearchFieldsClearButtonAndEscEmptyIt()
    {
        ListSearchField field(QStringLiteral("Cari pelanggan"));
        QCOMPARE(field.placeholderText(), QStringLiteral("Cari pelanggan"));
        field.show();
        // The clear button shows only while the field holds text.
        QVERIFY(!field.clearButton()->isVisible());
        QTest::keyClicks(&field, QStringLiteral("budi"));
        QVERIFY(field.clearButton()->isVisible());
        QCOMPARE(field.clearAction()->toolTip(), QStringLiteral("Hapus pencarian"));
        // Triggering the action empties the field just as a click on the button would, and it
        // hides the button again.
        field.clearAction()->trigger();
        QCOMPARE(field.text(), QString());
        QVERIFY(!field.clearButton()->isVisible());

        QTest::keyClicks(&field, QStringLiteral("ani"));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&field, &escape);
        // A field with text consumes Esc and clears itself, so the window never sees that key
        // press.
        QVERIFY(escape.isAccepted());
        QCOMPARE(field.text(), QString());
        // On an empty field Esc is left to the window.
        QKeyEvent again(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(&field, &again);
        QVERIFY(!again.isAccepted());
    }

    void thePageHeaderPutsItsActionsBesideOrBelow_data()
    {
        QTest::addColumn<bool>("extras");
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        // Without extras the actions stay beside the titles down to 600 and drop at 599. With
        // extras they stay down to 900 and drop at 899, and 700 drops with extras but not without.
        QTest::newRow("700 without extras") << false << 700 << true;
        QTest::newRow("700 with extras") << true << 700 << false;
        QTest::newRow("600 without extras") << false << 600 << true;
        QTest::newRow("599 without extras") << false << 599 << false;
        QTest::newRow("900 with extras") << true << 900 << true;
        QTest::newRow("899 with extras") << true << 899 << false;
    }

    void thePageHeaderPutsItsActionsBesideOrBelow()
    {
        QFETCH(bool, extras);
        QFETCH(int, width);
        QFETCH(bool, beside);
        auto* header = new PageHeader(QStringLiteral("Pelanggan"), QStringLiteral("40 pelanggan terdaftar"),
                                      extras ? twoExtraActions() : QList<QWidget*>());
        WidthWindow window(header, width);
        // The window's zero-margin layout gives the header the whole width, so the row's width is
        // exactly what the breakpoint sees.
        QCOMPARE(header->width(), width);
        QCOMPARE(header->actionsBesideTitles(), beside);
        const auto* title = header->findChild<QLabel*>(QStringLiteral("pageTitle"));
        const auto* subtitle = header->findChild<QLabel*>(QStringLiteral("pageSubtitle"));
        const auto* add = header->findChild<QPushButton*>(QStringLiteral("addButton"));
        QCOMPARE(add->text(), QStringLiteral("Tambah"));
        if (beside) {
            // Beside the titles: the button starts above the subtitle's bottom and leaves at least
            // 16 pixels after the title's right edge.
            QVERIFY(add->geometry().top() < subtitle->geometry().bottom());
            QVERIFY(add->geometry().left() >= title->geometry().right() + 16);
        } else {
            // Below the titles: at least 12 pixels under the subtitle and flush right. QRect's
            // right() is inclusive, so a flush edge is width - 1.
            QVERIFY(add->geometry().top() >= subtitle->geometry().bottom() + 12);
            QCOMPARE(add->geometry().right(), header->width() - 1);
        }
    }

    void theAddButtonSpeaksTheInterfaceLanguage()
    {
        PageHeader header(QStringLiteral("Pelanggan"), QString());
        // The spy is attached before the switch, so the check also shows that the retranslated
        // button still emits addRequested.
        QSignalSpy added(&header, &PageHeader::addRequested);
        switchToEnglish();
        auto* add = header.findChild<QPushButton*>(QStringLiteral("addButton"));
        QCOMPARE(add->text(), QStringLiteral("Add"));
        add->click();
        QCOMPARE(added.size(), 1);
    }

    void theCountLineWrapsBelow760_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("beside");
        // At 760 the sort and view controls sit beside the count, and at 759 they wrap below it.
        QTest::newRow("760") << 760 << true;
        QTest::newRow("759") << 759 << false;
    }

    void theCountLineWrapsBelow760()
    {
        QFETCH(int, width);
        QFETCH(bool, beside);
        auto* line = new ListCountLine;
        line->setCountText(QStringLiteral("40 data"));
        WidthWindow window(line, width);
        QCOMPARE(line->controlsBesideCount(), beside);
        const QRect count = line->findChild<QLabel*>(QStringLiteral("listCount"))->geometry();
        const QRect sort = line->sortButton()->geometry();
        if (beside) {
            QVERIFY(sort.top() < count.bottom());
            // Mapping the list button's right edge into the line gives exactly the line's width,
            // so the view switch ends at the line's right edge.
            QCOMPARE(line->listButton()->mapTo(line, QPoint(line->listButton()->width(), 0)).x(), width);
        } else {
            // Below the count, the sort button starts 8 pixels after the label's exclusive bottom.
            // A label at y 0 with height 20 has bottom() 19, so the button starts at 28.
            QCOMPARE(sort.top(), count.bottom() + 1 + 8);
        }
    }

    void theSortMenuAndTheViewSwitchReportChoices()
    {
        ListCountLine line;
        // The sort code selects both the button text and the checked menu entry.
        line.setSortCode(QStringLiteral("id_asc"));
        QCOMPARE(line.sortButton()->toolTip(), QStringLiteral("Pilih urutan daftar"));
        QCOMPARE(line.sortButton()->findChild<QLabel*>(QStringLiteral("sortText"))->text(),
                 QStringLiteral("Urutkan: ID A\u2013Z"));
        const QList<QAction*> entries = line.sortMenu()->actions();
        QStringList labels;
        for (QAction* entry : entries)
            labels.append(entry->text());
        QCOMPARE(labels, (QStringList{"Nama A\u2013Z", "Nama Z\u2013A", "ID A\u2013Z", "ID Z\u2013A"}));
        // Entries run name ascending, name descending, id ascending, id descending, so "id_asc"
        // checks index 2 and index 3 reports "id_desc".
        QVERIFY(entries.at(2)->isChecked());
        QVERIFY(!entries.at(0)->isChecked());

        QSignalSpy sorted(&line, &ListCountLine::sortChosen);
        entries.at(3)->trigger();
        QCOMPARE(sorted.size(), 1);
        QCOMPARE(sorted.first().first().toString(), QStringLiteral("id_desc"));

        QCOMPARE(line.cardButton()->text(), QStringLiteral("Kartu"));
        QCOMPARE(line.listButton()->text(), QStringLiteral("Daftar"));
        // The line starts in card mode.
        QVERIFY(line.cardButton()->isChecked());
        QSignalSpy viewed(&line, &ListCountLine::listModeChosen);
        line.listButton()->click();
        QCOMPARE(viewed.size(), 1);
        // The signal carries true for list mode.
        QCOMPARE(viewed.first().first().toBool(), true);
        switchToEnglish();
        // The segment labels retranslate as soon as the language change is delivered.
        QCOMPARE(line.cardButton()->text(), QStringLiteral("Cards"));
        QCOMPARE(line.listButton()->text(), QStringLiteral("List"));
    }

    void theColumnHeaderShowsLabelsOnlyWithRoom_data()
    {
        QTest::addColumn<int>("headerWidth");
        QTest::addColumn<int>("windowWidth");
        QTest::addColumn<bool>("columns");
        // Columns need room both in the header and in the window. A 950 header fails in a 1200
        // window but passes in a 1250 one, and an 899 header fails even in a 1400 window.
        QTest::newRow("950 in a 1200 window") << 950 << 1200 << false;
        QTest::newRow("950 in a 1250 window") << 950 << 1250 << true;
        QTest::newRow("899 in a 1400 window") << 899 << 1400 << false;
    }

    void theColumnHeaderShowsLabelsOnlyWithRoom()
    {
        QFETCH(int, headerWidth);
        QFETCH(int, windowWidth);
        QFETCH(bool, columns);
        QWidget window;
        window.resize(windowWidth, 300);
        auto* header = new MasterListHeader(QStringLiteral("customers"), &window);
        // The geometry is set by hand with no layout, so the header's width stays independent of
        // the window's.
        header->setGeometry(0, 0, headerWidth, 44);
        window.show();
        QCOMPARE(header->showsColumns(), columns);
        // Without columns, the summary and status labels stand in for them.
        QCOMPARE(header->summaryLabel()->isVisible(), !columns);
        QCOMPARE(header->statusLabel()->isVisible(), !columns);
        QCOMPARE(header->summaryLabel()->text(), QStringLiteral("Nama, kontak, dan saldo"));
        QCOMPARE(header->statusLabel()->text(), QStringLiteral("Status dan Tindakan"));
        QCOMPARE(header->statusLabel()->width(), 150);
        // All nine column labels exist in every row; only their visibility follows the room.
        QCOMPARE(header->columnLabels().size(), 9);
        QCOMPARE(header->columnLabels().at(1)->isVisible(), columns);
        QCOMPARE(header->columnLabels().at(1)->fullText(), QStringLiteral("Nama"));
        QCOMPARE(header->height(), 44);
    }

    void theColumnHeaderFollowsTheWindowsWidth()
    {
        QWidget window;
        window.resize(1200, 300);
        auto* header = new MasterListHeader(QStringLiteral("customers"), &window);
        header->setGeometry(0, 0, 950, 44);
        window.show();
        // The spy starts after show(), so only changes caused by the resize are counted.
        QSignalSpy changed(header, &MasterListHeader::showsColumnsChanged);
        window.resize(1300, 300);
        // Processing events lets the header see the window's new size. Going from 1200 to 1300
        // crosses the window breakpoint once, so exactly one signal is expected.
        QCoreApplication::processEvents();
        QVERIFY(header->showsColumns());
        QCOMPARE(changed.size(), 1);
    }

    void theBulkBarCountsTheWholeSelection()
    {
        BulkSelectionBar bar(bulkActions(QStringLiteral("customers"), true, true));
        // The first set is the visible ids and the second the selection. Every visible row is
        // chosen, so the box is checked, and the count reports all 5 ids, including the three that
        // are not shown.
        bar.setSelectionState({"A", "B"}, {"A", "B", "C", "D", "E"});
        QCOMPARE(bar.countText(), QStringLiteral("Pilih semua yang tampil \u00B7 5 dipilih"));
        QCOMPARE(bar.selectAllBox()->checkState(), Qt::Checked);
        QCOMPARE(bar.selectAllBox()->toolTip(), QStringLiteral("Pilih semua data yang tampil"));
        QVERIFY(!bar.clearButton()->isHidden());
        QCOMPARE(bar.clearButton()->text(), QStringLiteral("Batalkan pilihan"));
        QCOMPARE(bar.actionButton(QStringLiteral("archive"))->text(), QStringLiteral("Arsipkan"));
        QSignalSpy cleared(&bar, &BulkSelectionBar::clearRequested);
        QSignalSpy asked(&bar, &BulkSelectionBar::actionRequested);
        bar.clearButton()->click();
        bar.actionButton(QStringLiteral("archive"))->click();
        QCOMPARE(cleared.size(), 1);
        QCOMPARE(asked.first().first().toString(), QStringLiteral("archive"));

        // With nothing visible and nothing chosen, the box is disabled and the clear and action
        // buttons are hidden.
        bar.setSelectionState({}, {});
        QVERIFY(!bar.selectAllBox()->isEnabled());
        QVERIFY(bar.clearButton()->isHidden());
        QVERIFY(bar.actionButton(QStringLiteral("archive"))->isHidden());
        switchToEnglish();
        QCOMPARE(bar.clearButton()->text(), QStringLiteral("Clear selection"));
        QCOMPARE(bar.actionButton(QStringLiteral("archive"))->text(), QStringLiteral("Archive"));
    }

    void theBulkBarsArchiveFollowsTheRight()
    {
        BulkSelectionBar customers(bulkActions(QStringLiteral("customers"), false, true));
        // With the first flag false, customers still get an archive button, but it is disabled.
        QVERIFY(!customers.actionButton(QStringLiteral("archive"))->isEnabled());
        BulkSelectionBar users(bulkActions(QStringLiteral("users"), true, true));
        // Users get their own action set, with deletion and deactivation instead of archiving.
        QCOMPARE(users.actionButton(QStringLiteral("delete"))->text(), QStringLiteral("Hapus tanpa riwayat"));
        QVERIFY(users.actionButton(QStringLiteral("deactivate"))->isEnabled());
    }

    void selectAllOverASearchedListKeepsHiddenIds()
    {
        SampleCustomerList sample;
        sample.list().searchField()->setText(QStringLiteral("bandung"));
        // Only three customers have Bandung addresses, so the search leaves three visible rows.
        QCOMPARE(sample.list().model()->visibleIds(), (QStringList{"PLG-006", "PLG-032", "PLG-019"}));
        // PLG-040 is chosen but hidden by the search.
        sample.setSelection({QStringLiteral("PLG-006"), QStringLiteral("PLG-040")});
        QCheckBox* box = sample.list().bulkBar()->selectAllBox();
        // One of the three visible rows is chosen, so the box shows a partial state.
        QCOMPARE(box->checkState(), Qt::PartiallyChecked);
        // Clicking the partial box adds every visible row and keeps the hidden PLG-040.
        box->click();
        QCOMPARE(sample.selection(), (QSet<QString>{"PLG-006", "PLG-019", "PLG-032", "PLG-040"}));
        QCOMPARE(box->checkState(), Qt::Checked);
        // A second click removes only the visible rows, so PLG-040 stays and the count reports 1.
        box->click();
        QCOMPARE(sample.selection(), QSet<QString>{"PLG-040"});
        QCOMPARE(box->checkState(), Qt::Unchecked);
        QCOMPARE(sample.list().bulkBar()->countText(), QStringLiteral("Pilih semua yang tampil \u00B7 1 dipilih"));
    }

    void theCountFollowsTheSearch()
    {
        SampleCustomerList sample;
        ListCountLine* count = sample.list().countLine();
        QCOMPARE(count->countText(), QStringLiteral("40 data"));
        // "Bandung" finds the same three rows as "bandung" does elsewhere, so the search ignores
        // case here.
        sample.list().searchField()->setText(QStringLiteral("Bandung"));
        QCOMPARE(count->countText(), QStringLiteral("3 dari 40 pelanggan sesuai pencarian"));
        // Clearing the search restores the plain total.
        sample.list().searchField()->clearAction()->trigger();
        QCOMPARE(count->countText(), QStringLiteral("40 data"));
    }

    void theEmptyStateSaysWhetherNothingExistsOrNothingMatches()
    {
        SampleCustomerList sample;
        EmptyCollection* empty = sample.list().emptyState();
        // With 40 customers and no search, the empty state stays hidden.
        QVERIFY(!empty->isVisible());
        sample.list().searchField()->setText(QStringLiteral("tidak ada yang cocok"));
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("Pelanggan tidak ditemukan"));
        // The no-match state is given an empty action text, and its button stays hidden.
        QVERIFY(empty->actionButton()->isHidden());

        SampleCustomerList none(0);
        QCOMPARE(none.list().emptyState()->titleLabel()->text(), QStringLiteral("Belum ada pelanggan"));
        QCOMPARE(none.list().emptyState()->actionButton()->text(), QStringLiteral("Tambah pelanggan"));
        QVERIFY(none.list().emptyState()->actionButton()->isVisible());
        // The empty state's card is held to at most 420 pixels wide.
        QVERIFY(none.list().emptyState()->findChild<QFrame*>()->width() <= 420);
        QSignalSpy asked(&none.list(), &MasterList::emptyActionRequested);
        none.list().emptyState()->actionButton()->click();
        QCOMPARE(asked.size(), 1);
    }

    void aLongListShowsAsLoadingUntilItIsSortedOnThePool()
    {
        // One entry past the in-place limit pushes the sort onto the work pool, which is what
        // makes the list show loading text first.
        const int count = int(kIndexInPlaceLimit) + 1;
        QList<ListEntry> entries;
        for (int index = 0; index < count; ++index)
            entries.append(listEntry(QStringLiteral("C-%1").arg(index),
                                     QStringLiteral("Pelanggan %1").arg(count - index, 5, 10, QLatin1Char('0')), {}));
        // The row builder receives the entry's position in the handed-in list and shows that
        // number as the title.
        const auto rowOf = [](qsizetype position) {
            CollectionRow row;
            row.title = QString::number(position);
            return row;
        };
        SampleCustomerList sample(0);
        MasterList& list = sample.list();
        list.setItems(
            count, [entries] { return entries; }, rowOf);
        // Until the pool finishes, the model has no rows, and both the count line and the empty
        // state show loading text.
        QCOMPARE(list.model()->rowCount(), 0);
        QCOMPARE(list.countLine()->countText(), QStringLiteral("Memuat\u2026"));
        QCOMPARE(list.emptyState()->titleLabel()->text(), QStringLiteral("Memuat data\u2026"));

        EVENTUALLY_COMPARE(list.model()->rowCount(), count);
        QCOMPARE(list.countLine()->countText(), QStringLiteral("%1 data").arg(count));
        const QModelIndex first = list.model()->index(0);
        // The name sort puts C-(count-1) first. Its position in the handed-in list is count - 1,
        // so that is the number its row shows.
        QCOMPARE(first.data(CollectionModel::ItemIdRole).toString(), QStringLiteral("C-%1").arg(count - 1));
        QCOMPARE(first.data(Qt::DisplayRole).toString(), QString::number(count - 1));

        // A short list handed in while a long one is sorted stays: the long one comes too late.
        list.setItems(
            count, [entries] { return entries; }, rowOf);
        // This short list stays under the limit, so it shows at once, while the long sort started
        // just before is still running.
        list.setItems(
            1, [] { return QList<ListEntry>{listEntry(QStringLiteral("C-0"), QStringLiteral("Siti"), {})}; }, rowOf);
        QCOMPARE(list.model()->rowCount(), 1);
        // Waits for the long sort to finish, then processes events twice, so a late result, if it
        // were delivered, would reach the model before the check.
        workPool()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        QCOMPARE(list.model()->visibleIds(), QStringList{QStringLiteral("C-0")});
    }

    void theColumnHeaderStandsOnlyInListMode()
    {
        // At 1300 wide the window has room for columns, but the list starts in card mode.
        SampleCustomerList sample(40, {1300, 760});
        QVERIFY(!sample.list().columnHeader()->isVisible());
        sample.list().countLine()->listButton()->click();
        // The click reaches setListMode through the sample's listModeChosen handler. Settling then
        // lays out the header that appears.
        sample.settle();
        QVERIFY(sample.list().listMode());
        QVERIFY(sample.list().columnHeader()->isVisible());
        QVERIFY(sample.list().columnHeader()->showsColumns());
        // At 1249 the window drops below the column breakpoint, so the header remains but shows no
        // columns.
        sample.window().resize(1249, 760);
        sample.settle();
        QVERIFY(!sample.list().columnHeader()->showsColumns());
    }

    void tabReachesSearchSortSwitchAndRowBoxes()
    {
        SampleCustomerList sample;
        // Focus changes and key events need an active window.
        QApplication::setActiveWindow(&sample.window());
        MasterList& list = sample.list();
        // Starts in the search field. Each Tab must then land on the next widget in the expected
        // order.
        list.searchField()->setFocus(Qt::TabFocusReason);
        // The view switch is one stop, at its current segment; the arrow keys move between its segments.
        const QList<QWidget*> expected{list.countLine()->sortButton(), list.countLine()->cardButton(),
                                       list.bulkBar()->selectAllBox(), list.view()};
        for (QWidget* next : expected) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget(), next);
        }
        // Space ticks the current row's box.
        QTest::keyClick(list.view(), Qt::Key_Space);
        // Space ticks the first visible row, the current row after tabbing into the view.
        QCOMPARE(sample.selection(), QSet<QString>{list.model()->visibleIds().first()});
        QTest::keyClick(list.view(), Qt::Key_Down);
        QTest::keyClick(list.view(), Qt::Key_Space);
        QCOMPARE(sample.selection().size(), 2);
        // Space on the same row again unticks it, leaving only the first row.
        QTest::keyClick(list.view(), Qt::Key_Space);
        QCOMPARE(sample.selection().size(), 1);
        // Space on the select-all box ticks every visible row.
        list.bulkBar()->selectAllBox()->setFocus();
        QTest::keyClick(list.bulkBar()->selectAllBox(), Qt::Key_Space);
        // Space on the select-all box ticks all 40 visible rows.
        QCOMPARE(sample.selection().size(), 40);
    }

    void theArrowKeysAndSpaceSwitchTheView()
    {
        SampleCustomerList sample;
        QApplication::setActiveWindow(&sample.window());
        sample.list().countLine()->cardButton()->setFocus(Qt::TabFocusReason);
        // Right arrow moves focus from the card segment to the list segment without switching
        // modes.
        QTest::keyClick(sample.list().countLine()->cardButton(), Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), sample.list().countLine()->listButton());
        // Space on the focused segment switches to list mode.
        QTest::keyClick(sample.list().countLine()->listButton(), Qt::Key_Space);
        QVERIFY(sample.list().listMode());
    }

    void escInTheSearchFieldClearsIt()
    {
        SampleCustomerList sample;
        QApplication::setActiveWindow(&sample.window());
        ListSearchField* search = sample.list().searchField();
        search->setFocus();
        QTest::keyClicks(search, QStringLiteral("bandung"));
        // Typing filters as it goes, leaving the three Bandung rows.
        QCOMPARE(sample.list().model()->rowCount(), 3);
        // Esc empties the field, and the full 40 rows come back.
        QTest::keyClick(search, Qt::Key_Escape);
        QCOMPARE(search->text(), QString());
        QCOMPARE(sample.list().model()->rowCount(), 40);
    }

    void aClickOnARowsBoxTicksIt()
    {
        SampleCustomerList sample;
        CollectionView* view = sample.list().view();
        const QRect row = view->visualRect(sample.list().model()->index(1));
        // A point 24 pixels in from the row's left edge and 4 above its middle must hit the row's
        // check box, which ticks only that row.
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, row.topLeft() + QPoint(24, row.height() / 2 - 4));
        QCOMPARE(sample.selection(), QSet<QString>{sample.list().model()->visibleIds().at(1)});
        // The box's tooltip is "Pilih" followed by the row's id.
        QCOMPARE(CollectionDelegate::checkBoxToolTip(sample.list().model()->index(1)),
                 QStringLiteral("Pilih ") + sample.list().model()->visibleIds().at(1));
    }
};

TESSALY_TEST(ListWidgetsTest)

#include "list_widgets_test.moc"
