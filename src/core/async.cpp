#include "core/async.h"

#include "core/app_error.h"

#include <QDebug>
#include <QFuture>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <exception>
#include <memory>

namespace tessaly {

namespace {

QCoro::Task<> guardAction(QString context, QCoro::Task<> task, ErrorReporter report)
{
    QString failure;
    try {
        co_await std::move(task);
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = QStringLiteral("Unknown error");
    }
    if (failure.isEmpty())
        co_return;
    qWarning().noquote() << "Failed to" << context << ":" << failure;
    if (report)
        report(failure);
}

}  // namespace

void runAction(const QString& context, QCoro::Task<> task, ErrorReporter report)
{
    // The guard catches everything, so letting its task run on unawaited loses nothing.
    guardAction(context, std::move(task), std::move(report));
}

namespace detail {

QCoro::Task<> runErasedOn(QThreadPool* pool, std::function<void()> work)
{
    auto failure = std::make_shared<std::exception_ptr>();
    auto guarded = [failure, work = std::move(work)] {
        try {
            work();
        } catch (...) {
            *failure = std::current_exception();
        }
    };
    QFuture<void> future = QtConcurrent::run(pool ? pool : QThreadPool::globalInstance(), std::move(guarded));
    co_await future;
    if (*failure)
        std::rethrow_exception(*failure);
}

}  // namespace detail

}  // namespace tessaly
