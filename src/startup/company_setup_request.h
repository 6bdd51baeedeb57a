#pragma once

#include "data/sync/http_exchange.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>

namespace tessaly {

class Clock;

// The requests of the company set-up that run before the installation knows its server for sure: the health
// check of an own server and the device link. Each goes out on a client of its own that is gone after the answer,
// follows no redirect (a redirect status comes back as the answer) and must end within 12 seconds on the clock,
// else it fails with a time-out. A request with a JSON body is a POST; without one it is a GET.
QCoro::Task<HttpAnswer> companySetupRequest(Clock& clock, QString server, QString path, QByteArray jsonBody = {},
                                            HttpHeaders headers = {});

// Succeeds when the server's health check answers 200 with the status "UP"; otherwise fails with the StateError
// "Server Tessaly POS belum dapat diverifikasi." (failures of the request itself pass through).
QCoro::Task<> verifyCompanyServer(Clock& clock, QString server);

// The user's text for any failure of the company set-up: the connection advice for a time-out or a failed
// connection, else the error's own text without a "Bad state: " or "Exception: " prefix.
QString setupMessage(const std::exception& error);

// The server address as the set-up uses it: normalised (an invalid address fails with its StateError) and
// without any trailing "/".
QString setupServerAddress(const QString& text);

}  // namespace tessaly
