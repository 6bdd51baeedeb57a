#pragma once

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>

#include <QHash>

// The state holds JSON values in Qt containers, which need the complete type.
#include <nlohmann/json.hpp>

namespace tessaly {

// What the financial page holds while it is shown; every tab reads it. Lists and maps are the server's JSON
// objects or local rows shaped like them, replaced whole by a load, never edited in place.
struct FinancialPageState {
    bool loading = false;
    // True after a complete central load, false after the local fallback.
    bool hasServerData = false;
    // A closing run or a closing upload is in progress.
    bool closingBusy = false;
    // The period type of the last closing asked for: "DAILY" or "MONTHLY".
    QString closingType = QStringLiteral("DAILY");
    // The search text of each ledger (receivables, payables).
    QHash<QString, QString> ledgerSearch;
    // Keys of the ledger payments being sent.
    QSet<QString> paymentsInFlight;
    // Empty: no banner.
    QString bannerText;
    QList<Json> cashDrawers;
    QList<Json> expenses;
    QList<Json> expenseCategories;
    QList<Json> customerInvoices;
    QList<Json> supplierBills;
    QList<Json> supplierDebitNotes;
    QList<Json> ledgerAccounts;
    QList<Json> trialBalance;
    QList<Json> cardFees;
    QList<Json> taxRules;
    QList<Json> taxReport;
    QList<Json> budgets;
    QList<Json> alerts;
    QList<Json> closings;
    Json cashFlow = Json::object();
    Json profitLoss = Json::object();
    Json position = Json::object();
    Json ownerDashboard = Json::object();
    // The report period: the first day of the month at 00:00 up to the moment the state was made, or the days
    // the user chose (both at 00:00; reads cover the whole last day).
    QDateTime periodStart;
    QDateTime periodEnd;
};

}  // namespace tessaly
