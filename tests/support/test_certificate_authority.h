#pragma once

#include <QSslCertificate>
#include <QSslKey>

namespace tessaly::testing {

// A certificate authority that exists only in memory for one test, and the certificate it issued for a server on
// 127.0.0.1 / localhost. Keys are fresh P-256 keys, so nothing outside the test can ever trust these certificates.
class TestCertificateAuthority {
public:
    TestCertificateAuthority();

    const QSslCertificate& authorityCertificate() const { return m_authorityCertificate; }
    const QSslCertificate& serverCertificate() const { return m_serverCertificate; }
    const QSslKey& serverKey() const { return m_serverKey; }

private:
    QSslCertificate m_authorityCertificate;
    QSslCertificate m_serverCertificate;
    QSslKey m_serverKey;
};

}  // namespace tessaly::testing
