#pragma once

#include "core/json.h"

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tessaly {

class FinancialManagementPage;

// What the general ledger tab does on the server. Each reports through the page's notices; nothing further happens
// once the page is gone.

// The form "Jurnal Baru", then a balanced two-line manual journal of today.
QCoro::Task<> createJournal(QPointer<FinancialManagementPage> page);
// Makes the nine standard accounts exist on this till and asks the server for its own, then reloads.
QCoro::Task<> createDefaultAccounts(QPointer<FinancialManagementPage> page);
// After "Kunci periode?", locks the month of the period's end against new journals.
QCoro::Task<> lockPeriod(QPointer<FinancialManagementPage> page);
// Asks for a calendar year, checks on the server that it is ready, and closes it with the owner's verification.
QCoro::Task<> closeFiscalYear(QPointer<FinancialManagementPage> page);

// The dialog "Periksa tutup tahun" with the year field prefilled: the year typed, or nothing when cancelled.
// "Periksa" keeps it open with a message while the field holds no whole number.
QCoro::Task<std::optional<int>> askClosingYear(QWidget* window, int prefilledYear, QString languageCode);

// The readiness refusal's text: the reasons, each after a bullet on its own line, or "Periksa arsip dan jurnal."
// when there are none (or they are no list).
QString yearNotReadyText(const Json& readiness);

}  // namespace tessaly
