/*
 * Builds the JSON answers for the device-link endpoints from a FakeLinkedCompany and scripts them
 * on a FakeCentralServer, together with a health check that reports UP. The preview answer carries
 * only the company and branch identity, while the link answer adds the branch address and the user
 * with their role.
 */
#include "support/fake_device_link.h"

#include "startup/device_link.h"

#include <nlohmann/json.hpp>

namespace tessaly::testing {

QByteArray devicePreviewAnswer(const FakeLinkedCompany& company)
{
    return toJsonBytes(Json{{"companyName", toStdString(company.companyName)},
                            {"branchId", toStdString(company.branchId)},
                            {"branchName", toStdString(company.branchName)}});
}

QByteArray deviceLinkAnswer(const FakeLinkedCompany& company)
{
    return toJsonBytes(Json{{"companyName", toStdString(company.companyName)},
                            {"branchId", toStdString(company.branchId)},
                            {"branchName", toStdString(company.branchName)},
                            {"branchAddress", toStdString(company.branchAddress)},
                            {"userId", toStdString(company.userId)},
                            {"userName", toStdString(company.userName)},
                            {"role", toStdString(company.role)}});
}

// script replaces each route's queue, so calling this again with another company switches the
// answers for all three routes.
void serveDeviceLink(FakeCentralServer& server, const FakeLinkedCompany& company)
{
    server.script("GET", QStringLiteral("/actuator/health"), FakeAnswer::json(200, R"({"status":"UP"})"));
    server.script("POST", kDeviceLinkPreviewPath, FakeAnswer::json(200, devicePreviewAnswer(company)));
    server.script("POST", kDeviceLinkPath, FakeAnswer::json(200, deviceLinkAnswer(company)));
}

}  // namespace tessaly::testing
