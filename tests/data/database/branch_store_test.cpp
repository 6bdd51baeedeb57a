/*
 * Tests for BranchStore against the MasterDataFixture database. Each slot builds a fresh fixture,
 * calls store methods through awaitTask or failureOf, and checks the branches, sync_queue,
 * company_profile and audit_log tables directly. The tests cover saving a branch with or without a
 * queued upload, the lock on a branch's time zone once it has activity, the refusal to archive the
 * main branch, archiving that drops waiting uploads, the image path update, and company profile
 * saves. The last test checks that a failed insert rolls back everything the save wrote.
 */
#include "data/database/branch_store.h"

#include "master_data_fixture.h"
#include "support/test_registry.h"

#include <QTest>
#include <QUuid>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Compared word for word through failureOf, so any change to the store's message must be made here
// too.
const QString kTimeZoneRefusal =
    QStringLiteral("Zona waktu cabang tidak dapat diubah setelah ada transaksi. Buat cabang baru untuk lokasi baru.");

// The base class is built before this member, so the database already exists when the store takes
// it.
struct BranchFixture : MasterDataFixture {
    BranchStore store{database};
};

// Address, phone, image path and the active flag are fixed. Tests pass a time zone only when it
// must differ from the default.
Branch branch(const QString& id, const QString& name, const QString& timeZone = QStringLiteral("Asia/Jakarta"))
{
    return Branch{id,       name, QStringLiteral("Jl. Pantai 3"), QStringLiteral("0361"), QStringLiteral("/pics/b.png"),
                  timeZone, true};
}

// Every field is filled except the receipt footer. The footer in the expected payload further down
// therefore does not come from this helper.
CompanyProfile profile()
{
    CompanyProfile company;
    company.name = QStringLiteral("Toko Maju");
    company.legalName = QStringLiteral("PT Toko Maju");
    company.address = QStringLiteral("Jl. Merdeka 1");
    company.phone = QStringLiteral("021-555");
    company.email = QStringLiteral("info@maju.id");
    company.taxId = QStringLiteral("01.111");
    company.logoPath = QStringLiteral("/pics/logo.png");
    company.qrisImagePath = QStringLiteral("/pics/qris.png");
    company.qrisMerchantName = QStringLiteral("MAJU");
    company.qrisNmid = QStringLiteral("ID123");
    return company;
}

}  // namespace

class BranchStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Saves an inactive branch and checks every field, the upload and its payload. It then saves a
    // branch without an upload, and lists the branches.
    void savingABranchStoresItsOwnFlagAndQueuesItsUpload()
    {
        BranchFixture f;
        Branch archived =
            branch(QStringLiteral("BRANCH-002"), QStringLiteral("Denpasar"), QStringLiteral("Asia/Makassar"));
        archived.active = false;
        awaitTask(f.store.saveBranch(archived));

        // Reading back through fromMap compares every field, including the false active flag and
        // the non-default zone.
        QCOMPARE(Branch::fromMap(f.firstRow(QStringLiteral("SELECT * FROM branches WHERE id = 'BRANCH-002'"))),
                 archived);
        // The upload's transaction id is the branch id prefixed with MASTER-BRANCH-.
        const Row upload = f.outboxRow(QStringLiteral("MASTER-BRANCH-BRANCH-002"));
        QCOMPARE(upload.text("endpoint"), QStringLiteral("/api/v1/admin/branches"));
        QCOMPARE(upload.text("method"), QStringLiteral("POST"));
        // The payload is compared as text, so key order matters. It carries no image path.
        QCOMPARE(upload.text("payload"),
                 QStringLiteral(R"({"id":"BRANCH-002","name":"Denpasar","address":"Jl. Pantai 3","phone":"0361",)"
                                R"("active":false,"timeZone":"Asia/Makassar"})"));

        // Passing false stores the row but queues nothing, as the empty outbox row on the next
        // lines shows.
        awaitTask(f.store.saveBranch(branch(QStringLiteral("BRANCH-003"), QStringLiteral("Ubud")), false));
        QCOMPARE(f.count(QStringLiteral("branches"), QStringLiteral("id = 'BRANCH-003'")), 1);
        QVERIFY(f.outboxRow(QStringLiteral("MASTER-BRANCH-BRANCH-003")).isEmpty());

        QStringList names;
        for (const Branch& b : awaitTask(f.store.branches()))
            names.append(b.name);
        // The inactive Denpasar branch is missing from the list, while the seeded main branch and
        // the active Ubud are present.
        QCOMPARE(names, QStringList({"Cabang Utama", "Ubud"}));
    }

    // One data row per kind of business activity. Each inserts a single row tied to BRANCH-002 at
    // the same time, and transfers are tried in both directions.
    void theTimeZoneIsFixedOnceTheBranchHasActivity_data()
    {
        QTest::addColumn<QString>("activity");
        const QString at = QStringLiteral("'2024-05-01T10:00:00.000'");
        QTest::newRow("sale") << QStringLiteral(
                                     "INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, "
                                     "total, item_count, payment_method) VALUES ('S1', %1, 'BRANCH-002', "
                                     "'USR-001', 1000, 1, 'CASH')")
                                     .arg(at);
        QTest::newRow("purchase") << QStringLiteral(
                                         "INSERT INTO purchases (id, supplier_id, branch_id, date, total, "
                                         "status) VALUES ('P1', 'SUP-1', 'BRANCH-002', %1, 1000, 'PAID')")
                                         .arg(at);
        QTest::newRow("cash transaction")
            << QStringLiteral(
                   "INSERT INTO cash_transactions (id, occurred_at, branch_id, type, amount, actor_id) "
                   "VALUES ('K1', %1, 'BRANCH-002', 'IN', 1000, 'USR-001')")
                   .arg(at);
        QTest::newRow("expense") << QStringLiteral(
                                        "INSERT INTO expenses (id, occurred_at, branch_id, category, amount, "
                                        "actor_id) VALUES ('E1', %1, 'BRANCH-002', 'Listrik', 1000, "
                                        "'USR-001')")
                                        .arg(at);
        QTest::newRow("journal") << QStringLiteral(
                                        "INSERT INTO ledger_journals (id, occurred_at, branch_id, "
                                        "reference_type, reference_id, debit_account, credit_account, "
                                        "amount, actor_id) VALUES ('J1', %1, 'BRANCH-002', 'SALE', 'S1', "
                                        "'1100', '4100', 1000, 'USR-001')")
                                        .arg(at);
        QTest::newRow("shift") << QStringLiteral(
                                      "INSERT INTO cash_shifts (id, branch_id, cashier_id, opened_at, "
                                      "opening_cash, status) VALUES ('H1', 'BRANCH-002', 'USR-001', %1, "
                                      "0, 'open')")
                                      .arg(at);
        // %2 is the sending branch and %3 the receiving one.
        const QString transfer = QStringLiteral(
            "INSERT INTO stock_transfers (id, occurred_at, from_branch_id, to_branch_id, product_id, quantity, status, "
            "actor_id) VALUES ('T1', %1, '%2', '%3', 'SKU-001', 1, 'SENT', 'USR-001')");
        QTest::newRow("incoming transfer")
            << transfer.arg(at, QStringLiteral("BRANCH-001"), QStringLiteral("BRANCH-002"));
        QTest::newRow("outgoing transfer")
            << transfer.arg(at, QStringLiteral("BRANCH-002"), QStringLiteral("BRANCH-001"));
    }

    void theTimeZoneIsFixedOnceTheBranchHasActivity()
    {
        QFETCH(QString, activity);
        BranchFixture f;
        // Saved without an upload, so the empty outbox check after the refusal shows that the
        // refused save queued nothing.
        awaitTask(f.store.saveBranch(branch(QStringLiteral("BRANCH-002"), QStringLiteral("Denpasar")), false));
        // Checked before the insert, so the single activity row is what turns the answer from
        // false to true.
        QVERIFY(!awaitTask(f.store.hasBranchBusinessActivity(QStringLiteral("BRANCH-002"))));
        f.exec(activity);
        QVERIFY(awaitTask(f.store.hasBranchBusinessActivity(QStringLiteral("BRANCH-002"))));

        const Branch moved =
            branch(QStringLiteral("BRANCH-002"), QStringLiteral("Denpasar Baru"), QStringLiteral("Asia/Makassar"));
        // The whole save is refused: the new name is not stored either, as the next checks show.
        QCOMPARE(failureOf(f.store.saveBranch(moved)), kTimeZoneRefusal);
        const Row stored = f.firstRow(QStringLiteral("SELECT name, time_zone FROM branches WHERE id = 'BRANCH-002'"));
        QCOMPARE(stored.text("name"), QStringLiteral("Denpasar"));
        QCOMPARE(stored.text("time_zone"), QStringLiteral("Asia/Jakarta"));
        QVERIFY(f.outboxRow(QStringLiteral("MASTER-BRANCH-BRANCH-002")).isEmpty());

        // The same zone passes whatever the activity.
        awaitTask(f.store.saveBranch(branch(QStringLiteral("BRANCH-002"), QStringLiteral("Denpasar Baru"))));
        // With the zone unchanged, the rename goes through, so the lock applies only to changing
        // the zone.
        QCOMPARE(f.firstRow(QStringLiteral("SELECT name FROM branches WHERE id = 'BRANCH-002'")).text("name"),
                 QStringLiteral("Denpasar Baru"));
    }

    // A sale on BRANCH-001 does not lock BRANCH-002. Activity is counted per branch.
    void aBranchWithoutActivityMayChangeItsTimeZone()
    {
        BranchFixture f;
        awaitTask(f.store.saveBranch(branch(QStringLiteral("BRANCH-002"), QStringLiteral("Jayapura"))));
        f.exec(
            QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, total, item_count, "
                           "payment_method) VALUES ('S1', '2024-05-01T10:00:00.000', 'BRANCH-001', 'USR-001', "
                           "1000, 1, 'CASH')"));
        awaitTask(f.store.saveBranch(
            branch(QStringLiteral("BRANCH-002"), QStringLiteral("Jayapura"), QStringLiteral("Asia/Jayapura"))));
        QCOMPARE(f.firstRow(QStringLiteral("SELECT time_zone FROM branches WHERE id = 'BRANCH-002'")).text("time_zone"),
                 QStringLiteral("Asia/Jayapura"));
    }

    // BRANCH-001 is the main branch. The delete fails, the row stays active, and the upload queued
    // by the earlier save is kept.
    void theMainBranchCannotBeArchived()
    {
        BranchFixture f;
        awaitTask(f.store.saveBranch(branch(QStringLiteral("BRANCH-001"), QStringLiteral("Pusat"))));
        QCOMPARE(failureOf(f.store.deleteBranch(QStringLiteral("BRANCH-001"))),
                 QStringLiteral("Cabang utama tidak dapat diarsipkan"));
        QCOMPARE(f.count(QStringLiteral("branches"), QStringLiteral("id = 'BRANCH-001' AND active = 1")), 1);
        QVERIFY(!f.outboxRow(QStringLiteral("MASTER-BRANCH-BRANCH-001")).isEmpty());
    }

    // BRANCH-002 has two waiting rows, while BRANCH-003's single upload is already synced.
    // Archiving removes only the waiting rows and leaves the synced one. No audit row is written
    // for either archive.
    void archivingABranchDropsItsWaitingUploads()
    {
        BranchFixture f;
        awaitTask(f.store.saveBranch(branch(QStringLiteral("BRANCH-002"), QStringLiteral("Denpasar"))));
        // A second queue row for the same branch under another transaction id. It must disappear
        // too.
        f.queueRow(QStringLiteral("DELETE-BRANCH-BRANCH-002"));
        awaitTask(f.store.saveBranch(branch(QStringLiteral("BRANCH-003"), QStringLiteral("Ubud"))));
        f.exec(QStringLiteral(
            "UPDATE sync_queue SET status = 'synced' WHERE transaction_id = 'MASTER-BRANCH-BRANCH-003'"));

        awaitTask(f.store.deleteBranch(QStringLiteral("BRANCH-002")));
        awaitTask(f.store.deleteBranch(QStringLiteral("BRANCH-003")));
        QCOMPARE(f.count(QStringLiteral("branches"), QStringLiteral("active = 0")), 2);
        QVERIFY(f.outboxRow(QStringLiteral("MASTER-BRANCH-BRANCH-002")).isEmpty());
        QVERIFY(f.outboxRow(QStringLiteral("DELETE-BRANCH-BRANCH-002")).isEmpty());
        QVERIFY(!f.outboxRow(QStringLiteral("MASTER-BRANCH-BRANCH-003")).isEmpty());
        QCOMPARE(f.count(QStringLiteral("audit_log")), 0);
    }

    // Setting the picture path writes the column only and queues no upload.
    void setsTheBranchPicturePath()
    {
        BranchFixture f;
        awaitTask(f.store.updateBranchImagePath(QStringLiteral("BRANCH-001"), QStringLiteral("/pics/main.png")));
        QCOMPARE(f.firstRow(QStringLiteral("SELECT image_url FROM branches WHERE id = 'BRANCH-001'")).text("image_url"),
                 QStringLiteral("/pics/main.png"));
        QCOMPARE(f.count(QStringLiteral("sync_queue")), 0);
    }

    // Checks the profile, its PUT upload and the audit row it writes. A second save with no audit
    // and false then replaces the profile and adds nothing to either queue.
    void savesTheCompanyProfileWithItsUploadAndAudit()
    {
        BranchFixture f;
        // Before the first save the profile reads as an empty optional.
        QVERIFY(!awaitTask(f.store.companyProfile()));

        const CompanyProfileAudit audit{
            QStringLiteral("USR-001"),       QStringLiteral("BRANCH-001"), QStringLiteral("Mengubah profil perusahaan"),
            QStringLiteral("COMPANY"),       QStringLiteral("1"),          QStringLiteral("nama=Lama"),
            QStringLiteral("nama=Toko Maju")};
        awaitTask(f.store.saveCompanyProfile(profile(), audit));

        QCOMPARE(awaitTask(f.store.companyProfile()), std::optional<CompanyProfile>(profile()));
        const Row upload = f.outboxRow(QStringLiteral("COMPANY-PROFILE"));
        QCOMPARE(upload.text("endpoint"), QStringLiteral("/api/v1/company-profile"));
        QCOMPARE(upload.text("method"), QStringLiteral("PUT"));
        // The logo and QRIS image paths set by profile() are not part of the payload.
        QCOMPARE(upload.text("payload"),
                 QStringLiteral(R"({"name":"Toko Maju","legalName":"PT Toko Maju","address":"Jl. Merdeka 1",)"
                                R"("phone":"021-555","email":"info@maju.id","taxId":"01.111",)"
                                R"("receiptFooter":"Terima kasih atas kunjungan Anda","qrisMerchantName":"MAJU",)"
                                R"("qrisNmid":"ID123"})"));
        const Row row = f.firstRow(QStringLiteral("SELECT * FROM audit_log"));
        // occurred_at comes from the fixture's fake clock in local time.
        QCOMPARE(row.text("occurred_at"), f.nowLocal());
        QCOMPARE(row.text("actor_id"), QStringLiteral("USR-001"));
        QCOMPARE(row.text("branch_id"), QStringLiteral("BRANCH-001"));
        QCOMPARE(row.text("action"), QStringLiteral("COMPANY_CHANGE"));
        QCOMPARE(row.text("entity_type"), QStringLiteral("COMPANY"));
        QCOMPARE(row.text("entity_id"), QStringLiteral("1"));
        QCOMPARE(row.text("description"), QStringLiteral("Mengubah profil perusahaan"));
        QCOMPARE(row.text("before_value"), QStringLiteral("nama=Lama"));
        QCOMPARE(row.text("after_value"), QStringLiteral("nama=Toko Maju"));
        // Empty, because CompanyProfileAudit carries no reason.
        QCOMPARE(row.text("reason"), QString());
        // Each audit row gets a random (version 4) UUID as its remote id.
        QCOMPARE(QUuid::fromString(row.text("remote_id")).version(), QUuid::Random);

        CompanyProfile renamed = profile();
        renamed.name = QStringLiteral("Toko Maju Jaya");
        // Marking the row synced lets the last check tell whether the second save queued anything.
        // Its status is still synced afterwards.
        f.exec(QStringLiteral("UPDATE sync_queue SET status = 'synced'"));
        awaitTask(f.store.saveCompanyProfile(renamed, std::nullopt, false));
        QCOMPARE(awaitTask(f.store.companyProfile())->name, QStringLiteral("Toko Maju Jaya"));
        // Still one row: the second save replaces the profile instead of adding one.
        QCOMPARE(f.count(QStringLiteral("company_profile")), 1);
        QCOMPARE(f.count(QStringLiteral("audit_log")), 1);
        QCOMPARE(f.outboxRow(QStringLiteral("COMPANY-PROFILE")).text("status"), QStringLiteral("synced"));
    }

    // failInsertsInto makes inserts into the named table fail, and the failure text is SQLite's
    // disk-full message. The profile and its upload are both absent afterwards, so each save runs
    // in one transaction. The same holds for the branch row when the queue insert fails.
    void aFailedSaveLeavesNothingHalfWritten()
    {
        BranchFixture f;
        f.failInsertsInto(QStringLiteral("audit_log"));
        QCOMPARE(failureOf(f.store.saveCompanyProfile(
                     profile(),
                     CompanyProfileAudit{QStringLiteral("USR-001"), QStringLiteral("BRANCH-001"), QStringLiteral("d"),
                                         QStringLiteral("COMPANY"), QStringLiteral("1"), QString(), QString()})),
                 QStringLiteral("database or disk is full"));
        QVERIFY(!awaitTask(f.store.companyProfile()));
        QVERIFY(f.outboxRow(QStringLiteral("COMPANY-PROFILE")).isEmpty());

        f.failInsertsInto(QStringLiteral("sync_queue"));
        QCOMPARE(failureOf(f.store.saveBranch(branch(QStringLiteral("BRANCH-002"), QStringLiteral("Denpasar")))),
                 QStringLiteral("database or disk is full"));
        QCOMPARE(f.count(QStringLiteral("branches"), QStringLiteral("id = 'BRANCH-002'")), 0);
    }
};

TESSALY_TEST(BranchStoreTest)
#include "branch_store_test.moc"
