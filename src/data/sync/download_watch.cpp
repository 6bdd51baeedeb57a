/*
 * Keeps a download's latest reported progress and a one-way cancel flag; only the first cancel()
 * emits cancelRequested.
 */
#include "data/sync/download_watch.h"

namespace tessaly {

void DownloadWatch::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    Q_EMIT cancelRequested();
}

void DownloadWatch::report(qint64 received, std::optional<qint64> total)
{
    m_received = received;
    m_total = total;
    Q_EMIT progressed();
}

}  // namespace tessaly

#include "moc_download_watch.cpp"
