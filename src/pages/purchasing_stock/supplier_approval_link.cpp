/*
 * Asks the server to create a supplier approval link for the order, then copies its URL and
 * reports when it expires. Any failure, including an answer without a URL, becomes a notice
 * instead.
 */
#include "pages/purchasing_stock/supplier_approval_link.h"

#include "core/app_error.h"
#include "data/sync/sync_service.h"
#include "domain/json_reading.h"
#include "domain/sync_advice.h"
#include "pages/purchasing_stock/purchase_order_desk_rows.h"
#include "platform/platform_services.h"
#include "workspace/shell_actions.h"
#include "workspace/workspace.h"

#include <nlohmann/json.hpp>

#include <exception>

namespace tessaly {

QCoro::Task<> copySupplierApprovalLink(SellingContext context, Json order)
{
    Json link;
    QString url;
    QString failure;
    try {
        auto creating = context.workspace->sync().createSupplierApprovalLink(deskOrderId(order));
        link = co_await std::move(creating);
        url = jsonMemberText(link, "url");
        // Thrown so that an answer without a URL takes the same failure path as a transport error.
        if (url.isEmpty())
            throw StateError(QStringLiteral("Server tidak mengembalikan tautan"));
    } catch (const std::exception& error) {
        failure = errorText(error);
    }
    // Nothing is shown or copied once the window is closed.
    if (!context.windowOpen())
        co_return;
    if (!failure.isEmpty()) {
        context.actions->notify(QStringLiteral("Tautan gagal dibuat: ") + friendlySyncError(failure));
        co_return;
    }
    context.workspace->plugins().services->copyText(url);
    context.actions->notify(QStringLiteral("Tautan sekali pakai disalin. Berlaku sampai ") +
                            jsonMemberText(link, "expiresAt") + QLatin1Char('.'));
}

}  // namespace tessaly
