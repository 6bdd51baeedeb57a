#pragma once

#include <qcoro/qcorotask.h>

namespace tessaly {

class LocalDatabase;

// Whether the local company profile has a change that still waits in the outbox for the central server.
class CompanyProfileOutbox {
public:
    explicit CompanyProfileOutbox(LocalDatabase& database);

    // A pending COMPANY-PROFILE row exists.
    QCoro::Task<bool> hasPendingUpload();

private:
    LocalDatabase& m_database;
};

}  // namespace tessaly
