/*
 * Tests AccountStore against a real LocalDatabase in a temporary data folder. The areas covered
 * are PIN sign-in (including rewriting older stored PIN forms into the pbkdf2 form), saving
 * accounts, listing them, role updates from the cloud, and guarded removal. Each test builds its
 * own AccountFixture. Its helpers write and read the cashiers table directly through the
 * database's run queue, so setup bypasses the store's PIN handling and the results can be checked
 * column by column afterwards. Every store call is awaited with awaitTask before the next
 * assertion, so nothing overlaps.
 */
#include "data/database/account_store.h"
#include "core/app_error.h"
#include "core/fake_clock.h"
#include "data/database/audit_writer.h"
#include "data/database/local_database.h"
#include "data/database/pin_storage.h"
#include "support/await_task.h"
#include "support/temp_data_folder.h"
#include "support/test_registry.h"

#include <QCryptographicHash>
#include <QTest>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// Exact message of the StateError that removeUnusedCashier raises for an account with history. The
// comparison is exact, so a change to the store's wording must be copied here.
const QString kHistoryRefusal =
    QStringLiteral("Akun memiliki riwayat transaksi/audit/shift dan tidak dapat dihapus; nonaktifkan akun.");
// The single account id that most tests write, sign in with and read back.
const QString kAccountId = QStringLiteral("USR-100");

// Builds a PIN in the older sha256 form: the "$sha256$" prefix, the salt, a dollar sign, then the
// base64 SHA-256 digest of "salt:pin". For example, salt "garam" and PIN "2468" hash the UTF-8
// text "garam:2468".
QString sha256Form(const QString& salt, const QString& pin)
{
    const QByteArray digest =
        QCryptographicHash::hash((salt + QLatin1Char(':') + pin).toUtf8(), QCryptographicHash::Sha256);
    return QStringLiteral("$sha256$") + salt + QLatin1Char('$') + QString::fromLatin1(digest.toBase64());
}

// Members are initialised in declaration order, and that order is required. The database uses the
// folder's platform services and the clock, and the store uses the database, so reordering these
// fields would hand them unconstructed objects.
struct AccountFixture {
    TempDataFolder folder;
    FakeClock clock;
    LocalDatabase database{folder.platform().services, clock, QStringLiteral("482913")};
    AccountStore store{database};

    // Runs one statement on the database's connection and blocks until it finishes. The arguments
    // bind positionally to ?1, ?2 and so on.
    void execute(const QString& sql, const QList<SqlValue>& arguments = {})
    {
        awaitTask(database.run([sql, arguments](Connection& connection) { connection.execute(sql, arguments); }));
    }

    // Writes the row as it is, without the store's PIN handling.
    void insertAccount(const QString& id, const QString& storedPin, qint64 active = 1, const QString& name = {})
    {
        // INSERT OR REPLACE lets a test overwrite a row with the same id. The role is always
        // written as 'Kasir', and an empty name falls back to the id itself.
        execute(QStringLiteral("INSERT OR REPLACE INTO cashiers (id, name, pin, role, active) VALUES (?1, ?2, ?3, "
                               "'Kasir', ?4)"),
                {id, name.isEmpty() ? id : name, storedPin, active});
    }

    // Returns the raw row, or nullopt when no row has that id. This lets tests check both that a
    // row is absent and what its stored columns hold.
    std::optional<Row> account(const QString& id)
    {
        const QList<Row> rows = awaitTask(database.run([id](Connection& connection) {
            return connection.query(QStringLiteral("SELECT id, name, pin, role, active FROM cashiers WHERE id = ?1"),
                                    {id});
        }));
        return rows.isEmpty() ? std::nullopt : std::optional<Row>(rows.first());
    }

    // Dereferences the optional without checking it, so call this only for an id that is known to
    // exist.
    QString storedPin(const QString& id) { return account(id)->text(QStringLiteral("pin")); }
};

}  // namespace

class AccountStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the stored PIN form, the active flag, the typed PIN, whether sign-in
    // succeeds, and whether the stored PIN must be rewritten to pbkdf2. Older sha256 and plain
    // forms are rewritten only after a correct PIN. The current form is never rewritten, and
    // inactive accounts fail even with the right PIN.
    void authenticateCashier_data()
    {
        QTest::addColumn<QString>("stored");  // "<pbkdf2:PIN>" stands for hashPin(PIN)
        QTest::addColumn<qint64>("active");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("signsIn");
        QTest::addColumn<bool>("rewritten");
        const QString sha = sha256Form(QStringLiteral("garam"), QStringLiteral("2468"));
        QTest::newRow("sha256, right PIN: upgraded") << sha << qint64(1) << "2468" << true << true;
        QTest::newRow("sha256, wrong PIN") << sha << qint64(1) << "2469" << false << false;
        QTest::newRow("plain, exact PIN: upgraded") << "1357" << qint64(1) << "1357" << true << true;
        // Plain PINs are compared exactly at sign-in: the typed value "1357 " does not match the
        // stored "1357", and the failed attempt leaves the row as it was.
        QTest::newRow("plain, trailing blank") << "1357" << qint64(1) << "1357 " << false << false;
        QTest::newRow("current form, right PIN") << "<pbkdf2:9876>" << qint64(1) << "9876" << true << false;
        QTest::newRow("current form, wrong PIN") << "<pbkdf2:9876>" << qint64(1) << "6789" << false << false;
        QTest::newRow("inactive, right PIN") << "<pbkdf2:9876>" << qint64(0) << "9876" << false << false;
        QTest::newRow("inactive plain, right PIN") << "1357" << qint64(0) << "1357" << false << false;
        // An empty stored PIN never matches, not even an empty typed PIN.
        QTest::newRow("no PIN kept here, empty typed") << "" << qint64(1) << "" << false << false;
    }

    void authenticateCashier()
    {
        QFETCH(QString, stored);
        QFETCH(qint64, active);
        QFETCH(QString, typed);
        QFETCH(bool, signsIn);
        QFETCH(bool, rewritten);
        // Expands the placeholder into a real hash. mid(8) drops the eight characters of
        // "<pbkdf2:" and chopped(1) drops the closing ">", so "<pbkdf2:9876>" becomes "9876",
        // which hashPin turns into a current-form stored value.
        if (stored.startsWith(QLatin1String("<pbkdf2:")))
            stored = hashPin(stored.mid(8).chopped(1));
        AccountFixture fixture;
        fixture.insertAccount(kAccountId, stored, active);

        QCOMPARE(awaitTask(fixture.store.authenticateCashier(kAccountId, typed)), signsIn);

        const QString after = fixture.storedPin(kAccountId);
        // A rewritten PIN must start with $pbkdf2$ and match the typed PIN. A second sign-in must
        // also succeed, which shows the rewrite leaves the account usable. In every other case the
        // stored value must be unchanged character for character, including after failed attempts.
        if (rewritten) {
            QVERIFY(after.startsWith(QLatin1String("$pbkdf2$")));
            QVERIFY(matchPin(typed, after).matches);
            QVERIFY(awaitTask(fixture.store.authenticateCashier(kAccountId, typed)));
        } else {
            QCOMPARE(after, stored);
        }
    }

    // An id with no row gives false rather than an error.
    void authenticateUnknownAccount()
    {
        AccountFixture fixture;
        QVERIFY(!awaitTask(fixture.store.authenticateCashier(QStringLiteral("USR-404"), QStringLiteral("1234"))));
    }

    // saveCashier trims the PIN before hashing. " 4321 " is stored as a pbkdf2 hash that contains
    // no plain digits, and "4321" then signs in.
    void saveCashierHashesOrKeepsThePin()
    {
        AccountFixture fixture;
        awaitTask(fixture.store.saveCashier(
            {kAccountId, QStringLiteral("Sari"), QStringLiteral(" 4321 "), QStringLiteral("Kasir"), true}));
        const QString hashed = fixture.storedPin(kAccountId);
        QVERIFY(hashed.startsWith(QLatin1String("$pbkdf2$")));
        QVERIFY(!hashed.contains(QLatin1String("4321")));
        QVERIFY(awaitTask(fixture.store.authenticateCashier(kAccountId, QStringLiteral("4321"))));

        // Editing with a blank PIN changes the rest and keeps the hash.
        awaitTask(fixture.store.saveCashier(
            {kAccountId, QStringLiteral("Sari W."), QStringLiteral("  "), QStringLiteral("Supervisor"), false}));
        const Row row = *fixture.account(kAccountId);
        QCOMPARE(row.text(QStringLiteral("pin")), hashed);
        QCOMPARE(row.text(QStringLiteral("name")), QStringLiteral("Sari W."));
        QCOMPARE(row.text(QStringLiteral("role")), QStringLiteral("Supervisor"));
        // The active flag false is stored as the integer 0.
        QCOMPARE(row.integer(QStringLiteral("active")), 0);

        // A hashed form passes unchanged (trimmed).
        const QString sha = sha256Form(QStringLiteral("garam"), QStringLiteral("2468"));
        // The leading space is trimmed and the sha256 form is kept exactly as given, not rehashed.
        // Only sign-in rewrites older forms.
        awaitTask(fixture.store.saveCashier(
            {kAccountId, QStringLiteral("Sari"), QLatin1Char(' ') + sha, QStringLiteral("Kasir"), true}));
        QCOMPARE(fixture.storedPin(kAccountId), sha);
    }

    // Both an empty PIN and a PIN of only whitespace count as no PIN for a new account.
    void saveCashierRefusesANewAccountWithoutPin_data()
    {
        QTest::addColumn<QString>("pin");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << " \t ";
    }

    // A new account without a PIN must raise ArgumentError with the fixed message and must write
    // no row.
    void saveCashierRefusesANewAccountWithoutPin()
    {
        QFETCH(QString, pin);
        AccountFixture fixture;
        try {
            awaitTask(
                fixture.store.saveCashier({kAccountId, QStringLiteral("Budi"), pin, QStringLiteral("Kasir"), true}));
            QFAIL("saved");
        } catch (const ArgumentError& error) {
            QCOMPARE(error.message(), QStringLiteral("PIN wajib diisi untuk akun baru."));
        }
        // Confirms that the refused save left no partial row behind.
        QVERIFY(!fixture.account(kAccountId));
    }

    void blankPinKeepsTheEmptyPinOfAServerAccount()
    {
        // An account pulled from the server without a PIN on this device stays unusable until a PIN is set.
        AccountFixture fixture;
        // Seeds the account directly with an empty PIN, as the server would leave it.
        fixture.insertAccount(kAccountId, QString());
        awaitTask(
            fixture.store.saveCashier({kAccountId, QStringLiteral("Budi"), QString(), QStringLiteral("Kasir"), true}));
        // Saving an existing account with a blank PIN keeps the empty PIN instead of refusing. The
        // refusal in the previous test applies only when no row exists yet.
        QCOMPARE(fixture.storedPin(kAccountId), QString());
        QVERIFY(!awaitTask(fixture.store.authenticateCashier(kAccountId, QString())));
    }

    // cashiers() returns every account, inactive ones included, ordered by name rather than id.
    // The ids USR-3, USR-1 and USR-2, inserted with names Citra, Agus and Budi, come back as Agus,
    // Budi, Citra.
    void cashiersListsEveryAccountByName()
    {
        AccountFixture fixture;
        // Clears any accounts already in the fresh database so the count of three is exact.
        fixture.execute(QStringLiteral("DELETE FROM cashiers"));
        fixture.insertAccount(QStringLiteral("USR-3"), QStringLiteral("x"), 1, QStringLiteral("Citra"));
        fixture.insertAccount(QStringLiteral("USR-1"), QStringLiteral("y"), 0, QStringLiteral("Agus"));
        fixture.insertAccount(QStringLiteral("USR-2"), QStringLiteral("z"), 1, QStringLiteral("Budi"));

        const QList<Cashier> accounts = awaitTask(fixture.store.cashiers());
        QCOMPARE(accounts.size(), 3);
        // Compares the whole Cashier: the raw stored PIN "y" is returned unchanged, and active 0
        // becomes false.
        QCOMPARE(accounts[0], (Cashier{QStringLiteral("USR-1"), QStringLiteral("Agus"), QStringLiteral("y"),
                                       QStringLiteral("Kasir"), false}));
        QCOMPARE(accounts[1].name, QStringLiteral("Budi"));
        QCOMPARE(accounts[2].name, QStringLiteral("Citra"));
    }

    // Role updates from the cloud apply only to active rows. The inactive row keeps 'Kasir', and
    // an unknown id neither fails nor creates a row.
    void updateCashierRoleFromCloudOnlyForActiveAccounts()
    {
        AccountFixture fixture;
        fixture.insertAccount(QStringLiteral("USR-A"), QStringLiteral("x"), 1);
        fixture.insertAccount(QStringLiteral("USR-I"), QStringLiteral("x"), 0);

        awaitTask(fixture.store.updateCashierRoleFromCloud(QStringLiteral("USR-A"), QStringLiteral("Manajer")));
        awaitTask(fixture.store.updateCashierRoleFromCloud(QStringLiteral("USR-I"), QStringLiteral("Manajer")));
        awaitTask(fixture.store.updateCashierRoleFromCloud(QStringLiteral("USR-404"), QStringLiteral("Manajer")));

        QCOMPARE(fixture.account(QStringLiteral("USR-A"))->text(QStringLiteral("role")), QStringLiteral("Manajer"));
        QCOMPARE(fixture.account(QStringLiteral("USR-I"))->text(QStringLiteral("role")), QStringLiteral("Kasir"));
        QVERIFY(!fixture.account(QStringLiteral("USR-404")));
    }

    // The four cases are: no history, a sale, an audit entry naming the account, and an open cash
    // shift.
    void removeUnusedCashierRefusesAccountsWithHistory_data()
    {
        QTest::addColumn<QString>("history");
        QTest::newRow("none") << "";
        QTest::newRow("sale") << "sale";
        QTest::newRow("audit actor only") << "audit";
        QTest::newRow("cash shift") << "shift";
    }

    void removeUnusedCashierRefusesAccountsWithHistory()
    {
        QFETCH(QString, history);
        AccountFixture fixture;
        fixture.insertAccount(kAccountId, QStringLiteral("x"));
        if (history == QLatin1String("sale"))
            fixture.execute(QStringLiteral("INSERT INTO sales_history (id, occurred_at, branch_id, cashier_id, total, "
                                           "item_count, payment_method) VALUES ('S-1', '2024-05-01T10:00:00.000', "
                                           "'BRANCH-001', ?1, 1000, 1, 'CASH')"),
                            {kAccountId});
        // Writes the audit entry through writeAudit with the account as both actor and entity,
        // which is the only link to the account in this case.
        if (history == QLatin1String("audit"))
            awaitTask(fixture.database.run([](Connection& connection) {
                writeAudit(connection,
                           {QStringLiteral("2024-05-01T10:00:00.000"), kAccountId, QStringLiteral("BRANCH-001"),
                            QStringLiteral("LOGIN"), QStringLiteral("user"), kAccountId, QStringLiteral("Masuk")});
            }));
        if (history == QLatin1String("shift"))
            fixture.execute(QStringLiteral("INSERT INTO cash_shifts (id, branch_id, cashier_id, opened_at, "
                                           "opening_cash, status) VALUES ('SH-1', 'BRANCH-001', ?1, "
                                           "'2024-05-01T08:00:00.000', 0, 'OPEN')"),
                            {kAccountId});
        // Another account's history does not count.
        fixture.execute(
            QStringLiteral("INSERT INTO cash_shifts (id, branch_id, cashier_id, opened_at, opening_cash, "
                           "status) VALUES ('SH-0', 'BRANCH-001', 'USR-001', '2024-05-01', 0, 'OPEN')"));

        // Every case except "none" has history, so the expectations below flip on this flag.
        const bool hasHistory = !history.isEmpty();
        QCOMPARE(awaitTask(fixture.store.cashierHasHistory(kAccountId)), hasHistory);

        // refusal stays empty when removal succeeds. With history, the StateError carries
        // kHistoryRefusal and the row stays; without history, the row is deleted.
        QString refusal;
        try {
            awaitTask(fixture.store.removeUnusedCashier(kAccountId));
        } catch (const StateError& error) {
            refusal = error.message();
        }
        QCOMPARE(refusal, hasHistory ? kHistoryRefusal : QString());
        QCOMPARE(fixture.account(kAccountId).has_value(), hasHistory);
    }

    // Removing an id that has no row completes without error and leaves the other accounts alone.
    // USR-001 must already be present in a fresh database for the check below to pass.
    void removeUnusedCashierOfUnknownIdIsNoError()
    {
        AccountFixture fixture;
        awaitTask(fixture.store.removeUnusedCashier(QStringLiteral("USR-404")));
        QVERIFY(fixture.account(QStringLiteral("USR-001")));
    }
};

TESSALY_TEST(AccountStoreTest)
#include "account_store_test.moc"
