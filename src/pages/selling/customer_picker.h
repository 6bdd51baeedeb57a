#pragma once

#include "domain/master_data.h"
#include "domain/party_balances.h"

#include <QWidget>

class QCompleter;
class QLineEdit;
class QListView;
class QToolButton;

namespace tessaly {

class CustomerSuggestions;

// The payment dialog's customer field: typing offers matching customers in a list under the field (at most
// 500 × 320 pixels); choosing one puts its name into the field and reports it. Every edit of the text, and the
// clear button ("Pelanggan umum") shown while there is text, report that no customer is chosen.
class CustomerPicker final : public QWidget {
    Q_OBJECT

public:
    explicit CustomerPicker(QList<Customer> customers, QWidget* parent = nullptr);

    QLineEdit* field() const { return m_field; }
    QListView* suggestionList() const { return m_list; }
    CustomerSuggestions& suggestions() const { return *m_suggestions; }
    void setBalances(const PartyBalances& balances);
    void retranslate();

Q_SIGNALS:
    void customerPicked(const tessaly::Customer& customer);
    // The text was edited or cleared: no customer is chosen.
    void customerDropped();
    // The suggestions are about to show the open balances for the first time.
    void balancesWanted();

private:
    CustomerSuggestions* m_suggestions;
    QLineEdit* m_field;
    QToolButton* m_clear;
    QCompleter* m_completer;
    QListView* m_list;
    bool m_balancesAsked = false;

    void showSuggestions(const QString& text);
};

}  // namespace tessaly
