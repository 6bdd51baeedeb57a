#include "data/database/backup_envelope.h"

#include "core/app_error.h"
#include "core/json.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstring>
#include <memory>

namespace tessaly {

namespace {

const char* const kFormat = "TESSALY_POS_ENCRYPTED_BACKUP_V1";
constexpr int kIterations = 210000;
constexpr int kKeyLength = 32;
constexpr int kSaltLength = 16;
constexpr int kNonceLength = 12;
constexpr int kMacLength = 16;
// Plain bytes encrypted and encoded per piece: a multiple of 3, so the pieces' base64 texts join into one.
constexpr qsizetype kSealPiece = 3 * 1024 * 1024;
// Base64 text decoded and decrypted per piece: a multiple of 4, so the pieces decode as the whole text does.
constexpr qsizetype kOpenPiece = 4 * 1024 * 1024;
constexpr qsizetype kScanPiece = 4 * 1024 * 1024;

const QString kWrongPassword = QStringLiteral("Kata sandi salah atau file backup rusak");
const QString kCutShort = QStringLiteral("File backup tidak utuh: isinya terpotong atau rusak");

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

// Runs the cipher over the bytes (one piece, far below the int lengths of EVP) in place.
void updateInPlace(EVP_CIPHER_CTX* context, QByteArray& bytes, bool encrypt)
{
    unsigned char* data = bytesOf(bytes);
    const int length = int(bytes.size());
    int written = 0;
    const int result = encrypt ? EVP_EncryptUpdate(context, data, &written, data, length)
                               : EVP_DecryptUpdate(context, data, &written, data, length);
    requireCrypto(result, encrypt ? "EVP_EncryptUpdate" : "EVP_DecryptUpdate");
}

[[noreturn]] void throwUnreadable(const QFile& file)
{
    throw StateError(QStringLiteral("File tidak dapat dibaca: %1: %2")
                         .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
}

// Hands `length` bytes of the file from `offset` to `take` in pieces of `pieceSize` bytes (the last may be
// shorter); a length of -1 reads to the end. A file that ends before the length was cut short.
void readPieces(const QString& path, qint64 offset, qint64 length, qsizetype pieceSize,
                const std::function<void(QByteArrayView)>& take)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered) || !file.seek(offset))
        throwUnreadable(file);
    QByteArray buffer(pieceSize, Qt::Uninitialized);
    for (qint64 left = length; left != 0;) {
        const qint64 wanted = left < 0 ? pieceSize : std::min<qint64>(pieceSize, left);
        qint64 filled = 0;
        while (filled < wanted) {
            const qint64 read = file.read(buffer.data() + filled, wanted - filled);
            if (read < 0)
                throwUnreadable(file);
            if (read == 0)
                break;
            filled += read;
        }
        if (filled < wanted && left > 0)
            throw StateError(kCutShort);
        if (filled > 0)
            take(QByteArrayView(buffer.constData(), filled));
        if (filled < wanted)
            return;
        if (left > 0)
            left -= filled;
    }
}

QByteArray readSpan(const QString& path, qint64 offset, qint64 length)
{
    QByteArray span;
    span.reserve(length);
    readPieces(path, offset, length, kScanPiece, [&span](QByteArrayView piece) { span += piece; });
    return span;
}

QString quoted(const char* text)
{
    return toJsonText(Json(text));
}

// Long JSON strings of plain printable ASCII (no escapes): the base64 fields. They are lifted out of the text
// while it is read and replaced by a short marker, so that neither the reader nor the parser ever holds them; a
// JSON string's value and its text are the same for these.
constexpr qsizetype kLongString = 4096;
const QByteArray kLiftedMarker = QByteArrayLiteral("\\u0001tessaly-lifted-string-");
const std::string kLiftedValue = "\x01tessaly-lifted-string-";

// Base64 text as the strict decoder takes it: letters of the alphabet, then at most two "=" that end a text whose
// length is a multiple of 4.
class Base64Check {
public:
    void add(unsigned char byte)
    {
        if (byte == '=') {
            m_valid = m_valid && ++m_padding <= 2;
        } else {
            const bool letter = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                                (byte >= '0' && byte <= '9') || byte == '+' || byte == '/';
            m_valid = m_valid && letter && m_padding == 0;
        }
    }
    bool valid(qint64 length) const { return m_valid && (m_padding == 0 || length % 4 == 0); }

private:
    bool m_valid = true;
    int m_padding = 0;
};

struct LiftedString {
    qint64 offset;
    qint64 length;
    bool base64;
};

struct LiftedText {
    QByteArray start;  // the text's first bytes
    QByteArray skeleton;
    QList<LiftedString> strings;
};

