#pragma once

#include <functional>
#include <memory>

class QObject;
class QThread;

namespace tessaly {

// The steps of a backup, a verification or a restore, as a progress display names them.
enum class BackupPhase {
    Copying,       // the database is copied into a backup file
    DerivingKey,   // the key is derived from the password
    Encrypting,    // the copy is encrypted and written as an envelope
    Decrypting,    // an envelope is read and decrypted
    Checking,      // a copy is opened read-only and validated
    ExternalCopy,  // the new automatic backup is copied to the external folder
    Replacing,     // the live database is swapped for the restored one and opened
};

struct BackupProgress {
    BackupPhase phase = BackupPhase::Copying;
    // While copying: the share of the database copied so far, from 0 to 1. Otherwise 0.
    double copiedShare = 0;
};

// Receives each step of a long backup operation, on the thread that started the operation.
using BackupProgressReporter = std::function<void(const BackupProgress&)>;

// Hands progress from any thread to the reporter on the thread that made the relay. Progress sent from another
// thread after the relay is gone is dropped, so the reporter never hears of an operation that has ended.
class ProgressRelay {
public:
    explicit ProgressRelay(BackupProgressReporter reporter);
    ~ProgressRelay();
    ProgressRelay(const ProgressRelay&) = delete;
    ProgressRelay& operator=(const ProgressRelay&) = delete;

    void phase(BackupPhase phase);
    // The copy's share; only a rise of at least a tenth of a percent (or the end) reaches the reporter.
    void copied(double share);

private:
    void send(const BackupProgress& progress);

    BackupProgressReporter m_reporter;
    std::unique_ptr<QObject> m_context;
    QThread* m_thread;
    double m_lastShare = -1;
};

}  // namespace tessaly
