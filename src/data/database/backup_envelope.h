#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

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

// The byte fields of an envelope; cipherText has the length of the plain copy.
struct BackupEnvelope {
    QByteArray salt;
    QByteArray nonce;
    QByteArray cipherText;
    QByteArray mac;
};

// Encrypts the copy in place under a fresh random nonce; `bytes` holds the cipher text afterwards.
BackupEnvelope sealBackup(QByteArray&& bytes, const QByteArray& key, const QByteArray& salt);
// Decrypts in place and returns the plain copy. A failed authentication (wrong password, altered file) is
// "Kata sandi salah atau file backup rusak".
QByteArray openBackup(BackupEnvelope&& envelope, const QByteArray& key);

// Hands the envelope's JSON text to the writer piece by piece: the cipher text is encoded a piece at a time and
// never held twice.
void writeBackupEnvelope(const std::function<void(QByteArrayView)>& write, const BackupEnvelope& envelope,
                         const QString& createdAt);
// Parses the file's text. Malformed JSON is the reader's own FormatError; anything but an object of this format
// is "File bukan backup terenkripsi Tessaly POS". The cipher text is decoded from where it lies in the text, which
// is released afterwards, so the envelope is never held as text and as bytes at once beyond the decoding.
BackupEnvelope readBackupEnvelope(QByteArray&& text);

}  // namespace tessaly
