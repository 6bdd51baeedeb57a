#include "data/database/backup_envelope.h"

#include "core/app_error.h"
#include "core/json.h"

#include <QIODevice>

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <nlohmann/json.hpp>

#include <memory>

namespace tessaly {

namespace {

const char* const kFormat = "TESSALY_POS_ENCRYPTED_BACKUP_V1";
constexpr int kIterations = 210000;
constexpr int kKeyLength = 32;
constexpr int kSaltLength = 16;
constexpr int kNonceLength = 12;
constexpr int kMacLength = 16;
// Cipher text encoded per write: a multiple of 3, so the pieces join into one base64 text.
constexpr qsizetype kEncodedPiece = 3 * 256 * 1024;
// EVP lengths are int: the cipher is fed in pieces below that.
constexpr qsizetype kCipherPiece = 64 * 1024 * 1024;

const QString kWrongPassword = QStringLiteral("Kata sandi salah atau file backup rusak");

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

unsigned char* bytesOf(QByteArray& data)
{
    return reinterpret_cast<unsigned char*>(data.data());
}

const unsigned char* bytesOf(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

void requireCrypto(int result, const char* step)
{
    if (result != 1)
        throw StateError(QStringLiteral("Enkripsi backup gagal: %1").arg(QLatin1String(step)));
}

QByteArray randomBytes(int length)
{
    QByteArray bytes(length, Qt::Uninitialized);
    requireCrypto(RAND_bytes(bytesOf(bytes), length), "RAND_bytes");
    return bytes;
}

CipherContext newCipherContext()
{
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context)
        throw StateError(QStringLiteral("Enkripsi backup gagal: EVP_CIPHER_CTX_new"));
    return context;
}

// Runs the cipher over the bytes in place.
void updateInPlace(EVP_CIPHER_CTX* context, QByteArray& bytes, bool encrypt)
{
    unsigned char* data = bytesOf(bytes);
    for (qsizetype offset = 0; offset < bytes.size(); offset += kCipherPiece) {
        const int length = int(std::min(kCipherPiece, bytes.size() - offset));
        int written = 0;
        const int result = encrypt ? EVP_EncryptUpdate(context, data + offset, &written, data + offset, length)
                                   : EVP_DecryptUpdate(context, data + offset, &written, data + offset, length);
        requireCrypto(result, encrypt ? "EVP_EncryptUpdate" : "EVP_DecryptUpdate");
    }
}

QString quoted(const char* text)
{
    return toJsonText(Json(text));
}

QByteArray base64Field(const Json& envelope, const char* key)
{
    const auto field = envelope.find(key);
    if (field == envelope.end() || !field->is_string())
        throw TypeError(QStringLiteral("Kolom %1 backup terenkripsi bukan teks").arg(QLatin1String(key)));
    const std::string& text = field->get_ref<const std::string&>();
    const auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromRawData(text.data(), qsizetype(text.size())),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw FormatError(
            QStringLiteral("Base64 tidak valid pada kolom %1 backup terenkripsi").arg(QLatin1String(key)));
    return decoded.decoded;
}

}  // namespace

void requireBackupPassword(const QString& password)
{
    if (password.size() < kMinimumBackupPasswordLength)
        throw StateError(QStringLiteral("Kata sandi backup minimal 8 karakter"));
}

QByteArray backupKey(const QString& password, const QByteArray& salt)
{
    const QByteArray secret = password.toUtf8();
    QByteArray key(kKeyLength, Qt::Uninitialized);
    requireCrypto(PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()), bytesOf(salt), int(salt.size()),
                                    kIterations, EVP_sha256(), kKeyLength, bytesOf(key)),
                  "PBKDF2");
    return key;
}

QByteArray randomSalt()
{
    return randomBytes(kSaltLength);
}

