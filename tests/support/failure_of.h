#pragma once

#include "core/app_error.h"
#include "support/await_task.h"

#include <QString>

#include <exception>

namespace tessaly::testing {

// The text of the failure a task ends with: message() of an AppError, what() of anything else; empty when it
// succeeds.
template <typename T>
QString failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const AppError& error) {
        return error.message();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
    return {};
}

}  // namespace tessaly::testing
