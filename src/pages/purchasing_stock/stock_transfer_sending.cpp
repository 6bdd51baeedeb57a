/*
 * Sends one stock transfer request to the server under an idempotency key that outlives a failed
 * try. StockTransferRetryKeys is a QObject child of the workspace, found again by object name. It
 * maps each request's text (action, transfer id and body JSON) to its key.
 * sendStockTransferRequest reuses the stored key for an identical request, or makes a fresh UUID.
 * It keeps the key only after a retryable offline error. transferFailureText picks the text that
 * the dialogs show for a failure.
 */
#include "pages/purchasing_stock/stock_transfer_sending.h"

#include "core/app_error.h"
#include "data/sync/sync_service.h"
#include "workspace/workspace.h"

#include <QHash>
#include <QPointer>
#include <QUuid>

#include <nlohmann/json.hpp>

namespace tessaly {

// The keys of a workspace's transfer requests that may be sent again, by request; they live as long as the
// workspace.
class StockTransferRetryKeys final : public QObject {
public:
    explicit StockTransferRetryKeys(Workspace* workspace) : QObject(workspace) { setObjectName(objectNameOfKeys()); }

    QHash<QString, QString> keys;

    static StockTransferRetryKeys& of(Workspace& workspace)
    {
        // Only direct children are searched, by object name, so every call for one workspace
        // shares one map.
        QObject* kept = workspace.findChild<QObject*>(objectNameOfKeys(), Qt::FindDirectChildrenOnly);
        auto* keys = dynamic_cast<StockTransferRetryKeys*>(kept);
        // Created on first use with the workspace as parent, so the map is destroyed with the
        // workspace.
        return keys ? *keys : *new StockTransferRetryKeys(&workspace);
    }

private:
    static QString objectNameOfKeys() { return QStringLiteral("stockTransferRetryKeys"); }
};

QCoro::Task<> sendStockTransferRequest(Workspace& workspace, QString transferId, QString action, Json body)
{
    // The workspace, and with it this map, can be destroyed during the co_await below, so the map
    // is held by a QPointer and checked afterwards.
    const QPointer<StockTransferRetryKeys> retry(&StockTransferRetryKeys::of(workspace));
    // Fields are joined by newlines, so the same action, id and body text give the same entry. A
    // new transfer (empty action and id) gives "\n\n" followed by the body.
    const QString request = action + QLatin1Char('\n') + transferId + QLatin1Char('\n') + toJsonText(body);
    QString key = retry->keys.value(request);
    if (key.isEmpty())
        key = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Stored before sending, so an identical call made while this one still runs gets the same
    // key.
    retry->keys.insert(request, key);

    // The exception is kept rather than left to end the coroutine, so the key bookkeeping below
    // runs first.
    std::exception_ptr failure;
    bool mayRetry = false;
    try {
        // An empty action means a new transfer; anything else is a step of the transfer named by
        // transferId.
        auto sending = action.isEmpty() ? workspace.sync().submitStockTransfer(std::move(body), key)
                                        : workspace.sync().updateStockTransfer(std::move(transferId), std::move(action),
                                                                               std::move(body), key);
        co_await std::move(sending);
    } catch (const std::exception& error) {
        failure = std::current_exception();
        mayRetry = SyncService::isRetryableOfflineError(error);
    }
    // Removed after a success or a non-retryable failure; kept only when isRetryableOfflineError
    // accepted the error.
    if (retry && !mayRetry)
        retry->keys.remove(request);
    if (failure)
        std::rethrow_exception(failure);
}

QString transferFailureText(const std::exception& error)
{
    // An AppError gives message() rather than what().
    if (const auto* refusal = dynamic_cast<const AppError*>(&error))
        return refusal->message();
    return QString::fromUtf8(error.what());
}

}  // namespace tessaly
