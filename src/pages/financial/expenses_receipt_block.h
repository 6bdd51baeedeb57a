#pragma once

#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tessaly {

class FileSelector;
class FormField;
class SyncService;

// The receipt part of the new-expense form: a link field, a button that picks an image or PDF of at most 5 MiB and
// uploads it at once (the field then holds the stored path), a progress bar while it uploads and a status line.
// An upload's answer is dropped when the form has closed meanwhile. While uploads cannot reach the server, the button
// is disabled and the status line says why, before anything is picked; a typed link is still taken.
class ExpenseReceiptBlock final : public QWidget {
    Q_OBJECT

public:
    // uploadUnavailable: why no file can be uploaded now; empty when uploads may be tried.
    ExpenseReceiptBlock(SyncService& sync, FileSelector* files, QString uploadUnavailable, QWidget* parent = nullptr);

    // The receipt path as typed or uploaded, trimmed.
    QString link() const;
    bool uploading() const { return m_uploading; }
    // Why the form may not be saved yet: an upload still running, or the error of the last pick; nothing when it may.
    std::optional<QString> refusal() const;

Q_SIGNALS:
    void uploadEnded();

private:
    SyncService& m_sync;
    FileSelector* m_files;
    FormField* m_link;
    QPushButton* m_pick;
    QProgressBar* m_progress;
    QLabel* m_status;
    bool m_uploading = false;
    QString m_fileName;
    QString m_error;
    QString m_uploadUnavailable;

    QCoro::Task<> pickAndUpload();
    void showState();
};

}  // namespace tessaly
