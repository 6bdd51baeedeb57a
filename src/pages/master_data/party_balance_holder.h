#pragma once

#include "domain/party_balances.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class Workspace;

// The party balance map as a list page shows it: asked for when the page needs it, kept until the workspace's
// lists are reloaded (reset), when the workspace drops its own fetch too. Every row reads the one map.
class PartyBalanceHolder final : public QObject {
    Q_OBJECT

public:
    explicit PartyBalanceHolder(Workspace& workspace, QObject* parent = nullptr);

    // Forgets the map; the next request asks again.
    void reset();
    // Asks the workspace for the map unless it is held or on its way.
    void request();

    bool loaded() const { return m_balances.has_value(); }
    // The open amount under "CUSTOMER:" or "SUPPLIER:" + id (0 when absent); 0 while loading.
    qint64 amount(const QString& key) const { return m_balances ? m_balances->value(key) : 0; }
    // " · data lokal" when the map was worked out locally, else empty.
    QString localMarker() const;

Q_SIGNALS:
    void arrived();

private:
    Workspace& m_workspace;
    std::optional<PartyBalances> m_balances;
    bool m_asking = false;
    // Counts resets, so that an answer to a request made before one is dropped.
    int m_generation = 0;

    QCoro::Task<> fetch(int generation);
};

}  // namespace tessaly
