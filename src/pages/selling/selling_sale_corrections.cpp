#include "pages/selling/selling_sale_corrections.h"

#include "pages/selling/provider_refunds.h"
#include "pages/selling/sale_return.h"
#include "pages/selling/void_sale.h"

#include <nlohmann/json.hpp>

namespace tessaly {

SellingSaleCorrections::SellingSaleCorrections(Workspace& workspace, ShellActions& actions)
    : m_context{&workspace, &actions, {}}
{
}

// The work is a free coroutine over a copy of the context: this object dies with its page.
QCoro::Task<> SellingSaleCorrections::returnSale(Json row)
{
    return saleReturnDialog(m_context, std::move(row));
}

QCoro::Task<> SellingSaleCorrections::voidSale(Json row)
{
    return voidSaleDialog(m_context, std::move(row));
}

QCoro::Task<> SellingSaleCorrections::pendingProviderRefunds()
{
    return pendingProviderRefundsDialog(m_context);
}

}  // namespace tessaly
