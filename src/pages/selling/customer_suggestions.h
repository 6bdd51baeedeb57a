#pragma once

#include "domain/master_data.h"
#include "domain/party_balances.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

#include <optional>

namespace tessaly {

// The customers offered under the payment dialog's customer field: at most 50 of the list, in list order, whose
// id, name, phone, e-mail or address match the typed text (every customer for an empty text). Each row shows the
// name, the phone and address joined by " · ", and the open balance ("Memuat…" until the balances are given).
class CustomerSuggestions final : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int kLimit = 50;
    enum Role { DetailRole = Qt::UserRole + 1, BalanceRole };

    explicit CustomerSuggestions(QList<Customer> customers, QObject* parent = nullptr);

    void setQuery(const QString& text);
    void setBalances(const PartyBalances& balances);
    const Customer& customerAt(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // "Saldo piutang: " and the customer's open amount, or "Memuat…" while the balances load.
    static QString balanceLine(const Customer& customer, const std::optional<PartyBalances>& balances);

private:
    QList<Customer> m_customers;
    // Each customer's lower-cased search text, made on the first query.
    QStringList m_searchTexts;
    QList<qsizetype> m_shown;
    std::optional<PartyBalances> m_balances;
};

}  // namespace tessaly
