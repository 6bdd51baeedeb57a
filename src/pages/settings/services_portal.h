#pragma once

#include "core/json.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <qcoro/qcorotask.h>

// The portal's state holds JSON values by value, which need the complete type.
#include <nlohmann/json.hpp>

#include <optional>

namespace tessaly {

struct SellingContext;

// What the services portal shows, as the four loads left it.
struct ServicesPortalState {
    Json overview;
    QList<Json> tickets;
    // Empty when no release is published or its load failed.
    Json release;
    QList<Json> sessions;
    // The optional loads that failed.
    QStringList failedLoads;
};

// The installer's address when it is a valid https address; nothing otherwise.
std::optional<QUrl> safeInstallerUrl(const QString& address);

// "Layanan": loads the overview (required), the tickets, the latest release and, for owners and administrators,
// the device sessions, all at once; then shows them, or "Layanan memerlukan koneksi" when the overview could not be
// read. Object names "servicesPortal" and "servicesPortalOffline".
QCoro::Task<> showCustomerPortal(SellingContext context);

}  // namespace tessaly