constexpr qsizetype kStartLength = 64;

// Reads the envelope's text piece by piece into its skeleton, lifting the long plain strings out.
class EnvelopeScan {
public:
    explicit EnvelopeScan(QString path) : m_path(std::move(path)) {}

    void take(QByteArrayView piece)
    {
        if (m_text.start.size() < kStartLength)
            m_text.start += piece.first(std::min(piece.size(), kStartLength - m_text.start.size()));
        for (qsizetype at = 0; at < piece.size();) {
            if (!m_inString) {
                const auto* quote = static_cast<const char*>(std::memchr(piece.data() + at, '"', piece.size() - at));
                const qsizetype end = quote ? quote - piece.data() + 1 : piece.size();
                m_text.skeleton += piece.sliced(at, end - at);
                if (quote)
                    openString(m_offset + end);
                at = end;
                continue;
            }
            const auto byte = static_cast<unsigned char>(piece[at]);
            if (m_escaped) {
                m_escaped = false;
            } else if (byte == '\\') {
                m_plain = false;
                m_escaped = true;
            } else if (byte == '"') {
                closeString(m_offset + at);
                ++at;
                continue;
            } else if (byte < 0x20 || byte > 0x7e) {
                m_plain = false;
            } else {
                m_check.add(byte);
            }
            if (m_keptWhole && (!m_plain || m_kept.size() < kLongString))
                m_kept += char(byte);
            else
                m_keptWhole = false;
            ++at;
        }
        m_offset += piece.size();
    }

    // The text's end: a string still open there is left unterminated for the parser to report.
    LiftedText finish()
    {
        if (m_inString)
            m_text.skeleton += m_kept;
        return std::move(m_text);
    }

private:
    QString m_path;
    LiftedText m_text;
    qint64 m_offset = 0;
    bool m_inString = false;
    // The open string: where its text begins, whether it is plain so far, and its text while it may stay.
    qint64 m_stringStart = 0;
    bool m_plain = true;
    bool m_escaped = false;
    Base64Check m_check;
    QByteArray m_kept;
    bool m_keptWhole = true;

    void openString(qint64 start)
    {
        m_inString = true;
        m_stringStart = start;
        m_plain = true;
        m_escaped = false;
        m_check = Base64Check();
        m_kept.clear();
        m_keptWhole = true;
    }

    void closeString(qint64 end)
    {
        const qint64 length = end - m_stringStart;
        if (m_plain && length >= kLongString) {
            m_text.skeleton += kLiftedMarker + QByteArray::number(m_text.strings.size());
            m_text.strings.append(LiftedString{m_stringStart, length, m_check.valid(length)});
        } else if (m_keptWhole) {
            m_text.skeleton += m_kept;
        } else {
            // A long string that turned out not to be plain stays in the text after all.
            m_text.skeleton += readSpan(m_path, m_stringStart, length);
        }
        m_text.skeleton += '"';
        m_inString = false;
        m_kept.clear();
    }
};

const std::string& stringField(const Json& envelope, const char* key)
{
    const auto field = envelope.find(key);
    if (field == envelope.end() || !field->is_string())
        throw TypeError(QStringLiteral("Kolom %1 backup terenkripsi bukan teks").arg(QLatin1String(key)));
    return field->get_ref<const std::string&>();
}

[[noreturn]] void throwInvalidBase64(const char* key)
{
    throw FormatError(QStringLiteral("Base64 tidak valid pada kolom %1 backup terenkripsi").arg(QLatin1String(key)));
}

const LiftedString* liftedString(const std::string& value, const LiftedText& lifted)
{
    if (!value.starts_with(kLiftedValue))
        return nullptr;
    bool numbered = false;
    const qsizetype index = QByteArray::fromStdString(value.substr(kLiftedValue.size())).toLongLong(&numbered);
    return numbered && index >= 0 && index < lifted.strings.size() ? &lifted.strings[index] : nullptr;
}

