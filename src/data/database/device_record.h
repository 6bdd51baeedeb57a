#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace tessaly {

class Connection;
class LocalDatabase;

// This installation's identity towards the central server: its device identifier, sent with every request, and
// whether it has been linked to a company on a server (only then are users signed in on the server).
struct DeviceRecord {
    QString deviceId;
    bool linked = false;

    friend bool operator==(const DeviceRecord&, const DeviceRecord&) = default;
};

// The device record, kept in the settings under device_id and device_linked; the identifier is made (a UUID v4)
// and stored on the first read and kept from then on.
QCoro::Task<DeviceRecord> readDeviceRecord(LocalDatabase& database);
// Records that the installation is linked to a company on the central server.
QCoro::Task<> saveDeviceLink(LocalDatabase& database);

// The settings keys that hold the device record.
QStringList deviceRecordKeys();
// Replaces the device record on an open connection (a restored file takes this terminal's record).
void writeDeviceRecord(Connection& connection, const DeviceRecord& record);

}  // namespace tessaly
