#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tessaly {

class Clock;

// How the connect dialog opens: the choice of an own server with its address, and the proposed device name.
struct ConnectCompanyPreset {
    bool ownServer = false;
    QString serverAddress;
    QString deviceName;
    // The address of the cloud choice.
    QString cloudAddress;
};

// What the user confirmed: the server to use (normalised, without a trailing "/"), the account and PIN, and the
// name this device gets.
struct ConnectCompanyEntries {
    bool ownServer = false;
    QString deviceName;
    QString pin;
    QString serverAddress;
    QString accountId;
};

// Asks for the server, the owner's or administrator's account and PIN and the device name; an own server can be
// tested first. Nothing when the user cancelled.
QCoro::Task<std::optional<ConnectCompanyEntries>> runConnectCompanyDialog(QWidget* window, Clock& clock,
                                                                          ConnectCompanyPreset preset);

// Shows the company and branch the device will join; true only for "Hubungkan & Sinkronkan".
QCoro::Task<bool> runConfirmCompanyDialog(QWidget* window, QString companyName, QString branchName, QString deviceName);

}  // namespace tessaly
