#pragma once

#include <QPointer>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class QWidget;

namespace tessaly {

struct WindowsRelease;
class ProgramUpdateProgressDialog;

// The answer to the offer of a release.
enum class ReleaseOfferAnswer { Later, BackUpFirst, Install };

// The offer of a release over the window: its notes, the reminder to back up, a button that backs up instead, the
// tick box "Saya sudah menyimpan backup data toko", and "Nanti" (the default; Escape answers it too) and "Unduh dan
// pasang", enabled only while the box is ticked. The box has the focus, so Space ticks it. Object names:
// programUpdateOffer, programUpdateNotes, programUpdateBackup, programUpdateBackedUp, programUpdateOfferLater,
// programUpdateOfferInstall.
QCoro::Task<ReleaseOfferAnswer> offerRelease(QWidget* window, WindowsRelease release);

// "Mengunduh <p>% (<mb> MB)..." when the total is known and not 0, else "Mengunduh <mb> MB...".
QString downloadProgressText(qint64 received, std::optional<qint64> total);

// The progress of an installation over the window while it is held: a bar that moves on its own and a line of
// text, changed at most ten times a second. Nothing closes it but its end. Object names: programUpdateProgress,
// programUpdateProgressText.
class ProgramUpdateProgressShown {
public:
    explicit ProgramUpdateProgressShown(QWidget* window);
    ~ProgramUpdateProgressShown();
    ProgramUpdateProgressShown(const ProgramUpdateProgressShown&) = delete;
    ProgramUpdateProgressShown& operator=(const ProgramUpdateProgressShown&) = delete;

    // Safe to call after the dialog or the window has gone.
    void showDownload(qint64 received, std::optional<qint64> total) const;
    void showText(const QString& text) const;
    void close();

private:
    QPointer<ProgramUpdateProgressDialog> m_dialog;
};

}  // namespace tessaly
