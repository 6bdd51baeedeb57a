/*
 * Caches the party balances fetched from the workspace, with at most one request in flight, and
 * drops answers that arrive after a reset.
 */
#include "pages/master_data/party_balance_holder.h"

#include "core/async.h"
#include "workspace/workspace.h"

#include <QPointer>

namespace tessaly {

PartyBalanceHolder::PartyBalanceHolder(Workspace& workspace, QObject* parent) : QObject(parent), m_workspace(workspace)
{
}

void PartyBalanceHolder::reset()
{
    // Bumping the generation makes a fetch still in flight discard its result, and clearing
    // m_asking lets the next request start a new fetch at once.
    ++m_generation;
    m_balances.reset();
    m_asking = false;
}

void PartyBalanceHolder::request()
{
    if (m_balances || m_asking)
        return;
    m_asking = true;
    runAction(QStringLiteral("load the party balances"), fetch(m_generation));
}

QString PartyBalanceHolder::localMarker() const
{
    return m_balances && !isServerBalances(*m_balances) ? QStringLiteral(" · data lokal") : QString();
}

QCoro::Task<> PartyBalanceHolder::fetch(int generation)
{
    const QPointer<PartyBalanceHolder> self(this);
    auto fetching = m_workspace.partyBalances();
    PartyBalances balances = co_await std::move(fetching);
    // The holder may be destroyed during the await, so it is checked before any member is touched.
    if (!self || generation != m_generation)
        co_return;
    m_asking = false;
    m_balances = std::move(balances);
    Q_EMIT arrived();
}

}  // namespace tessaly

#include "moc_party_balance_holder.cpp"
