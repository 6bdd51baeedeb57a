#include "data/database/pin_storage.h"

#include "core/app_error.h"

#include <QByteArray>
#include <QStringList>
#include <QUuid>

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace tessaly {

namespace {

const QString kPbkdf2Prefix = QStringLiteral("$pbkdf2$");
const QString kSha256Prefix = QStringLiteral("$sha256$");
constexpr int kPinKeyLength = 32;
constexpr qint64 kMinimumPinIterations = 100000;
// A stored form asking for more work than this is damaged or planted: it would freeze the sign-in, so it never
// matches.
constexpr qint64 kMaximumPinIterations = 1000000;

QByteArray derivePinKey(const QString& pin, const QString& salt, int iterations)
{
    const QByteArray password = pin.toUtf8();
    const QByteArray saltBytes = salt.toUtf8();
    QByteArray key(kPinKeyLength, Qt::Uninitialized);
    const int ok = PKCS5_PBKDF2_HMAC(
        password.constData(), int(password.size()), reinterpret_cast<const unsigned char*>(saltBytes.constData()),
        int(saltBytes.size()), iterations, EVP_sha256(), int(key.size()), reinterpret_cast<unsigned char*>(key.data()));
    if (ok != 1)
        throw StateError(QStringLiteral("PBKDF2 gagal"));
    return key;
}

QByteArray sha256(const QByteArray& data)
{
    QByteArray digest(EVP_MAX_MD_SIZE, Qt::Uninitialized);
    unsigned int length = 0;
    if (EVP_Digest(data.constData(), size_t(data.size()), reinterpret_cast<unsigned char*>(digest.data()), &length,
                   EVP_sha256(), nullptr) != 1)
        throw StateError(QStringLiteral("SHA-256 gagal"));
    digest.truncate(int(length));
    return digest;
}

// Compares every byte whatever the contents, so the time taken tells nothing about how much of a digest matched.
// Only a difference in length (which is fixed by the form, not by the secret) returns early.
bool constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

bool matchesPbkdf2Form(const QString& typedPin, const QString& storedPin)
{
    const QStringList fields = storedPin.split(QLatin1Char('$'));
    if (fields.size() != 5)
        return false;
    bool parsed = false;
    const qint64 iterations = fields[2].toLongLong(&parsed);
    if (!parsed || iterations < kMinimumPinIterations || iterations > kMaximumPinIterations)
        return false;
    // Decoded before the costly derivation; a key of another length cannot match.
    const auto storedKey =
        QByteArray::fromBase64Encoding(fields[4].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!storedKey || storedKey.decoded.size() != kPinKeyLength)
        return false;
    const QByteArray derived = derivePinKey(typedPin, fields[3], int(iterations));
    return constantTimeEquals(derived, storedKey.decoded);
}

bool matchesSha256Form(const QString& typedPin, const QString& storedPin)
{
    const QStringList fields = storedPin.split(QLatin1Char('$'));
    if (fields.size() != 4)
        return false;
    const QByteArray digest = sha256((fields[2] + QLatin1Char(':') + typedPin).toUtf8()).toBase64();
    return constantTimeEquals(digest, fields[3].toUtf8());
}

}  // namespace

bool isHashedPinForm(const QString& storedPin)
{
    return storedPin.startsWith(kPbkdf2Prefix) || storedPin.startsWith(kSha256Prefix);
}

QString hashPin(const QString& pin)
{
    const QString salt = QUuid::createUuid().toString(QUuid::Id128);
    const QByteArray key = derivePinKey(pin, salt, kPinHashIterations);
    return kPbkdf2Prefix + QString::number(kPinHashIterations) + QLatin1Char('$') + salt + QLatin1Char('$') +
           QString::fromLatin1(key.toBase64());
}

PinMatch matchPin(const QString& typedPin, const QString& storedPin)
{
    if (storedPin.startsWith(kPbkdf2Prefix))
        return {matchesPbkdf2Form(typedPin, storedPin), false};
    if (storedPin.startsWith(kSha256Prefix)) {
        const bool matches = matchesSha256Form(typedPin, storedPin);
        return {matches, matches};
    }
    // An empty column is an account pulled from the server with no PIN kept on this device, not an empty PIN:
    // it must not let anyone in without one.
    const bool matches = !storedPin.isEmpty() && constantTimeEquals(typedPin.toUtf8(), storedPin.toUtf8());
    return {matches, matches};
}

}  // namespace tessaly
