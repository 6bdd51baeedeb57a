#pragma once

#include "core/app_error.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <exception>
#include <optional>

namespace tessaly {

class LocalDatabase;

// A task that gives the text at once (for providers that must return a task).
QCoro::Task<QString> readyText(QString text);

// The server address of the settings (LocalDatabase::serverUrl), for the session's and the feed's providers.
QCoro::Task<QString> serverAddressOf(LocalDatabase& database);

// Writes "Failed to load <label>: <error>" to the debug log. A C++ exception carries no stack trace to add.
void logLoadFailure(const QString& label, const QString& error);

// Awaits the read; on any failure logs it under the label and gives nothing.
template <typename T>
QCoro::Task<std::optional<T>> guardedRead(QString label, QCoro::Task<T> reading)
{
    QString failure;
    try {
        co_return co_await std::move(reading);
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    logLoadFailure(label, failure);
    co_return std::nullopt;
}

// Awaits a read that was started together with others; its failure is kept in `failure` (the first one only), so
// every read of a batch is awaited before the batch fails.
template <typename T>
QCoro::Task<std::optional<T>> settled(QCoro::Task<T>& reading, std::exception_ptr& failure)
{
    try {
        co_return co_await std::move(reading);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    co_return std::nullopt;
}

// Awaits the step; on any failure logs it under the label. True when it succeeded.
QCoro::Task<bool> guardedStep(QString label, QCoro::Task<> step);

// The settings key of the cached central sales rows: "server_sales_cache_" and the first 22 characters of the
// unpadded base64url SHA-256 of the device identifier, a line feed and the server address.
QString serverSalesCacheKey(const QString& deviceId, const QString& serverAddress);

}  // namespace tessaly
