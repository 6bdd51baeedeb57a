#pragma once

#include "pages/selling/selling_context.h"
#include "workspace/sale_corrections.h"

namespace tessaly {

// The corrections of a recorded sale that the selling area provides: void, return and provider refunds. Each
// runs on its own, so a correction under way ends quietly when the widget it was given is gone.
class SellingSaleCorrections final : public SaleCorrections {
public:
    SellingSaleCorrections(Workspace& workspace, ShellActions& actions);

    // The widget whose window the dialogs cover (the page that offers the corrections).
    void setAnchor(QWidget* anchor) { m_context.anchor = anchor; }

    QCoro::Task<> returnSale(Json row) override;
    QCoro::Task<> voidSale(Json row) override;
    QCoro::Task<> pendingProviderRefunds() override;

private:
    SellingContext m_context;
};

}  // namespace tessaly
