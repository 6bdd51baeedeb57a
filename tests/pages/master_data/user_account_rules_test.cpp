/*
 * Unit tests for the account rules behind the users page, written as QtTest data-driven slots.
 * They cover which PINs are accepted, how a new id comes from a timestamp, how a stored role maps
 * to a picker role, the guard that keeps at least one active manager, and the CSV import of
 * accounts. Import cases go through importOutcome, which turns either the imported list or the
 * AppError message into one string, so each case compares a single QString. Row numbers in import
 * errors count the header as row 1, so the first data row is reported as row 2.
 */
#include "pages/master_data/user_account_rules.h"

#include "core/app_error.h"
#include "data/files/master_csv.h"
#include "support/test_registry.h"

#include <QTest>

using namespace tessaly;

namespace {

// The complete column set for an import; the "no active column" case shows that leaving out one
// column fails the whole file.
const QString kHeader = QStringLiteral("id,name,pin,role,active\n");

// Gives every test account the name "Akun <id>" and an empty PIN; the rule tests only look at id,
// role and active flag.
Cashier account(const QString& id, const QString& role, bool active = true)
{
    return {id, QStringLiteral("Akun ") + id, QString(), role, active};
}

// The accounts of the CSV text, or the failure's message.
QString importOutcome(const QString& csv, const QList<Cashier>& accounts = {}, const QString& signedIn = "USR-ME")
{
    try {
        // A failure in either parsing or applying the rows lands in the catch below; signedIn
        // defaults to "USR-ME", which importRows lists as an existing account so that a row for it
        // is refused.
        const QList<Cashier> imported = userImportAccounts(readMasterCsv(csv), accounts, signedIn);
        QStringList ids;
        for (const Cashier& each : imported)
            ids.append(each.id + (each.active ? "+" : "-"));
        return ids.join(',');
    } catch (const AppError& error) {
        // The message is returned as it is, so a case must match its exact text, including the row
        // number.
        return error.message();
    }
}

QString invalidRow(int row)
{
    // The refusal text for one row; row is counted with the header as 1, so a duplicate on the
    // second data line gives invalidRow(3).
    return QStringLiteral("Baris %1 tidak valid. Periksa ID unik, nama, PIN, peran, dan status.").arg(row);
}

}  // namespace

class UserAccountRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pins_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::addColumn<bool>("accepted");
        // Six to twelve digits pass and five or thirteen fail; runs of one digit repeated, and
        // six-digit strictly ascending or descending runs, are refused.
        QTest::newRow("six digits") << "246810" << true;
        QTest::newRow("twelve digits") << "123456789012" << true;
        QTest::newRow("five digits") << "24681" << false;
        QTest::newRow("thirteen digits") << "1234567890123" << false;
        QTest::newRow("seven equal digits") << "7777777" << false;
        QTest::newRow("six zeros") << "000000" << false;
        QTest::newRow("six ones") << "111111" << false;
        QTest::newRow("ascending") << "123456" << false;
        QTest::newRow("descending") << "654321" << false;
        // Only the six-digit ascending run is pinned as refused; a seven-digit run passes.
        QTest::newRow("ascending and one more") << "1234567" << true;
        QTest::newRow("a letter") << "24681a" << false;
        // These characters are Unicode digits but are refused, so acceptance is limited to ASCII
        // 0–9.
        QTest::newRow("arabic-indic digits") << QString::fromUtf8("٢٤٦٨١٠") << false;
    }
    void pins()
    {
        QFETCH(QString, pin);
        QFETCH(bool, accepted);
        QCOMPARE(isAcceptablePin(pin), accepted);
    }

    void newIdsKeepTheLastSixDigitsOfTheMilliseconds()
    {
        // 1,734,000,123,456,789 µs is 1,734,000,123,456 ms; its last six digits are 123456, which
        // gives "USR-123456".
        const Timestamp now{std::chrono::microseconds(1'734'000'123'456'789)};
        QCOMPARE(newAccountId(now), QStringLiteral("USR-123456"));
    }

    void pickerRoles_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("picked");
        // Stored roles are matched after trimming and without regard to case, in English or in the
        // picker's own words; "kurir" and an empty role both fall back to "Kasir".
        QTest::newRow("owner") << "owner"
                               << "Pemilik";
        QTest::newRow("manager") << "MANAGER"
                                 << "Manajer";
        QTest::newRow("admin in capitals") << " ADMIN "
                                           << "Admin";
        QTest::newRow("unknown") << "kurir"
                                 << "Kasir";
        QTest::newRow("none") << ""
                              << "Kasir";
    }
    void pickerRoles()
    {
        QFETCH(QString, stored);
        QFETCH(QString, picked);
        QCOMPARE(pickerRoleOf(stored), picked);
    }

    void lastActiveManager_data()
    {
        QTest::addColumn<QString>("newRole");
        QTest::addColumn<bool>("newActive");
        QTest::addColumn<bool>("secondManager");
        QTest::addColumn<bool>("refused");
        // The edited admin is the only active manager, so demoting or deactivating it is refused,
        // while turning it into Pemilik keeps a manager and is allowed.
        QTest::newRow("demoted, alone") << "Kasir" << true << false << true;
        QTest::newRow("switched off, alone") << "Admin" << false << false << true;
        QTest::newRow("made owner, alone") << "Pemilik" << true << false << false;
        // With an active second owner the same changes pass; the inactive USR-O never counts.
        QTest::newRow("demoted, with a second") << "Kasir" << true << true << false;
        QTest::newRow("switched off, with a second") << "Admin" << false << true << false;
    }
    void lastActiveManager()
    {
        QFETCH(QString, newRole);
        QFETCH(bool, newActive);
        QFETCH(bool, secondManager);
        QFETCH(bool, refused);
        // The lower-case "admin" still counts as a manager role.
        const Cashier admin = account("USR-A", "admin");
        QList<Cashier> accounts{admin, account("USR-K", "Kasir"), account("USR-O", "Pemilik", false)};
        if (secondManager)
            accounts.append(account("USR-O2", " owner "));
        // True means the change would leave no active manager, so the edit must be refused.
        QCOMPARE(removesLastActiveManager(admin, newRole, newActive, accounts), refused);
    }

    void importRows_data()
    {
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("outcome");
        // The active column accepts "TRUE" and "false" in any case; Gudang is an importable role.
        QTest::newRow("valid rows") << kHeader + "K1,Ani,246810,Kasir,TRUE\nG1,Budi,975310,Gudang,false\n"
                                    << "K1+,G1-";
        QTest::newRow("only the header") << kHeader << "File tidak berisi pengguna.";
        QTest::newRow("no active column") << "id,name,pin,role\nK1,Ani,246810,Kasir\n"
                                          << "Kolom template pengguna belum lengkap.";
        // The second row with id K1 (row 3) is the one reported, not the first.
        QTest::newRow("repeated id") << kHeader + "K1,Ani,246810,Kasir,true\nK1,Budi,975310,Kasir,true\n"
                                     << invalidRow(3);
        // Unlike stored roles, imported roles must be spelled exactly; lower-case kasir and every
        // manager role (Admin, Pemilik, Manajer) are refused.
        QTest::newRow("lower-case kasir") << kHeader + "K1,Ani,246810,kasir,true\n" << invalidRow(2);
        QTest::newRow("admin") << kHeader + "K1,Ani,246810,Admin,true\n" << invalidRow(2);
        QTest::newRow("owner") << kHeader + "K1,Ani,246810,Pemilik,true\n" << invalidRow(2);
        QTest::newRow("manager") << kHeader + "K1,Ani,246810,Manajer,true\n" << invalidRow(2);
        // Only true/false spellings are accepted for the active column.
        QTest::newRow("active yes") << kHeader + "K1,Ani,246810,Kasir,ya\n" << invalidRow(2);
        QTest::newRow("weak pin") << kHeader + "K1,Ani,111111,Kasir,true\n" << invalidRow(2);
        // A name of a single space counts as empty once trimmed.
        QTest::newRow("no name") << kHeader + "K1, ,246810,Kasir,true\n" << invalidRow(2);
        // Every value is trimmed before checking, so " False " becomes inactive and Supervisor is
        // accepted.
        QTest::newRow("trimmed values") << kHeader + " K1 , Ani , 246810 , Supervisor , False \n"
                                        << "K1-";
        // The signed-in account may not be changed through an import, even when it is the second
        // row of a file that is otherwise valid.
        QTest::newRow("the signed-in account") << kHeader + "K1,Ani,246810,Kasir,true\nUSR-ME,Saya,975310,Kasir,true\n"
                                               << invalidRow(3);
        // USR-O is an existing Pemilik account, which an import may not overwrite, even though it
        // is inactive.
        QTest::newRow("an owner's account") << kHeader + "USR-O,Pemilik Lama,246810,Kasir,true\n" << invalidRow(2);
        // USR-A is the only active admin, so importing it as Kasir would leave no active manager.
        QTest::newRow("the last active admin") << kHeader + "USR-A,Admin,246810,Kasir,true\n" << invalidRow(2);
    }
    void importRows()
    {
        QFETCH(QString, csv);
        QFETCH(QString, outcome);
        // The existing accounts: the signed-in USR-ME, an inactive owner USR-O and the single
        // active admin USR-A.
        const QList<Cashier> accounts{account("USR-ME", "Kasir"), account("USR-O", "Pemilik", false),
                                      account("USR-A", "Admin")};
        QCOMPARE(importOutcome(csv, accounts), outcome);
    }

    void aSecondAdminMayBeDemotedOnlyOnce()
    {
        const QList<Cashier> accounts{account("USR-A1", "Admin"), account("USR-A2", "admin")};
        // One of two active admins can be demoted by itself, but demoting both in one file fails
        // at the second row, so the guard counts the changes already made earlier in the same
        // file.
        QCOMPARE(importOutcome(kHeader + "USR-A1,Satu,246810,Kasir,true\n", accounts), QStringLiteral("USR-A1+"));
        QCOMPARE(importOutcome(kHeader + "USR-A1,Satu,246810,Kasir,true\nUSR-A2,Dua,975310,Kasir,true\n", accounts),
                 invalidRow(3));
    }
};

TESSALY_TEST(UserAccountRulesTest)
#include "user_account_rules_test.moc"
