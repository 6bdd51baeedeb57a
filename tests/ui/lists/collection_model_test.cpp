/*
 * Checks CollectionModel, the list model built from a ListIndex and a row builder, under
 * QAbstractItemModelTester, which reports inconsistent model signals and data as test failures.
 * One test walks through search, sort, ticking and emptying on a single model, so each step starts
 * from the state the previous one left; the other test turns the check boxes off.
 */
#include "ui/lists/collection_model.h"

#include "support/test_registry.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace tessaly;

namespace {

// The entries are given out of id order, so the default sort has to reorder them; two of them
// share the term Bandung.
QList<ListEntry> threeCustomers()
{
    return {listEntry(QStringLiteral("C-2"), QStringLiteral("Budi"), {"Budi", "Bandung"}),
            listEntry(QStringLiteral("C-1"), QStringLiteral("Ani"), {"Ani", "Bandung"}),
            listEntry(QStringLiteral("C-3"), QStringLiteral("Citra"), {"Citra", "Medan"})};
}

// The row title carries the position it is given: row 0 shows C-1, which sits at position 1 in
// threeCustomers(), hence "Pelanggan 1".
CollectionRow rowOf(qsizetype position)
{
    CollectionRow row;
    row.title = QStringLiteral("Pelanggan %1").arg(position);
    return row;
}

}  // namespace

class CollectionModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void searchingSortingAndTickingKeepTheModelSound()
    {
        CollectionModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setIndex(ListIndex(threeCustomers()), rowOf);
        QCOMPARE(model.visibleIds(), (QStringList{"C-1", "C-2", "C-3"}));
        QCOMPARE(model.data(model.index(0), Qt::DisplayRole).toString(), QStringLiteral("Pelanggan 1"));

        // Search ignores case and leaves totalCount at all three entries.
        model.setQuery(QStringLiteral("bandung"));
        QCOMPARE(model.visibleIds(), (QStringList{"C-1", "C-2"}));
        QCOMPARE(model.totalCount(), 3);
        model.setSortCode(QStringLiteral("id_desc"));
        QCOMPARE(model.visibleIds(), (QStringList{"C-2", "C-1"}));

        model.setSelection({QStringLiteral("C-1"), QStringLiteral("C-3")});
        QCOMPARE(model.data(model.index(1), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Checked);
        QCOMPARE(model.data(model.index(0), Qt::CheckStateRole).value<Qt::CheckState>(), Qt::Unchecked);

        QSignalSpy toggled(&model, &CollectionModel::selectionToggled);
        // After id_desc, row 0 is C-2; ticking it emits selectionToggled with its id and true.
        QVERIFY(model.setData(model.index(0), Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(toggled.size(), 1);
        QCOMPARE(toggled.first().at(0).toString(), QStringLiteral("C-2"));
        QCOMPARE(toggled.first().at(1).toBool(), true);
        // The hidden C-3 stays selected.
        QCOMPARE(model.selection(), (QSet<QString>{"C-1", "C-2", "C-3"}));

        // A query that matches nothing leaves zero rows, and an empty index brings the total to
        // zero.
        model.setQuery(QStringLiteral("jakarta"));
        QCOMPARE(model.rowCount(), 0);
        model.setIndex(ListIndex(), rowOf);
        QCOMPARE(model.totalCount(), 0);
    }

    void aListWithoutSelectionHasNoBoxes()
    {
        CollectionModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setIndex(ListIndex(threeCustomers()), rowOf);
        // With checking off, the check-state role, the checkable flag and setData all refuse.
        model.setCheckable(false);
        QVERIFY(!model.data(model.index(0), Qt::CheckStateRole).isValid());
        QVERIFY(!model.flags(model.index(0)).testFlag(Qt::ItemIsUserCheckable));
        QVERIFY(!model.setData(model.index(0), Qt::Checked, Qt::CheckStateRole));
    }
};

TESSALY_TEST(CollectionModelTest)

#include "collection_model_test.moc"
