/*
 * Stores secrets in the platform keyring through QtKeychain jobs, each guarded by a time-out.
 * read, write and remove each build a job on the stack and await run. run checks that a secret
 * service is reachable, starts the job, and waits until the job finishes or the clock fires. A
 * JobWait records whichever of the two comes first, and the caller then maps the job's error to a
 * result or a StateError.
 */
#include "host/keychain_secure_storage.h"

#include "core/app_error.h"
#include "core/clock.h"
#include "host/secret_service_probe.h"

#include <QObject>

#include <qcoro/qcorosignal.h>
#include <qt6keychain/keychain.h>

namespace tessaly {

namespace {

QString unavailableText()
{
    return QStringLiteral("Penyimpanan aman tidak tersedia");
}

// Settles once: when the job finishes or when its time is up, whichever comes first.
class JobWait final : public QObject {
    Q_OBJECT

public:
    void settle(bool answered)
    {
        // Later calls are ignored, so a finish that arrives after the time-out, or the reverse,
        // changes nothing.
        if (m_settled)
            return;
        m_settled = true;
        m_answered = answered;
        Q_EMIT settled();
    }
    bool isSettled() const { return m_settled; }
    bool answered() const { return m_answered; }

Q_SIGNALS:
    void settled();

private:
    bool m_settled = false;
    bool m_answered = false;
};

}  // namespace

KeychainSecureStorage::KeychainSecureStorage(QString serviceName, Clock& clock)
    : m_serviceName(std::move(serviceName)), m_clock(clock)
{
}

QCoro::Task<> KeychainSecureStorage::run(QKeychain::Job& job)
{
    if (!secretServiceReachable())
        throw StateError(unavailableText());
    // The job lives on the caller's stack, so it must not delete itself when it finishes.
    job.setAutoDelete(false);
    JobWait wait;
    QObject::connect(&job, &QKeychain::Job::finished, &wait, [&wait] { wait.settle(true); });
    const auto deadline = m_clock.startTimer(timeout, [&wait] { wait.settle(false); });
    job.start();
    // A job that finished or timed out during start() has already settled, and awaiting settled
    // then would wait for a signal that never comes.
    if (!wait.isSettled()) {
        auto settled = qCoro(&wait, &JobWait::settled);
        co_await std::move(settled);
    }
    if (!wait.answered())
        throw StateError(unavailableText() + QStringLiteral(" (timeout)"));
    // A missing backend reported by the job is treated like an unreachable service.
    if (job.error() == QKeychain::NoBackendAvailable)
        throw StateError(unavailableText());
}

QCoro::Task<std::optional<QString>> KeychainSecureStorage::read(QString key)
{
    QKeychain::ReadPasswordJob job(m_serviceName);
    job.setKey(key);
    co_await run(job);
    // A key that was never stored reads as nothing rather than failing.
    if (job.error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job.error() != QKeychain::NoError)
        throw StateError(job.errorString());
    co_return job.textData();
}

QCoro::Task<> KeychainSecureStorage::write(QString key, QString value)
{
    QKeychain::WritePasswordJob job(m_serviceName);
    job.setKey(key);
    job.setTextData(value);
    co_await run(job);
    if (job.error() != QKeychain::NoError)
        throw StateError(job.errorString());
}

QCoro::Task<> KeychainSecureStorage::remove(QString key)
{
    QKeychain::DeletePasswordJob job(m_serviceName);
    job.setKey(key);
    co_await run(job);
    // Removing a key that is not there counts as success.
    if (job.error() != QKeychain::NoError && job.error() != QKeychain::EntryNotFound)
        throw StateError(job.errorString());
}

}  // namespace tessaly

#include "keychain_secure_storage.moc"
