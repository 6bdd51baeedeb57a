/*
 * Tests the backup store's plain copies, encrypted envelopes, their verification and restore, and
 * the helper that reads SQLite integrity-check rows. Each test uses a fresh BackupFixture whose
 * fixed clock makes backup names and timestamps predictable. Failures are read with failureOf and
 * compared with the exact user-facing message, so a change of wording fails these tests. Most
 * tests also check fixture.temporaryEntries() afterwards, which requires that success and failure
 * alike remove every intermediate file.
 */
#include "data/database/backup_store.h"

#include "backup_test_fixture.h"
#include "core/json.h"
#include "data/database/backup_validation.h"
#include "data/database/sqlite/transaction.h"
#include "support/test_registry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSemaphore>
#include <QTest>

#include <nlohmann/json.hpp>

using namespace tessaly;
using namespace tessaly::testing;

namespace {

// The exact messages expected for a wrong password and for a password under eight characters; they
// are compared verbatim.
const QString kWrongPassword = QStringLiteral("Kata sandi salah atau file backup rusak");
const QString kShortPassword = QStringLiteral("Kata sandi backup minimal 8 karakter");
// The fake clock's start, 2023-11-14T22:13:20Z, in Jakarta.
const QString kBackupName = QStringLiteral("tessaly-pos-backup-2023-11-15T05-13-20.000.db");

QStringList productIds(const QString& path)
{
    // The file is opened read-only, so reading the ids cannot change the backup under test.
    const auto connection = Connection::openReadOnly(path);
    auto reading = connection->run([](Connection& c) {
        QStringList ids;
        for (const Row& row : c.query(QStringLiteral("SELECT id FROM products ORDER BY id")))
            ids.append(row.text(QStringLiteral("id")));
        // The connection is closed inside the job, before the ids are handed back, so the file is
        // not left open once the task completes.
        c.close();
        return ids;
    });
    return awaitTask(std::move(reading));
}

Json readEnvelope(const QString& path)
{
    return parseJson(fileBytes(path));
}

// Truncate matters when the new JSON is shorter than the old one; without it, stale bytes from the
// tail of the old envelope would remain after the new text.
void writeEnvelope(const QString& path, const Json& envelope)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(toJsonBytes(envelope));
}

QByteArray bulkBytes(BackupFixture& fixture)
{
    // Takes column 0 of the first row; std::get throws if the stored value is not a byte array.
    return std::get<QByteArray>(fixture.query(QStringLiteral("SELECT data FROM bulk")).constFirst().valueAt(0));
}

// The order matters: refusedBackups treats every value from EnvelopeNotJson onward as an encrypted
// .tslybak file, so new plain cases belong before it and new envelope cases after it.
enum class BadBackup {
    Version3,
    Version38,
    WithoutPaymentMethod,
    Missing,
    Empty,
    NotSqlite,
    Malformed,
    EnvelopeNotJson,
    EnvelopeOfOtherFormat,
    EmptyEnvelope,
    EnvelopeCutShort
};

}  // namespace

// Lets QTest data columns and QFETCH carry BadBackup values.
Q_DECLARE_METATYPE(BadBackup)

class BackupStoreTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An apostrophe in the target folder name must survive path handling; the copy must hold a row
    // inserted just before it, and progress must run from Copying at 0.0 to 1.0.
    void plainCopyIntoAFolderWithAQuote()
    {
        BackupFixture fixture;
        fixture.execute(QStringLiteral("INSERT INTO products (id, name, price) VALUES ('P-BARU', 'Kopi', 7000)"));
        const QString folder = fixture.pathOf(QStringLiteral("Toko O'Brien/cadangan"));
        QList<BackupProgress> steps;
        const QString path =
            awaitTask(fixture.store.backupTo(folder, [&steps](const BackupProgress& step) { steps.append(step); }));

        // The name comes from the fixed clock's local time, so it always equals kBackupName.
        QCOMPARE(path, QDir(folder).filePath(kBackupName));
        QVERIFY(productIds(path).contains(QStringLiteral("P-BARU")));
        awaitTask(fixture.store.verifyBackup(path, std::nullopt));
        QVERIFY(!steps.isEmpty());
        QCOMPARE(steps.constFirst().phase, BackupPhase::Copying);
        QCOMPARE(steps.constFirst().copiedShare, 0.0);
        QCOMPARE(steps.constLast().copiedShare, 1.0);
    }

    // The envelope is compact JSON with a fixed key order and fixed algorithm fields; salt, nonce
    // and tag have fixed byte sizes; and neither writing nor verifying leaves temporary files.
    void encryptedEnvelopeAndItsVerification()
    {
        BackupFixture fixture;
        const QString folder = fixture.pathOf(QStringLiteral("manual"));
        QList<BackupPhase> phases;
        const QString path = awaitTask(fixture.store.encryptedBackupTo(
            folder, kPassword, [&phases](const BackupProgress& step) { phases.append(step.phase); }));

        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("tessaly-pos-backup-2023-11-15T05-13-20.000.tslybak"));
        const QByteArray text = fileBytes(path);
        QVERIFY(!text.contains(' ') && !text.contains('\n'));
        const Json envelope = parseJson(text);
        QStringList keys;
        for (const auto& [key, value] : envelope.items())
            keys.append(QString::fromStdString(key));
        // items() iterates in the stored order here, so this pins the writer's key order and not
        // only the set of keys.
        QCOMPARE(keys, QStringList({"format", "createdAt", "kdf", "iterations", "cipher", "salt", "nonce", "cipherText",
                                    "mac"}));
        const auto textOf = [&envelope](const char* key) { return fromStdString(envelope[key].get<std::string>()); };
        QCOMPARE(textOf("format"), QStringLiteral("TESSALY_POS_ENCRYPTED_BACKUP_V1"));
        QCOMPARE(textOf("createdAt"), QStringLiteral("2023-11-14T22:13:20.000Z"));
        QCOMPARE(textOf("kdf"), QStringLiteral("PBKDF2-HMAC-SHA256"));
        QVERIFY(envelope["iterations"].is_number_integer());
        QCOMPARE(envelope["iterations"].get<int>(), 210000);
        QCOMPARE(textOf("cipher"), QStringLiteral("AES-256-GCM"));
        const auto bytesOf = [&envelope](const char* key) {
            return QByteArray::fromBase64(QByteArray::fromStdString(envelope[key].get<std::string>()));
        };
        // The 12-byte nonce and 16-byte tag are the usual sizes for AES-GCM; the salt is 16 bytes.
        QCOMPARE(bytesOf("salt").size(), 16);
        QCOMPARE(bytesOf("nonce").size(), 12);
        QCOMPARE(bytesOf("mac").size(), 16);
        QCOMPARE(phases.constFirst(), BackupPhase::Copying);
        // Key derivation must be reported before encryption starts.
        QVERIFY(phases.indexOf(BackupPhase::DerivingKey) < phases.indexOf(BackupPhase::Encrypting));
        QVERIFY(fixture.temporaryEntries().isEmpty());

        awaitTask(fixture.store.verifyBackup(path, kPassword));
        QVERIFY(fixture.temporaryEntries().isEmpty());
    }

    // A reader ignores the algorithm fields as written and always uses the fixed algorithm; it
    // also accepts indented JSON in another key order, and createdAt is dropped here as well, so
    // verification does not need it.
    void readersUseTheFixedAlgorithm()
    {
        BackupFixture fixture;
        const QString path = awaitTask(fixture.store.encryptedBackupTo(fixture.pathOf(QStringLiteral("m")), kPassword));
        Json envelope = readEnvelope(path);
        envelope["kdf"] = "scrypt";
        envelope["iterations"] = 1000;
        envelope["cipher"] = "AES-128-CBC";
        // Written by another writer: indented, the keys in another order.
        Json reordered = Json::object();
        // createdAt is left out of this list, so the rewritten envelope lacks that field.
        for (const char* key : {"mac", "cipherText", "nonce", "salt", "cipher", "iterations", "kdf", "format"})
            reordered[key] = envelope[key];
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray::fromStdString(reordered.dump(2)));
        file.close();

        awaitTask(fixture.store.verifyBackup(path, kPassword));
    }

    void backupOfManyPiecesComesBackWhole()
    {
        BackupFixture fixture;
        // Several of the pieces an envelope is written and read in, and no whole number of them.
        fixture.execute(QStringLiteral("CREATE TABLE bulk (data BLOB)"));
        // 9,999,991 random bytes, a prime count, so no piece size divides it evenly and the last
        // piece is partial.
        fixture.execute(QStringLiteral("INSERT INTO bulk VALUES (randomblob(9999991))"));
        const QByteArray kept = bulkBytes(fixture);
        const QString path = awaitTask(fixture.store.encryptedBackupTo(fixture.pathOf(QStringLiteral("m")), kPassword));
        awaitTask(fixture.store.verifyBackup(path, kPassword));

        // The live blob is overwritten with a single byte, so equality after the restore can only
        // come from the backup.
        fixture.execute(QStringLiteral("UPDATE bulk SET data = zeroblob(1)"));
        fixture.clearBlockers();
        awaitTask(
            fixture.store.restoreEncryptedBackup(path, kPassword, QStringLiteral("USR-1"), QStringLiteral("BR-1")));
        QCOMPARE(bulkBytes(fixture), kept);
        QVERIFY(fixture.temporaryEntries().isEmpty());
    }

    void cipherTextThatIsNoBase64_data()
    {
        QTest::addColumn<QByteArray>("cipherText");
        // Each row is several thousand characters long and differs from valid base64 in one
        // respect: padding mid-text, three padding signs, a bad padded length, or a foreign
        // character.
        QTest::newRow("padding inside") << QByteArray("QUJD=QUJD").repeated(1000);
        QTest::newRow("three padding signs") << QByteArray("QUJD").repeated(2000) + "Q===";
        QTest::newRow("padding of a length not a multiple of 4") << QByteArray("QUJD").repeated(2000) + "QU=";
        QTest::newRow("letter outside the alphabet") << QByteArray("QUJD").repeated(2000) + "QU*D";
    }

    void cipherTextThatIsNoBase64()
    {
        QFETCH(QByteArray, cipherText);
        BackupFixture fixture;
        const QString path = awaitTask(fixture.store.encryptedBackupTo(fixture.pathOf(QStringLiteral("m")), kPassword));
        Json envelope = readEnvelope(path);
        envelope["cipherText"] = cipherText.toStdString();
        writeEnvelope(path, envelope);

        // The failure names the cipherText field and leaves no temporary files.
        QCOMPARE(failureOf(fixture.store.verifyBackup(path, kPassword)),
                 QStringLiteral("Base64 tidak valid pada kolom cipherText backup terenkripsi"));
        QVERIFY(fixture.temporaryEntries().isEmpty());
    }

    // A wrong password fails verification without changing the envelope's bytes or leaving any
    // other file beside it.
    void wrongPasswordChangesNothing()
    {
        BackupFixture fixture;
        const QString path = awaitTask(fixture.store.encryptedBackupTo(fixture.pathOf(QStringLiteral("m")), kPassword));
        const QByteArray before = fileBytes(path);

        QCOMPARE(failureOf(fixture.store.verifyBackup(path, QStringLiteral("salah-sandi"))), kWrongPassword);
        QCOMPARE(fileBytes(path), before);
        QVERIFY(fixture.temporaryEntries().isEmpty());
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    }

    void shortPasswordWritesNothing()
    {
        BackupFixture fixture;
        const QString folder = fixture.pathOf(QStringLiteral("m"));
        // A 7-character password is refused before anything is written: not even the target folder
        // is created.
        QCOMPARE(failureOf(fixture.store.encryptedBackupTo(folder, QStringLiteral("1234567"))), kShortPassword);
        QVERIFY(!QFileInfo::exists(folder));
        QVERIFY(fixture.temporaryEntries().isEmpty());

        const QString envelope = fixture.pathOf(QStringLiteral("a.tslybak"));
        // The envelope holds only the format field, so these calls show the length check happens
        // before the other fields are read; a missing password counts as too short.
        writeEnvelope(envelope, Json::object({{"format", "TESSALY_POS_ENCRYPTED_BACKUP_V1"}}));
        QCOMPARE(failureOf(fixture.store.verifyBackup(envelope, QStringLiteral("1234567"))), kShortPassword);
        QCOMPARE(failureOf(fixture.store.verifyBackup(envelope, std::nullopt)), kShortPassword);
    }

    void refusedBackups_data()
    {
        QTest::addColumn<BadBackup>("backup");
        QTest::addColumn<QString>("message");
        // Versions 3 and 38 bracket version 4, the only one that version4BackupIsValid accepts.
        QTest::newRow("version 3") << BadBackup::Version3 << "Versi backup Tessaly POS tidak didukung";
        QTest::newRow("version 38") << BadBackup::Version38 << "Versi backup Tessaly POS tidak didukung";
        // The user_version alone is not enough: a version 4 file missing one column is still
        // refused as not valid.
        QTest::newRow("version 4 without payment_method")
            << BadBackup::WithoutPaymentMethod << "File bukan backup Tessaly POS yang valid";
        // Missing and empty files, plain or envelope, give the same message.
        QTest::newRow("missing") << BadBackup::Missing << "File backup tidak ditemukan atau kosong";
        QTest::newRow("empty") << BadBackup::Empty << "File backup tidak ditemukan atau kosong";
        QTest::newRow("not SQLite") << BadBackup::NotSqlite << "File bukan backup Tessaly POS: isinya bukan database";
        QTest::newRow("malformed database") << BadBackup::Malformed << "File backup rusak: isi databasenya tidak utuh";
        QTest::newRow("envelope not JSON") << BadBackup::EnvelopeNotJson << "File bukan backup terenkripsi Tessaly POS";
        QTest::newRow("envelope of another format")
            << BadBackup::EnvelopeOfOtherFormat << "File bukan backup terenkripsi Tessaly POS";
        QTest::newRow("empty envelope") << BadBackup::EmptyEnvelope << "File backup tidak ditemukan atau kosong";
        // Half of a real envelope gets its own message, distinct from the one for text that is not
        // JSON.
        QTest::newRow("envelope cut short")
            << BadBackup::EnvelopeCutShort << "File backup tidak utuh: isinya terpotong atau rusak";
    }

    void refusedBackups()
    {
        QFETCH(BadBackup, backup);
        QFETCH(QString, message);
        BackupFixture fixture;
        // Relies on the declaration order of BadBackup.
        const bool encrypted = backup >= BadBackup::EnvelopeNotJson;
        const QString path = fixture.pathOf(encrypted ? QStringLiteral("b.tslybak") : QStringLiteral("b.db"));
        const auto writeText = [&path](const QByteArray& bytes) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
        };
        switch (backup) {
            case BadBackup::Version3:
                writeDatabaseFile(path, fixtureSql(4) + QStringLiteral("PRAGMA user_version = 3;"));
                break;
            case BadBackup::Version38:
                writeDatabaseFile(path, fixtureSql(4) + QStringLiteral("PRAGMA user_version = 38;"));
                break;
            case BadBackup::WithoutPaymentMethod:
                // The schema is built as version 4, and then one column is dropped from
                // sales_history.
                writeDatabaseFile(
                    path, fixtureSql(4) + QStringLiteral("ALTER TABLE sales_history DROP COLUMN payment_method;"));
                break;
            // Nothing is written, so the path does not exist.
            case BadBackup::Missing:
                break;
            case BadBackup::Empty:
                writeText({});
                break;
            case BadBackup::NotSqlite:
                writeText(QByteArray("Ini bukan database SQLite, hanya teks biasa yang cukup panjang.").repeated(40));
                break;
            case BadBackup::Malformed:
                writeMalformedDatabase(path);
                break;
            case BadBackup::EnvelopeNotJson:
                writeText("{\"format\":");
                break;
            case BadBackup::EnvelopeOfOtherFormat:
                writeText("{\"format\":\"ZIP\"}");
                break;
            case BadBackup::EmptyEnvelope:
                writeText({});
                break;
            // A valid envelope is written elsewhere, and only its first half is kept, for example
            // 500 of 1001 bytes.
            case BadBackup::EnvelopeCutShort: {
                const QString whole =
                    awaitTask(fixture.store.encryptedBackupTo(fixture.pathOf(QStringLiteral("m")), kPassword));
                const QByteArray bytes = fileBytes(whole);
                writeText(bytes.left(bytes.size() / 2));
                break;
            }
        }
        const QString failure = failureOf(fixture.store.verifyBackup(path, kPassword));
        QCOMPARE(failure, message);
        QVERIFY(fixture.temporaryEntries().isEmpty());
    }

    void version4BackupIsValid()
    {
        BackupFixture fixture;
        const QString path = fixture.pathOf(QStringLiteral("v4.db"));
        writeDatabaseFile(path, fixtureSql(4));
        awaitTask(fixture.store.verifyBackup(path, std::nullopt));
    }

    // A check passes only with exactly one row whose integrity_check value is text equal to "ok",
    // ignoring case and surrounding blanks; no row, two rows, another finding or a number all
    // fail.
    void integrityCheckRows_data()
    {
        QTest::addColumn<QList<Row>>("rows");
        QTest::addColumn<bool>("ok");
        const auto checkRow = [](SqlValue value) { return Row({{QStringLiteral("integrity_check"), value}}); };
        QTest::newRow("ok") << QList<Row>{checkRow(QStringLiteral("ok"))} << true;
        QTest::newRow("OK with blanks") << QList<Row>{checkRow(QStringLiteral(" OK \n"))} << true;
        QTest::newRow("no row") << QList<Row>{} << false;
        QTest::newRow("two rows") << QList<Row>{checkRow(QStringLiteral("ok")), checkRow(QStringLiteral("ok"))}
                                  << false;
        QTest::newRow("a finding") << QList<Row>{checkRow(QStringLiteral("row 3 missing from index i"))} << false;
        QTest::newRow("not a text") << QList<Row>{checkRow(qint64(1))} << false;
    }

    void integrityCheckRows()
    {
        QFETCH(QList<Row>, rows);
        QFETCH(bool, ok);
        QCOMPARE(sqliteIntegrityCheckOk(rows), ok);
    }

    // A failed copy deletes only what it wrote: an earlier backup of the same name stays.
    void failedCopyKeepsAnExistingFile()
    {
        BackupFixture fixture;
        const QString folder = fixture.pathOf(QStringLiteral("cadangan"));
        QDir().mkpath(folder);
        const QString earlier = QDir(folder).filePath(kBackupName);
        {
            QFile file(earlier);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("backup lama yang baik");
        }
        const QString failure = failureOf(fixture.store.backupTo(folder));
        QVERIFY2(failure.startsWith(QStringLiteral("Backup konsisten gagal dibuat: ")), qPrintable(failure));
        QCOMPARE(fileBytes(earlier), QByteArray("backup lama yang baik"));
    }

    // The copy reads a snapshot through a connection of its own: it ends while the database thread is busy in a
    // write, and holds what was committed before.
    void copyRunsBesideABusyDatabaseThread()
    {
        BackupFixture fixture;
        awaitTask(fixture.database.database());
        QSemaphore entered;
        QSemaphore release;
        // The job inserts a row inside an open transaction, signals entered, and then blocks on
        // release, which holds the database thread mid-write.
        auto writing = fixture.database.run([&entered, &release](Connection& connection) {
            Transaction transaction(connection);
            connection.execute(QStringLiteral("INSERT INTO products (id, name, price) VALUES ('P-TUNDA', 'Gula', 1)"));
            entered.release();
            release.acquire();
            transaction.commit();
        });
        // Waiting here guarantees the insert is in progress but not yet committed when the copy
        // starts.
        entered.acquire();
        // This call must finish while the database thread is still blocked; if the copy queued
        // behind that thread, the test would never reach the release below.
        const QString path = awaitTask(fixture.store.backupTo(fixture.pathOf(QStringLiteral("c"))));
        release.release();
        awaitTask(std::move(writing));

        QVERIFY(!productIds(path).contains(QStringLiteral("P-TUNDA")));
        // After the commit the live table has exactly one row more than the copy: the row that was
        // still uncommitted when the snapshot was taken.
        QCOMPARE(fixture.count(QStringLiteral("products")) - productIds(path).size(), 1);
    }
};

// Registers the class with the project's test runner.
TESSALY_TEST(BackupStoreTest)

#include "backup_store_test.moc"
