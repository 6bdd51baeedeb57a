/*
 * Stands in where sale corrections are not offered: every operation ignores its arguments, shows a
 * not-available notice through the shell actions and completes at once.
 */
#include "workspace/sale_corrections.h"

#include "core/app_locale.h"
#include "workspace/shell_actions.h"

#include <nlohmann/json.hpp>

namespace tessaly {

void UnavailableSaleCorrections::notifyUnavailable()
{
    m_actions.notify(
        tx(QStringLiteral("Fitur ini belum tersedia."), QStringLiteral("This feature is not available yet.")));
}

QCoro::Task<> UnavailableSaleCorrections::returnSale(Json /*row*/)
{
    notifyUnavailable();
    co_return;
}

QCoro::Task<> UnavailableSaleCorrections::voidSale(Json /*row*/)
{
    notifyUnavailable();
    co_return;
}

QCoro::Task<> UnavailableSaleCorrections::pendingProviderRefunds()
{
    notifyUnavailable();
    co_return;
}

}  // namespace tessaly