BackupEnvelope sealBackup(QByteArray&& bytes, const QByteArray& key, const QByteArray& salt)
{
    BackupEnvelope envelope{salt, randomBytes(kNonceLength), std::move(bytes), QByteArray(kMacLength, '\0')};
    const CipherContext context = newCipherContext();
    requireCrypto(EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(envelope.nonce)),
                  "EVP_EncryptInit_ex");
    updateInPlace(context.get(), envelope.cipherText, true);
    int written = 0;
    unsigned char rest[16];
    requireCrypto(EVP_EncryptFinal_ex(context.get(), rest, &written), "EVP_EncryptFinal_ex");
    requireCrypto(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kMacLength, envelope.mac.data()),
                  "EVP_CTRL_GCM_GET_TAG");
    return envelope;
}

QByteArray openBackup(BackupEnvelope&& envelope, const QByteArray& key)
{
    // A nonce or tag of another size cannot have come from a backup of ours.
    if (envelope.nonce.isEmpty() || envelope.mac.size() != kMacLength)
        throw StateError(kWrongPassword);
    const CipherContext context = newCipherContext();
    requireCrypto(EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr),
                  "EVP_DecryptInit_ex");
    requireCrypto(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, int(envelope.nonce.size()), nullptr),
                  "EVP_CTRL_GCM_SET_IVLEN");
    requireCrypto(EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytesOf(key), bytesOf(envelope.nonce)),
                  "EVP_DecryptInit_ex");
    QByteArray plain = std::move(envelope.cipherText);
    updateInPlace(context.get(), plain, false);
    requireCrypto(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kMacLength, envelope.mac.data()),
                  "EVP_CTRL_GCM_SET_TAG");
    int written = 0;
    unsigned char rest[16];
    if (EVP_DecryptFinal_ex(context.get(), rest, &written) != 1)
        throw StateError(kWrongPassword);
    return plain;
}

void writeBackupEnvelope(QIODevice& out, const BackupEnvelope& envelope, const QString& createdAt)
{
    const auto write = [&out](const QByteArray& bytes) {
        if (out.write(bytes) != bytes.size())
            throw StateError(QStringLiteral("File backup tidak dapat ditulis: ") + out.errorString());
    };
    const QString head =
        QStringLiteral(
            "{\"format\":%1,\"createdAt\":%2,\"kdf\":%3,\"iterations\":%4,\"cipher\":%5,"
            "\"salt\":\"%6\",\"nonce\":\"%7\",\"cipherText\":\"")
            .arg(quoted(kFormat), toJsonText(Json(toStdString(createdAt))), quoted("PBKDF2-HMAC-SHA256"),
                 QString::number(kIterations), quoted("AES-256-GCM"), QString::fromLatin1(envelope.salt.toBase64()),
                 QString::fromLatin1(envelope.nonce.toBase64()));
    write(head.toUtf8());
    const QByteArray& cipherText = envelope.cipherText;
    for (qsizetype offset = 0; offset < cipherText.size(); offset += kEncodedPiece) {
        const qsizetype length = std::min(kEncodedPiece, cipherText.size() - offset);
        write(QByteArray::fromRawData(cipherText.constData() + offset, length).toBase64());
    }
    write(QByteArrayLiteral("\",\"mac\":\"") + envelope.mac.toBase64() + QByteArrayLiteral("\"}"));
}

BackupEnvelope readBackupEnvelope(QByteArray&& text)
{
    Json envelope = parseJson(text);
    text = QByteArray();
    if (!envelope.is_object() || envelope.value("format", Json()) != Json(kFormat))
        throw StateError(QStringLiteral("File bukan backup terenkripsi Tessaly POS"));
    BackupEnvelope fields;
    fields.salt = base64Field(envelope, "salt");
    fields.nonce = base64Field(envelope, "nonce");
    fields.mac = base64Field(envelope, "mac");
    fields.cipherText = base64Field(envelope, "cipherText");
    return fields;
}

}  // namespace tessaly
