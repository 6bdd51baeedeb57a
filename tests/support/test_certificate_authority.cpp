#include "support/test_certificate_authority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace tessaly::testing {

namespace {

// One deleter serves all four OpenSSL types; overloading picks the matching free function for each
// unique_ptr.
struct OpenSslFree {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
    void operator()(X509* certificate) const { X509_free(certificate); }
    void operator()(X509_EXTENSION* extension) const { X509_EXTENSION_free(extension); }
    void operator()(BIO* bio) const { BIO_free(bio); }
};

using KeyPointer = std::unique_ptr<EVP_PKEY, OpenSslFree>;
using CertificatePointer = std::unique_ptr<X509, OpenSslFree>;

// Turns an OpenSSL status into an exception naming the step, e.g. "test certificate authority:
// X509_sign failed".
void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate authority: ") + what + " failed");
}

KeyPointer makeKey()
{
    KeyPointer key(EVP_EC_gen("P-256"));
    check(key != nullptr, "EVP_EC_gen");
    return key;
}

void addExtension(X509* certificate, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    // The context names issuer and subject, so the "hash" and "keyid:always" values can be worked
    // out from their keys. The extension is appended last (-1), and the unique_ptr frees the copy
    // made here.
    X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
    const std::unique_ptr<X509_EXTENSION, OpenSslFree> extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
    check(extension != nullptr, "X509V3_EXT_conf_nid");
    check(X509_add_ext(certificate, extension.get(), -1) == 1, "X509_add_ext");
}

// A certificate for the subject's key, valid from an hour ago for a day. With no issuer it signs itself.
CertificatePointer makeCertificate(const char* commonName, long serial, EVP_PKEY* subjectKey, X509* issuer,
                                   EVP_PKEY* issuerKey)
{
    CertificatePointer certificate(X509_new());
    check(certificate != nullptr, "X509_new");
    X509* raw = certificate.get();
    check(X509_set_version(raw, X509_VERSION_3) == 1, "X509_set_version");
    check(ASN1_INTEGER_set(X509_get_serialNumber(raw), serial) == 1, "ASN1_INTEGER_set");
    // The offsets are seconds from now: -3600 starts validity an hour back, and 24 * 3600 = 86400
    // ends it a day ahead.
    check(X509_gmtime_adj(X509_getm_notBefore(raw), -3600) != nullptr, "X509_gmtime_adj");
    check(X509_gmtime_adj(X509_getm_notAfter(raw), 24 * 3600) != nullptr, "X509_gmtime_adj");
    check(X509_set_pubkey(raw, subjectKey) == 1, "X509_set_pubkey");
    X509_NAME* subject = X509_get_subject_name(raw);
    check(X509_NAME_add_entry_by_txt(subject, "O", MBSTRING_ASC,
                                     reinterpret_cast<const unsigned char*>("Tessaly Tests"), -1, -1, 0) == 1,
          "X509_NAME_add_entry_by_txt");
    check(X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName),
                                     -1, -1, 0) == 1,
          "X509_NAME_add_entry_by_txt");
    // With no issuer the certificate is its own signer, so its issuer name equals its subject
    // name, which makes it self-signed.
    X509* signer = issuer != nullptr ? issuer : raw;
    check(X509_set_issuer_name(raw, X509_get_subject_name(signer)) == 1, "X509_set_issuer_name");

    // The subject key identifier is added to both certificates, after the public key is set. The
    // server's "keyid:always" authority identifier is taken from the one the authority already
    // carries.
    addExtension(raw, signer, NID_subject_key_identifier, "hash");
    if (issuer == nullptr) {
        addExtension(raw, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(raw, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(raw, signer, NID_authority_key_identifier, "keyid:always");
        addExtension(raw, signer, NID_basic_constraints, "critical,CA:FALSE");
        addExtension(raw, signer, NID_key_usage, "critical,digitalSignature");
        addExtension(raw, signer, NID_ext_key_usage, "serverAuth");
        addExtension(raw, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    }
    // Signing comes after every field and extension, since any later change would not be covered
    // by the signature. For the authority, issuerKey is its own key.
    check(X509_sign(raw, issuerKey, EVP_sha256()) > 0, "X509_sign");
    return certificate;
}

template <typename Write>
QByteArray toPem(Write write)
{
    // A memory BIO collects the PEM text. Its buffer belongs to the BIO, and QByteArray(data,
    // size) copies it before the BIO is freed.
    const std::unique_ptr<BIO, OpenSslFree> bio(BIO_new(BIO_s_mem()));
    check(bio != nullptr && write(bio.get()) == 1, "PEM_write");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    return QByteArray(data, int(size));
}

QSslCertificate toQt(X509* certificate)
{
    const QSslCertificate result(toPem([&](BIO* bio) { return PEM_write_bio_X509(bio, certificate); }), QSsl::Pem);
    check(!result.isNull(), "QSslCertificate");
    return result;
}

QSslKey toQt(EVP_PKEY* key)
{
    const QSslKey result(
        toPem([&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr); }),
        QSsl::Ec, QSsl::Pem, QSsl::PrivateKey);
    check(!result.isNull(), "QSslKey");
    return result;
}

}  // namespace

TestCertificateAuthority::TestCertificateAuthority()
{
    // Serial 1 is the authority, signed with its own key; serial 2 is the server certificate,
    // signed with the authority's key.
    const KeyPointer authorityKey = makeKey();
    const CertificatePointer authority =
        makeCertificate("Tessaly Test Authority", 1, authorityKey.get(), nullptr, authorityKey.get());
    const KeyPointer serverKey = makeKey();
    const CertificatePointer server =
        makeCertificate("localhost", 2, serverKey.get(), authority.get(), authorityKey.get());

    // Conversion makes Qt copies before the OpenSSL objects are freed at the end of this scope;
    // the server key is kept, the authority key is not.
    m_authorityCertificate = toQt(authority.get());
    m_serverCertificate = toQt(server.get());
    m_serverKey = toQt(serverKey.get());
}

}  // namespace tessaly::testing
