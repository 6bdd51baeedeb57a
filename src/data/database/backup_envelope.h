#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace tessaly {

// The encrypted backup: a plain copy encrypted with AES-256-GCM under a key derived from a password
// (PBKDF2-HMAC-SHA256, 210,000 iterations, 16 salt bytes), inside one compact JSON object:
//   {"format":"TESSALY_POS_ENCRYPTED_BACKUP_V1","createdAt":…,"kdf":"PBKDF2-HMAC-SHA256","iterations":210000,
//    "cipher":"AES-256-GCM","salt":…,"nonce":…,"cipherText":…,"mac":…}
// with the byte fields in standard base64. Readers look only at format, salt, nonce, cipherText and mac and always
// use the fixed algorithm, whatever kdf, iterations and cipher say.
//
// These are CPU work: callers run them off the window's thread.

constexpr int kMinimumBackupPasswordLength = 8;

// Fails with "Kata sandi backup minimal 8 karakter" when the password (as given, untrimmed) is shorter than 8.
void requireBackupPassword(const QString& password);

// The 32-byte key: PBKDF2-HMAC-SHA256 over the password's UTF-8 bytes.
QByteArray backupKey(const QString& password, const QByteArray& salt);
QByteArray randomSalt();

// Encrypts the plain copy at plainPath under a fresh random nonce and hands the envelope's JSON text to the writer
// piece by piece: the copy is read, encrypted and encoded a piece at a time and never held whole.
void sealBackupFile(const QString& plainPath, const QByteArray& key, const QByteArray& salt, const QString& createdAt,
                    const std::function<void(QByteArrayView)>& write);

// An envelope file as read: its short fields decoded, its cipher text left where it lies in the file (a database's
// worth of base64 text is never held in memory).
struct BackupEnvelope {
    QString path;
    QByteArray salt;
    QByteArray nonce;
    QByteArray mac;
    // The cipher text's base64 text: `cipherLength` bytes of the file from `cipherOffset`, or, when the file holds it
    // short or with escapes (cipherOffset -1), the text itself in `shortCipherText`.
    qint64 cipherOffset = -1;
    qint64 cipherLength = 0;
    QByteArray shortCipherText;
};

// Reads and checks the envelope file piece by piece. Malformed JSON is the reader's own FormatError; anything but an
// object of this format is "File bukan backup terenkripsi Tessaly POS"; a byte field that is no base64 fails here,
// before any key is derived.
BackupEnvelope readBackupEnvelope(const QString& path);
// Decrypts the cipher text piece by piece and hands the plain copy to the writer. Only once the writer has had the
// last piece is the authentication checked: a failed one (wrong password, altered file) is "Kata sandi salah atau
// file backup rusak", and the caller must then throw away what it was given.
void openBackupFile(const BackupEnvelope& envelope, const QByteArray& key,
                    const std::function<void(QByteArrayView)>& write);

}  // namespace tessaly
