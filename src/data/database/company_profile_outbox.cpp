/*
 * Runs one query through LocalDatabase::run and reports whether sync_queue holds at least one
 * pending row whose transaction_id is COMPANY-PROFILE; LIMIT 1 stops the search at the first
 * match.
 */
#include "data/database/company_profile_outbox.h"

#include "data/database/local_database.h"

namespace tessaly {

CompanyProfileOutbox::CompanyProfileOutbox(LocalDatabase& database) : m_database(database) {}

QCoro::Task<bool> CompanyProfileOutbox::hasPendingUpload()
{
    auto reading = m_database.run([](Connection& connection) {
        return !connection
                    .query(QStringLiteral("SELECT 1 FROM sync_queue WHERE transaction_id = 'COMPANY-PROFILE' AND "
                                          "status = 'pending' LIMIT 1"))
                    .isEmpty();
    });
    co_return co_await std::move(reading);
}

}  // namespace tessaly
