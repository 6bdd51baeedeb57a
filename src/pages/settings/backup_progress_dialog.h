#pragma once

#include "data/database/backup_progress.h"

#include <QPointer>
#include <QString>

class QWidget;

namespace tessaly {

class BackupProgressDialog;

// The progress of a backup, a test, a restore or a reset over the window while it runs: the step in words and a
// bar (the copied share while copying, moving on its own during the other steps). It has no buttons and closes
// when the holder ends. Object names: backupProgressDialog, backupProgressStep, backupProgressBar.
class BackupProgressShown {
public:
    BackupProgressShown(QWidget* window, const QString& title);
    ~BackupProgressShown();
    BackupProgressShown(const BackupProgressShown&) = delete;
    BackupProgressShown& operator=(const BackupProgressShown&) = delete;

    // Feeds the dialog; safe to call after the dialog or the window has gone.
    BackupProgressReporter reporter() const;
    // Shows a step of the caller's own (outside the database's operations).
    void showStep(const QString& text) const;

private:
    QPointer<BackupProgressDialog> m_dialog;
};

// The words of a step, in the interface's language.
QString backupPhaseText(BackupPhase phase);

}  // namespace tessaly
