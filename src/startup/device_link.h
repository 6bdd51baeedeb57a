#pragma once

#include "workspace/authenticated_user.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tessaly {

class Clock;
class CloudLoginClient;
class CloudSession;
class LocalDatabase;

// The server paths of the device link: the preview tells which company and branch an account's device would
// join, the link joins it.
inline constexpr QLatin1String kDeviceLinkPreviewPath{"/api/v1/devices/link/preview"};
inline constexpr QLatin1String kDeviceLinkPath{"/api/v1/devices/link"};

// Who asks to link this device: the owner's or administrator's account and PIN, the name the device gets and the
// server (normalised, without a trailing "/").
struct DeviceLinkRequest {
    QString server;
    QString deviceId;
    QString deviceName;
    QString userId;
    QString pin;
};

struct DeviceLinkPreview {
    QString companyName;
    QString branchId;
    QString branchName;
};

// The company, branch and account the server linked the device to.
struct LinkedCompany {
    QString companyName;
    QString branchId;
    QString branchName;
    QString branchAddress;
    QString userId;
    QString userName;
    QString role;
};

// The preview. 404 and 405 mean a server without it ("Server perlu diperbarui agar perusahaan dapat
// diverifikasi."); any other status but 200, and a 200 that is no JSON object with the three texts, is the
// server's refusal as a StateError.
QCoro::Task<DeviceLinkPreview> previewDeviceLink(Clock& clock, DeviceLinkRequest request);

// The link to the previewed branch. Any status but 200, and a reply without one of the texts the set-up stores
// (only the branch address may be missing), is the server's refusal as a StateError.
QCoro::Task<LinkedCompany> linkDevice(Clock& clock, DeviceLinkRequest request, QString expectedBranchId);

// Stores the link in this order: the server address, the device link, the company profile, the branch and the
// account with its PIN; none of them is queued for upload.
QCoro::Task<> saveLinkedCompany(LocalDatabase& database, QString server, LinkedCompany company, QString pin);

// Signs the linked account in on the server; a missing or unreadable answer and any status but 200 fail.
QCoro::Task<std::shared_ptr<CloudSession>> signInLinkedAccount(CloudLoginClient& client, Clock& clock,
                                                               DeviceLinkRequest request);

// The first two-way sync of the linked branch, without the audit trail, by a sync client made as the main window
// makes it. Stores the failure's text (empty after success) under last_initial_sync_error and returns it.
QCoro::Task<QString> runInitialSync(LocalDatabase& database, CloudSession& session, QString deviceId, Clock& clock,
                                    QString branchId);

}  // namespace tessaly
