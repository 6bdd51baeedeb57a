#pragma once

#include <QObject>

#include <optional>

namespace tessaly {

// What a download tells while its answer arrives, and the way to end it early. Lives on the window's thread, as
// the download does.
class DownloadWatch final : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    qint64 received() const { return m_received; }
    // The size the server announced, when it did.
    std::optional<qint64> total() const { return m_total; }
    bool isCancelled() const { return m_cancelled; }

    // Ends the download at once; it fails as a cancelled request.
    void cancel();
    // Told by the download as bytes arrive.
    void report(qint64 received, std::optional<qint64> total);

Q_SIGNALS:
    void progressed();
    void cancelRequested();

private:
    qint64 m_received = 0;
    std::optional<qint64> m_total;
    bool m_cancelled = false;
};

}  // namespace tessaly
