/*
 * Exercises the audit page end to end through AuditPageFixture. It covers the empty trail, paging
 * and selection, the filters, the export of selected entries, the refresh action, and the rejected
 * banner with the lookup of an entry's business record. Each test builds its own fixture, writes
 * entries straight into the database and shows the page. It then acts through the page's widgets,
 * its table model or the free functions exportSelectedAudit, refreshAudit and auditBusinessRecord.
 * Work the page does in reaction is awaited with EVENTUALLY checks. init sets the language to id
 * before every test so labels compare against the Indonesian texts.
 */
#include "pages/audit/audit_page.h"
#include "audit_page_fixture.h"
#include "core/app_locale.h"
#include "data/database/audit_store.h"
#include "data/database/audit_writer.h"
#include "pages/audit/audit_details.h"
#include "pages/audit/audit_export.h"
#include "pages/audit/audit_refresh.h"
#include "pages/audit/audit_table.h"
#include "support/eventually.h"
#include "support/file_bytes.h"
#include "support/test_registry.h"

#include <QAbstractItemModelTester>
#include <QComboBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>

namespace tessaly {

using namespace tessaly::testing;

class AuditPageTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { AppLocale::instance().setLanguageCode(QStringLiteral("id")); }

    void anEmptyTrailSaysSo()
    {
        AuditPageFixture f;
        f.show();
        QCOMPARE(f.text("auditCountLine"),
                 QStringLiteral("0 aktivitas · pilih kotak untuk memilih, lalu ekspor atau buka rincian"));
        QVERIFY(f.find<QLabel>("auditEmpty")->isVisible());
        QCOMPARE(f.text("auditEmpty"), QStringLiteral("Belum ada aktivitas yang sesuai filter"));
        QVERIFY(!f.find<QWidget>("auditFooter")->isVisible());
        QVERIFY(!f.find<QWidget>("auditRejectedBanner")->isVisible());
        QVERIFY(!f.find<QWidget>("auditExport")->isVisible());
        // With an empty trail the user filter offers only the all-users and system choices,
        // although the workspace lists two users.
        QCOMPARE(f.choices("auditUserFilter"), (QStringList{"Semua pengguna", "Sistem"}));
        QCOMPARE(f.choices("auditActivityFilter"), QStringList{"Semua aktivitas"});
    }

