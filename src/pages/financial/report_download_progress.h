#pragma once

#include <QPointer>
#include <QString>

class QWidget;

namespace tessaly {

class DownloadWatch;
class ReportDownloadDialog;

// The progress of a report download over the window while it is held: the megabytes received, with the share
// when the server announced the size, and "Batal" (or Esc), which cancels the download. Object names:
// reportDownloadDialog, reportDownloadBar, reportDownloadText, reportDownloadCancel.
class ReportDownloadProgress {
public:
    ReportDownloadProgress(QWidget* window, DownloadWatch& watch, const QString& languageCode);
    ~ReportDownloadProgress();
    ReportDownloadProgress(const ReportDownloadProgress&) = delete;
    ReportDownloadProgress& operator=(const ReportDownloadProgress&) = delete;

private:
    QPointer<ReportDownloadDialog> m_dialog;
};

}  // namespace tessaly
