#pragma once

#include "support/fake_central_server.h"

#include <QByteArray>
#include <QString>

namespace tessaly::testing {

// The company a fake server links devices to.
struct FakeLinkedCompany {
    QString companyName = QStringLiteral("PT Sinar Jaya");
    QString branchId = QStringLiteral("BR-7");
    QString branchName = QStringLiteral("Cabang Bandung");
    QString branchAddress = QStringLiteral("Jl. Braga 5");
    QString userId = QStringLiteral("OWN-1");
    QString userName = QStringLiteral("Bu Rina");
    QString role = QStringLiteral("Pemilik");
};

// The preview and link answers of that company.
QByteArray devicePreviewAnswer(const FakeLinkedCompany& company = {});
QByteArray deviceLinkAnswer(const FakeLinkedCompany& company = {});

// Serves the health check (UP) and the device link's preview and link with the company.
void serveDeviceLink(FakeCentralServer& server, const FakeLinkedCompany& company = {});

}  // namespace tessaly::testing
