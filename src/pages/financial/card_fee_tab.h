#pragma once

#include "core/json.h"
#include "pages/commercial/commercial_cards.h"

class QWidget;

namespace tessaly {

class FinancialManagementPage;

// One card fee: "<acquirer> · <sale id>" ("Acquirer" for a blank one), gross, fee and net, and its sync status
// ("tersimpan" when it has none); snake_case keys first, camelCase ones as fallback.
CommercialCard cardFeeCard(const Json& fee);

// The tab "MDR Kartu": the card fees of the period that the cashiers recorded, as an item view.
QWidget* cardFeeTab(FinancialManagementPage& page);

}  // namespace tessaly
