#include "data/database/backup_progress.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <algorithm>

namespace tessaly {

namespace {
// A tenth of a percent: the copy of a database of gigabytes still moves every few megabytes.
constexpr double kShareStep = 0.001;
}  // namespace

ProgressRelay::ProgressRelay(BackupProgressReporter reporter)
    : m_reporter(std::move(reporter)), m_context(std::make_unique<QObject>()), m_thread(QThread::currentThread())
{
}

ProgressRelay::~ProgressRelay() = default;

void ProgressRelay::phase(BackupPhase phase)
{
    send(BackupProgress{phase, 0});
}

void ProgressRelay::copied(double share)
{
    share = std::clamp(share, 0.0, 1.0);
    if (share < m_lastShare + kShareStep && share < 1.0)
        return;
    if (share == m_lastShare)
        return;
    m_lastShare = share;
    send(BackupProgress{BackupPhase::Copying, share});
}

void ProgressRelay::send(const BackupProgress& progress)
{
    if (!m_reporter)
        return;
    if (QThread::currentThread() == m_thread) {
        m_reporter(progress);
        return;
    }
    // Queued to the context object: deleting it with the relay drops what has not been delivered yet.
    QMetaObject::invokeMethod(
        m_context.get(), [reporter = m_reporter, progress] { reporter(progress); }, Qt::QueuedConnection);
}

}  // namespace tessaly