    // The header box ticks the first page's 100 entries; on page 2 the count stays; the export holds those 100 in
    // the trail's order; a page beyond the last after entries went shows the last.
    void aPageTickedStaysSelectedAcrossPages()
    {
        AuditPageFixture f;
        const QList<qint64> ids = f.write(101);
        f.show();
        // Watches the model for the rest of the test and fails on inconsistent indexes or signals.
        QAbstractItemModelTester tester(f.model(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(f.shownIds().size(), 100);
        // Pages hold 100 entries, newest first, so the first row is the last entry written.
        QCOMPARE(f.shownIds().first(), ids.last());
        QCOMPARE(f.text("auditPageLine"), QStringLiteral("Halaman 1 dari 2 · 101 aktivitas"));
        QVERIFY(!f.find<QToolButton>("auditPrevious")->isEnabled());

        // Ticking the header selects the 100 entries of page 1 only, so the count line reports 100
        // out of 101.
        Q_EMIT f.header()->tickAllRequested(true);
        EVENTUALLY_COMPARE(f.text("auditCountLine"), QStringLiteral("101 aktivitas · 100 dipilih"));
        QCOMPARE(f.find<QPushButton>("auditExport")->text(), QStringLiteral("Ekspor 100 dipilih"));
        QCOMPARE(f.header()->tickState(), Qt::Checked);
        f.find<QToolButton>("auditNext")->click();
        EVENTUALLY_COMPARE(f.text("auditPageLine"), QStringLiteral("Halaman 2 dari 2 · 101 aktivitas"));
        QCOMPARE(f.shownIds(), QList<qint64>{ids.first()});
        QCOMPARE(f.text("auditCountLine"), QStringLiteral("101 aktivitas · 100 dipilih"));
        // The header reflects only the current page. Page 2's one row is not ticked, so it reads
        // unchecked while the selection is kept.
        QCOMPARE(f.header()->tickState(), Qt::Unchecked);

        QTemporaryDir target;
        const QString path = target.filePath(QStringLiteral("audit.csv"));
        // The fake selector answers the save with this path and records each call's title and
        // suggested name.
        f.folder.platform().fileSelector.answers = {path};
        awaitTask(exportSelectedAudit(*f.workspace, f.actions));
        QCOMPARE(f.actions.notices.last(), QStringLiteral("Audit terpilih berhasil diekspor"));
        const auto& call = f.folder.platform().fileSelector.calls.last();
        QCOMPARE(call.title, QStringLiteral("Ekspor aktivitas audit terpilih"));
        // The suggested name carries the fake clock's date.
        QCOMPARE(call.suggestedName, QStringLiteral("audit-terpilih-2025-03-01.csv"));
        const QList<QByteArray> lines = readFileBytes(path).split('\n');
        // One header line plus the 100 selected rows. Exactly 101 parts also shows there is no
        // trailing newline.
        QCOMPARE(lines.size(), 101);
        // The newest selected entry is i = 100: 08:00 + 100 min = 09:40. 100 is even, so the actor
        // is USR-001, and 100 % 3 = 1, so the branch is BRANCH-001.
        QVERIFY(lines.at(1).startsWith("\"2025-03-01T09:40:00.000\",\"Andi\",\"Pusat\",\"Penjualan\""));
        // The last row is i = 1: 08:01, odd i gives USR-002, and 1 % 3 = 1 gives BRANCH-001. i = 0
        // sat unticked on page 2 and is not exported.
        QVERIFY(lines.at(100).startsWith("\"2025-03-01T08:01:00.000\",\"Siti\",\"Pusat\""));
        QVERIFY(!lines.last().endsWith('\r'));

        awaitTask(
            f.database.run([](Connection& c) { c.execute(QStringLiteral("DELETE FROM audit_log WHERE id % 2 = 0")); }));
        // The trail now fits on one page while the page index is still 1. The test relies on this
        // no-op update to make the page reload and show the last page.
        f.workspace->update([](WorkspaceData&) {});
        EVENTUALLY_VERIFY(f.text("auditPageLine").startsWith(QStringLiteral("Halaman 1 dari 1")));
    }

    // Choosing a filter lists only its entries, goes back to page 1 and clears the selection; the lists show the
    // users by name (the system last) and the activities by label, an unknown code as itself.
    void filtersClearTheSelection()
    {
        AuditPageFixture f;
        // 150 SALE entries, one CART_CANCEL and one BACKUP by SYSTEM make 152, so page 2 holds 52
        // rows.
        f.write(150);
        f.write(1, QStringLiteral("CART_CANCEL"));
        awaitTask(f.database.audit().recordAudit(QStringLiteral("BACKUP"), QStringLiteral("SYSTEM"), QString(),
                                                 QStringLiteral("Cadangan"), QStringLiteral("DB"),
                                                 QStringLiteral("SYSTEM")));
        f.show();
        // Actors are shown by name, with the system choice last.
        QCOMPARE(f.choices("auditUserFilter"), (QStringList{"Semua pengguna", "Andi", "Siti", "Sistem"}));
        // Activities appear in the order of their shown labels, and codes without a label are
        // listed as the codes themselves.
        QCOMPARE(f.choices("auditActivityFilter"),
                 (QStringList{"Semua aktivitas", "BACKUP", "CART_CANCEL", "Penjualan"}));
        QCOMPARE(f.model()->cellText(0, AuditTableModel::Branch), QStringLiteral("Semua cabang"));
        QCOMPARE(f.model()->cellText(0, AuditTableModel::Before), QStringLiteral("—"));
        // The after value is shown as labelled lines: the blank part is dropped and the bare last
        // word is kept as it is.
        QCOMPARE(f.model()->cellText(1, AuditTableModel::After),
                 QStringLiteral("Jumlah diretur: 1\nMetode pengembalian: TUNAI\ncatatan"));
        f.find<QToolButton>("auditNext")->click();
        EVENTUALLY_COMPARE(f.text("auditPageLine"), QStringLiteral("Halaman 2 dari 2 · 152 aktivitas"));
        QCOMPARE(f.model()->cellText(50, AuditTableModel::Activity), QStringLiteral("CART_CANCEL"));
        // Ticks row 0 through the model, as the table's check box would.
        f.model()->setData(f.model()->index(0, AuditTableModel::Tick), Qt::Checked, Qt::CheckStateRole);
        EVENTUALLY_COMPARE(f.text("auditCountLine"), QStringLiteral("152 aktivitas · 1 dipilih"));

        f.choose("auditUserFilter", QStringLiteral("USR-002"));
        // USR-002 wrote the odd i of the 150 SALE entries, 75 in all, and the CART_CANCEL entry (i
        // = 0) belongs to USR-001. So 75 entries fit on one page.
        EVENTUALLY_COMPARE(f.text("auditPageLine"), QStringLiteral("Halaman 1 dari 1 · 75 aktivitas"));
        QCOMPARE(f.workspace->data().audit.selectedIds.size(), 0);
        QCOMPARE(f.workspace->data().audit.pageIndex, 0);
        f.choose("auditUserFilter", QStringLiteral("SYSTEM"));
        // The system's only entry is BACKUP, so combined with CART_CANCEL nothing matches.
        f.choose("auditActivityFilter", QStringLiteral("CART_CANCEL"));
        EVENTUALLY_COMPARE(f.text("auditCountLine"),
                           QStringLiteral("0 aktivitas · pilih kotak untuk memilih, lalu ekspor atau buka rincian"));
        QVERIFY(!f.find<QWidget>("auditFooter")->isVisible());
    }

    // Offline, the refresh only counts the local trail; while the workspace is busy it does nothing.
    void anOfflineRefreshReportsTheCount()
    {
        AuditPageFixture f;
        f.write(3);
        f.workspace->update([](WorkspaceData& data) { data.busy = true; });
        // While the workspace is busy the refresh does nothing and posts no notice.
        awaitTask(refreshAudit(*f.workspace, f.actions));
        QVERIFY(f.actions.notices.isEmpty());
        f.workspace->update([](WorkspaceData& data) { data.busy = false; });
        awaitTask(refreshAudit(*f.workspace, f.actions));
        // Offline, the notice reports the three entries of the local trail.
        QCOMPARE(f.actions.notices, QStringList{"3 aktivitas audit dimuat."});
        QVERIFY(!f.workspace->data().busy);
    }

    // A refused entry shows the banner; the device's own record is used without the server, and an entry without a
    // record or central id has none.
    void bannerAndBusinessRecord()
    {
        AuditPageFixture f;
        const qint64 id = f.write(1).first();
        // Marking the entry refused with a reason makes the banner count one entry to review.
        awaitTask(f.database.audit().rejectAuditEvent(id, QStringLiteral("HTTP 409")));
        f.show();
        QVERIFY(f.find<QWidget>("auditRejectedBanner")->isVisible());
        QCOMPARE(f.text("auditRejectedText"),
                 QStringLiteral("1 aktivitas audit perlu ditinjau; catatan tetap tersimpan lokal dan aktivitas lain "
                                "tetap disinkronkan."));

        AuditEntry entry;
        entry.entityType = QStringLiteral("CUSTOMER");
        entry.entityId = QStringLiteral("NOBODY");
        // No customer row has this id and the entry has no remote id, so there is no record.
        QVERIFY(awaitTask(auditBusinessRecord(*f.workspace, entry)).is_null());
        awaitTask(f.database.run([](Connection& c) {
            c.execute(QStringLiteral("INSERT INTO customers (id, name) VALUES ('C1', 'Budi')"));
        }));
        entry.entityId = QStringLiteral("C1");
        entry.remoteId = QStringLiteral("E-1");
        // With a local row and a remote id, the offline lookup returns the local row's fields.
        const Json record = awaitTask(auditBusinessRecord(*f.workspace, entry));
        QCOMPARE(toJsonText(record["name"]), toJsonText(Json("Budi")));
    }
};

TESSALY_TEST(AuditPageTest)

}  // namespace tessaly

#include "audit_page_test.moc"
