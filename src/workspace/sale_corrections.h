#pragma once

#include "core/json.h"

#include <qcoro/qcorotask.h>

namespace tessaly {

// The corrections of a recorded sale that the transaction history offers. Each takes the history row as one JSON
// object and completes when its dialog has closed; failures are the implementation's to report.
class SaleCorrections {
public:
    virtual ~SaleCorrections() = default;

    // The return dialog of the sale.
    virtual QCoro::Task<> returnSale(Json row) = 0;
    // The void dialog of the sale; for a sale voided here and not yet synced it sends the pending void.
    virtual QCoro::Task<> voidSale(Json row) = 0;
    // The card and QRIS refunds that wait for the provider's confirmation.
    virtual QCoro::Task<> pendingProviderRefunds() = 0;

protected:
    SaleCorrections() = default;
    SaleCorrections(const SaleCorrections&) = default;
    SaleCorrections& operator=(const SaleCorrections&) = default;
};

}  // namespace tessaly