QByteArray decodedBase64(const QByteArray& encoded, const char* key)
{
    auto decoded = QByteArray::fromBase64Encoding(encoded, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        throwInvalidBase64(key);
    return std::move(decoded.decoded);
}

// A short byte field, decoded.
QByteArray base64Field(const Json& envelope, const char* key, const LiftedText& lifted, const QString& path)
{
    const std::string& value = stringField(envelope, key);
    const LiftedString* string = liftedString(value, lifted);
    if (!string)
        return decodedBase64(QByteArray::fromStdString(value), key);
    if (!string->base64)
        throwInvalidBase64(key);
    return decodedBase64(readSpan(path, string->offset, string->length), key);
}

// A text that begins as an envelope of ours but does not parse was cut short (a copy that stopped) or damaged; any
// other text that does not parse is no envelope at all. The parser's text goes to the log.
Json parseEnvelope(const LiftedText& text)
{
    try {
        return parseJson(text.skeleton);
    } catch (const AppError& error) {
        qWarning().noquote() << "Encrypted backup unreadable:" << error.message();
    }
    const QByteArray start = QByteArrayLiteral("{\"format\":\"") + kFormat + '"';
    if (text.start.startsWith(start))
        throw StateError(kCutShort);
    throw StateError(QStringLiteral("File bukan backup terenkripsi Tessaly POS"));
}

QByteArray envelopeHead(const QString& createdAt, const QByteArray& salt, const QByteArray& nonce)
{
    return QStringLiteral(
               "{\"format\":%1,\"createdAt\":%2,\"kdf\":%3,\"iterations\":%4,\"cipher\":%5,"
               "\"salt\":\"%6\",\"nonce\":\"%7\",\"cipherText\":\"")
        .arg(quoted(kFormat), toJsonText(Json(toStdString(createdAt))), quoted("PBKDF2-HMAC-SHA256"),
             QString::number(kIterations), quoted("AES-256-GCM"), QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(nonce.toBase64()))
        .toUtf8();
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

void sealBackupFile(const QString& plainPath, const QByteArray& key, const QByteArray& salt, const QString& createdAt,
                    const std::function<void(QByteArrayView)>& write)
{
    const ThreadStateRelease release;
    const QByteArray nonce = randomBytes(kNonceLength);
    const CipherContext context = newCipherContext();
    requireCrypto(EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce)),
                  "EVP_EncryptInit_ex");
    write(envelopeHead(createdAt, salt, nonce));
    readPieces(plainPath, 0, -1, kSealPiece, [&context, &write](QByteArrayView plain) {
        QByteArray piece = plain.toByteArray();
        updateInPlace(context.get(), piece, true);
        write(piece.toBase64());
    });
    int written = 0;
    unsigned char rest[16];
    requireCrypto(EVP_EncryptFinal_ex(context.get(), rest, &written), "EVP_EncryptFinal_ex");
    QByteArray mac(kMacLength, '\0');
    requireCrypto(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, kMacLength, mac.data()),
                  "EVP_CTRL_GCM_GET_TAG");
    write(QByteArray(QByteArrayLiteral("\",\"mac\":\"") + mac.toBase64() + QByteArrayLiteral("\"}")));
}

BackupEnvelope readBackupEnvelope(const QString& path)
{
    EnvelopeScan scan(path);
    readPieces(path, 0, -1, kScanPiece, [&scan](QByteArrayView piece) { scan.take(piece); });
    const LiftedText lifted = scan.finish();
    const Json envelope = parseEnvelope(lifted);
    if (!envelope.is_object() || envelope.value("format", Json()) != Json(kFormat))
        throw StateError(QStringLiteral("File bukan backup terenkripsi Tessaly POS"));
    BackupEnvelope fields;
    fields.path = path;
    fields.salt = base64Field(envelope, "salt", lifted, path);
    fields.nonce = base64Field(envelope, "nonce", lifted, path);
    const std::string& cipherText = stringField(envelope, "cipherText");
    if (const LiftedString* string = liftedString(cipherText, lifted)) {
        if (!string->base64)
            throwInvalidBase64("cipherText");
        fields.cipherOffset = string->offset;
        fields.cipherLength = string->length;
    } else {
        fields.shortCipherText = QByteArray::fromStdString(cipherText);
        decodedBase64(fields.shortCipherText, "cipherText");
    }
    fields.mac = base64Field(envelope, "mac", lifted, path);
    return fields;
}

void openBackupFile(const BackupEnvelope& envelope, const QByteArray& key,
                    const std::function<void(QByteArrayView)>& write)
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
    const auto open = [&context, &write](QByteArrayView encoded) {
        QByteArray plain = decodedBase64(encoded.toByteArray(), "cipherText");
        updateInPlace(context.get(), plain, false);
        write(plain);
    };
    if (envelope.cipherOffset < 0)
        open(envelope.shortCipherText);
    else
        readPieces(envelope.path, envelope.cipherOffset, envelope.cipherLength, kOpenPiece, open);
    QByteArray mac = envelope.mac;
    requireCrypto(EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, kMacLength, mac.data()),
                  "EVP_CTRL_GCM_SET_TAG");
    int written = 0;
    unsigned char rest[16];
    if (EVP_DecryptFinal_ex(context.get(), rest, &written) != 1)
        throw StateError(kWrongPassword);
}

}  // namespace tessaly
