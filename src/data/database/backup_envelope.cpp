#include "data/database/backup_envelope.h"

#include "core/app_error.h"
#include "core/json.h"

#include <QDebug>
#include <QList>

#include <openssl/crypto.h>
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

// OpenSSL keeps state per thread until the thread ends. These run on pool threads, which end at process exit,
// after OpenSSL's own clean-up has freed that state already: released at the end of each use instead.
struct ThreadStateRelease {
    ~ThreadStateRelease() { OPENSSL_thread_stop(); }
};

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
    const ThreadStateRelease release;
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

// Long JSON strings of plain printable ASCII (no escapes): the base64 fields. They are lifted out of the text
// before it is parsed and replaced by a short marker, so that the parser never copies them; a JSON string's
// value and its text are the same for these.
constexpr qsizetype kLongString = 4096;
const QByteArray kLiftedMarker = QByteArrayLiteral("\\u0001tessaly-lifted-string-");
const std::string kLiftedValue = "\x01tessaly-lifted-string-";

struct LiftedText {
    QByteArray skeleton;
    QList<QByteArrayView> strings;
};

LiftedText liftLongStrings(const QByteArray& text)
{
    LiftedText lifted;
    qsizetype copiedUpTo = 0;
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] != '"')
            continue;
        // A string literal from `at` to its closing quote.
        qsizetype end = at + 1;
        bool plain = true;
        while (end < text.size() && text[end] != '"') {
            const auto byte = static_cast<unsigned char>(text[end]);
            if (byte == '\\') {
                plain = false;
                ++end;
            } else if (byte < 0x20 || byte > 0x7e) {
                plain = false;
            }
            ++end;
        }
        if (end >= text.size())
            break;  // unterminated: the parser reports it
        if (plain && end - at - 1 >= kLongString) {
            lifted.skeleton += QByteArrayView(text).sliced(copiedUpTo, at + 1 - copiedUpTo);
            lifted.skeleton += kLiftedMarker + QByteArray::number(lifted.strings.size());
            lifted.strings.append(QByteArrayView(text).sliced(at + 1, end - at - 1));
            copiedUpTo = end;
        }
        at = end;
    }
    lifted.skeleton += QByteArrayView(text).sliced(copiedUpTo);
    return lifted;
}

QByteArray base64Field(const Json& envelope, const char* key, const LiftedText& lifted)
{
    const auto field = envelope.find(key);
    if (field == envelope.end() || !field->is_string())
        throw TypeError(QStringLiteral("Kolom %1 backup terenkripsi bukan teks").arg(QLatin1String(key)));
    const std::string& value = field->get_ref<const std::string&>();
    QByteArray encoded = QByteArray::fromRawData(value.data(), qsizetype(value.size()));
    if (value.starts_with(kLiftedValue)) {
        bool numbered = false;
        const qsizetype index = QByteArray::fromStdString(value.substr(kLiftedValue.size())).toLongLong(&numbered);
        if (numbered && index >= 0 && index < lifted.strings.size())
            encoded = QByteArray::fromRawData(lifted.strings[index].data(), lifted.strings[index].size());
    }
    const auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throw FormatError(
            QStringLiteral("Base64 tidak valid pada kolom %1 backup terenkripsi").arg(QLatin1String(key)));
    return decoded.decoded;
}

// A text that begins as an envelope of ours but does not parse was cut short (a copy that stopped) or damaged; any
// other text that does not parse is no envelope at all. The parser's text goes to the log.
Json parseEnvelope(const QByteArray& text, const QByteArray& skeleton)
{
    try {
        return parseJson(skeleton);
    } catch (const AppError& error) {
        qWarning().noquote() << "Encrypted backup unreadable:" << error.message();
    }
    const QByteArray start = QByteArrayLiteral("{\"format\":\"") + kFormat + '"';
    if (text.startsWith(start))
        throw StateError(QStringLiteral("File backup tidak utuh: isinya terpotong atau rusak"));
    throw StateError(QStringLiteral("File bukan backup terenkripsi Tessaly POS"));
}

}  // namespace

void requireBackupPassword(const QString& password)
{
    if (password.size() < kMinimumBackupPasswordLength)
        throw StateError(QStringLiteral("Kata sandi backup minimal 8 karakter"));
}

QByteArray backupKey(const QString& password, const QByteArray& salt)
{
    const ThreadStateRelease release;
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
    const ThreadStateRelease release;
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
    const ThreadStateRelease release;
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

void writeBackupEnvelope(const std::function<void(QByteArrayView)>& write, const BackupEnvelope& envelope,
                         const QString& createdAt)
{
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
    write(QByteArray(QByteArrayLiteral("\",\"mac\":\"") + envelope.mac.toBase64() + QByteArrayLiteral("\"}")));
}

BackupEnvelope readBackupEnvelope(QByteArray&& text)
{
    const LiftedText lifted = liftLongStrings(text);
    const Json envelope = parseEnvelope(text, lifted.skeleton);
    if (!envelope.is_object() || envelope.value("format", Json()) != Json(kFormat))
        throw StateError(QStringLiteral("File bukan backup terenkripsi Tessaly POS"));
    BackupEnvelope fields;
    fields.salt = base64Field(envelope, "salt", lifted);
    fields.nonce = base64Field(envelope, "nonce", lifted);
    fields.cipherText = base64Field(envelope, "cipherText", lifted);
    fields.mac = base64Field(envelope, "mac", lifted);
    text = QByteArray();
    return fields;
}

}  // namespace tessaly
