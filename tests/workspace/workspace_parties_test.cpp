/*
 * Tests the workspace's party features: role-based discount limits and approvers, customer and
 * supplier balances, and stored party photos. Balances come from two scripted fake-server
 * endpoints when the reply is usable; otherwise they come from local books seeded by
 * addLocalBooks, which puts a receivable in the database and purchases into the window's data.
 * Photos are written from a generated image, and their paths are checked in the settings.
 */
#include "core/app_error.h"
#include "core/timestamp.h"
#include "support/await_task.h"
#include "support/eventually.h"
#include "support/test_registry.h"
#include "workspace_fixture.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The two endpoints the balance fetch calls for the fixture's branch; tests script their answers
// and count requests to them.
const QString kBranchInvoices = QStringLiteral("/api/v1/financial/customer-invoices?branchId=BRANCH-001");
const QString kBranchBills = QStringLiteral("/api/v1/financial/supplier-bills?branchId=BRANCH-001");

Cashier accountWithRole(const QString& id, const QString& role)
{
    // A cashier whose name is built from the id; only the id and the role matter to the approver
    // test.
    return Cashier{id, QStringLiteral("Nama ") + id, QString(), role, true};
}

Purchase purchase(const QString& id, const QString& supplierId, qint64 total, qint64 paid)
{
    Purchase result;
    result.id = id;
    result.supplierId = supplierId;
    result.total = total;
    result.paid = paid;
    return result;
}

// One unpaid purchase with its receivable (P1) and one without (P2), both of supplier S1.
void addLocalBooks(WorkspaceFixture& f, Workspace& workspace)
{
    // The local books give S1 50000: the 40000 receivable of P1, plus the 15000 − 5000 = 10000
    // still owed on P2. P1 is counted once, through its receivable, and not again as a purchase.
    f.sql(
        QStringLiteral("INSERT INTO receivables (id, party_type, party_id, source_type, source_id, amount, paid, "
                       "status, created_at) VALUES ('R1', 'SUPPLIER', 'S1', 'PURCHASE', 'P1', 40000, 0, 'open', "
                       "'2025-01-01T00:00:00.000')"));
    workspace.update([](WorkspaceData& data) {
        data.purchaseList = {purchase("P1", "S1", 40000, 0), purchase("P2", "S1", 15000, 5000)};
    });
}

QString writePicture(const QString& folder, const QString& name)
{
    // 1600 pixels wide, so the saved photo's expected width of 1024 shows that saving scales the
    // picture down.
    QImage picture(1600, 900, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    const QString path = QDir(folder).filePath(name);
    picture.save(path);
    return path;
}

}  // namespace

class WorkspacePartiesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The stored role is matched ignoring case and surrounding spaces ("owner", " Manajer "), and
    // a role outside the table ("Tamu") gets the lowest limit, 5.
    void discountLimitsFollowTheRole_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("limit");
        QTest::newRow("pemilik") << "Pemilik" << 100;
        QTest::newRow("owner") << "owner" << 100;
        QTest::newRow("admin") << "Admin" << 20;
        QTest::newRow("supervisor") << "Supervisor" << 20;
        QTest::newRow("manajer") << " Manajer " << 20;
        QTest::newRow("gudang") << "Gudang" << 10;
        QTest::newRow("akuntansi") << "Akuntansi" << 10;
        QTest::newRow("kasir") << "Kasir" << 5;
        QTest::newRow("other") << "Tamu" << 5;
    }

    void discountLimitsFollowTheRole()
    {
        QFETCH(QString, stored);
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-009"), stored);
        QTEST(workspace->maximumDiscountPercent(), "limit");
    }

    void approversAreOtherUsersWithAnApprovingStoredRole()
    {
        // The signed-in USR-001 is never its own approver. Of the others, only the supervisor and
        // owner roles approve (matched ignoring case), so Manajer, Kasir and " admin" are left
        // out.
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        workspace->update([](WorkspaceData& data) {
            data.userList = {accountWithRole("USR-001", "Admin"),      accountWithRole("USR-002", "Manajer"),
                             accountWithRole("USR-003", "SUPERVISOR"), accountWithRole("USR-004", "Kasir"),
                             accountWithRole("USR-005", "Owner"),      accountWithRole("USR-006", " admin")};
        });
        QStringList ids;
        for (const Cashier& approver : workspace->discountApprovers())
            ids.append(approver.id);
        QCOMPARE(ids, QStringList({"USR-003", "USR-005"}));
    }

    void balancesFromTheServerCarryTheServerMark()
    {
        // C1 owes 50000 + (25000 − 10000) = 65000, the VOID invoice not counted, and S1 owes 7000.
        // The "#server" entry of 1 marks figures that came from the server.
        WorkspaceFixture f;
        f.signInOnServer();
        f.server.script("GET", kBranchInvoices,
                        FakeAnswer::json(200, R"([{"customerId":"C1","amount":50000,"paidAmount":0},
                            {"customerId":"C1","amount":25000,"paidAmount":10000,"status":"open"},
                            {"customerId":"C1","amount":9000,"paidAmount":0,"status":"VOID"}])"));
        f.server.script("GET", kBranchBills, FakeAnswer::json(200, R"([{"supplierId":"S1","amount":7000}])"));
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        const PartyBalances balances = awaitTask(workspace->fetchPartyBalances());
        QCOMPARE(balances, PartyBalances({{"CUSTOMER:C1", 65000}, {"SUPPLIER:S1", 7000}, {"#server", 1}}));
    }

    void unusableRepliesFallBackToTheLocalBooks_data()
    {
        // Three unusable replies: an object instead of a list, a list with one non-numeric amount,
        // and status 500.
        QTest::addColumn<QByteArray>("invoices");
        QTest::addColumn<int>("status");
        QTest::newRow("no list") << QByteArray(R"({"items":[]})") << 200;
        QTest::newRow("amount no number") << QByteArray(R"([{"customerId":"C1","amount":5000},
            {"customerId":"C2","amount":"lima"}])")
                                          << 200;
        QTest::newRow("refused") << QByteArray("[]") << 500;
    }

    void unusableRepliesFallBackToTheLocalBooks()
    {
        // In every case the whole reply is set aside, even its good C1 row, and the result is the
        // local 50000 for S1.
        QFETCH(QByteArray, invoices);
        QFETCH(int, status);
        WorkspaceFixture f;
        f.signInOnServer();
        f.server.script("GET", kBranchInvoices, FakeAnswer::json(status, invoices));
        f.server.script("GET", kBranchBills, FakeAnswer::json(200, "[]"));
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        addLocalBooks(f, *workspace);
        const PartyBalances balances = awaitTask(workspace->fetchPartyBalances());
        // The server's C1 row is not kept beside the local figures.
        QCOMPARE(balances, PartyBalances({{"SUPPLIER:S1", 50000}}));
    }

    void offlineAPurchaseWithAReceivableCountsOnce()
    {
        // Without a server sign-in nothing is requested, and the local books give the same 50000
        // for S1.
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Kasir"));
        addLocalBooks(f, *workspace);
        const PartyBalances balances = awaitTask(workspace->fetchPartyBalances());
        QCOMPARE(balances, PartyBalances({{"SUPPLIER:S1", 50000}}));
        QVERIFY(f.server.requests().isEmpty());
    }

    void oneFetchServesEveryReaderUntilTheNextLoad()
    {
        // Two fetches started together and a third after they finish share one request to each
        // endpoint. load() drops the kept result, so the newly scripted 300 is fetched with a
        // second request.
        WorkspaceFixture f;
        f.signInOnServer();
        f.server.script("GET", kBranchInvoices, FakeAnswer::json(200, R"([{"customerId":"C1","amount":100}])"));
        f.server.script("GET", kBranchBills, FakeAnswer::json(200, "[]"));
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        auto first = workspace->partyBalances();
        auto second = workspace->partyBalances();
        QCOMPARE(awaitTask(std::move(first)).value("CUSTOMER:C1"), 100);
        QCOMPARE(awaitTask(std::move(second)).value("CUSTOMER:C1"), 100);
        QCOMPARE(awaitTask(workspace->partyBalances()).value("CUSTOMER:C1"), 100);
        QCOMPARE(f.server.requestsTo(kBranchInvoices).size(), 1);
        QCOMPARE(f.server.requestsTo(kBranchBills).size(), 1);

        awaitTask(workspace->load());
        f.server.script("GET", kBranchInvoices, FakeAnswer::json(200, R"([{"customerId":"C1","amount":300}])"));
        QCOMPARE(awaitTask(workspace->partyBalances()).value("CUSTOMER:C1"), 300);
        QCOMPARE(f.server.requestsTo(kBranchInvoices).size(), 2);
    }

    void savingAPhotoWritesTheFileThenTheSettings()
    {
        // The stored path is built from the support folder, the party type, the clock's time in
        // microseconds and a .jpg suffix, in native separators. The conflict setting is set to an
        // empty string, and once the file is removed partyPhoto finds nothing.
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        const QString support = f.folder.platform().services.supportDir;
        const QString picture = writePicture(f.folder.path(), QStringLiteral("wajah.png"));
        awaitTask(workspace->savePartyPhoto(QStringLiteral("customer"), QStringLiteral("C1"), picture));

        const QString expected =
            QDir::toNativeSeparators(support + QStringLiteral("/party-photos/customer-") +
                                     QString::number(epochMicros(f.clock.now())) + QStringLiteral(".jpg"));
        QCOMPARE(f.setting(QStringLiteral("customer_photo_C1")), expected);
        QCOMPARE(f.setting(QStringLiteral("customer_photo_conflict_C1")), QString());
        QCOMPARE(QImage(expected).width(), 1024);
        QCOMPARE(awaitTask(workspace->partyPhoto(QStringLiteral("customer"), QStringLiteral("C1"))), expected);

        QFile::remove(expected);
        QCOMPARE(awaitTask(workspace->partyPhoto(QStringLiteral("customer"), QStringLiteral("C1"))), std::nullopt);
    }

    void aRefusedPictureChangesNoSetting()
    {
        // The file has a .png name but text inside. Saving throws FormatError before either
        // setting is written, so both stay absent rather than empty.
        WorkspaceFixture f;
        const auto workspace = f.open(QStringLiteral("USR-001"), QStringLiteral("Admin"));
        const QString notAPicture = QDir(f.folder.path()).filePath(QStringLiteral("catatan.png"));
        QFile file(notAPicture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("bukan gambar");
        file.close();
        try {
            awaitTask(workspace->savePartyPhoto(QStringLiteral("supplier"), QStringLiteral("S1"), notAPicture));
            QFAIL("the picture was accepted");
        } catch (const FormatError& error) {
            QCOMPARE(error.message(), "Foto tidak dapat dibaca. Pilih JPEG, PNG, atau WebP.");
        }
        QCOMPARE(f.setting(QStringLiteral("supplier_photo_S1")), std::nullopt);
        QCOMPARE(f.setting(QStringLiteral("supplier_photo_conflict_S1")), std::nullopt);
    }
};

TESSALY_TEST(WorkspacePartiesTest)
#include "workspace_parties_test.moc"
