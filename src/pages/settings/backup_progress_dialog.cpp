/*
 * Shows a buttonless progress dialog for long database operations and ties its life to a
 * scope-bound holder. BackupProgressShown creates and opens the dialog in its constructor and
 * hands out a reporter callback that forwards BackupProgress values to it. Its destructor hides
 * the dialog and schedules deletion. A QPointer lets every entry point skip the dialog once it has
 * been destroyed. The dialog turns each phase into a line of text through backupPhaseText, and
 * switches the bar between a fixed range while copying and busy mode otherwise.
 */
#include "pages/settings/backup_progress_dialog.h"

#include "core/app_locale.h"
#include "ui/backdrop_dialog.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include <cmath>

namespace tessaly {

namespace {
const int kProgressDialogWidth = 400;
// The bar's steps over a copy: tenths of a percent, as the copy reports them.
const int kCopyBarSteps = 1000;
}  // namespace

class BackupProgressDialog final : public BackdropDialog {
public:
    BackupProgressDialog(QWidget* window, const QString& title) : BackdropDialog(window, title)
    {
        setObjectName(QStringLiteral("backupProgressDialog"));
        setClosesOnOutsidePress(false);
        auto* body = new QWidget;
        body->setFixedWidth(fitCardToBody(kProgressDialogWidth));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kGrid);
        m_step = new QLabel(tx(QStringLiteral("Menyiapkan…"), QStringLiteral("Preparing…")));
        m_step->setObjectName(QStringLiteral("backupProgressStep"));
        m_step->setWordWrap(true);
        column->addWidget(m_step);
        m_bar = new QProgressBar;
        m_bar->setObjectName(QStringLiteral("backupProgressBar"));
        m_bar->setTextVisible(false);
        // A 0..0 range puts the bar in busy mode until a copy share arrives.
        m_bar->setRange(0, 0);
        column->addWidget(m_bar);
        setBody(body);
    }

    void showProgress(const BackupProgress& progress)
    {
        m_step->setText(backupPhaseText(progress.phase));
        if (progress.phase == BackupPhase::Copying) {
            m_bar->setRange(0, kCopyBarSteps);
            // Example: a copiedShare of 0.4567 gives lround(456.7) = 457 of 1000 steps.
            m_bar->setValue(int(std::lround(progress.copiedShare * kCopyBarSteps)));
        } else {
            // The other steps give no share: the bar moves on its own.
            m_bar->setRange(0, 0);
        }
    }
    void showText(const QString& text)
    {
        m_step->setText(text);
        // Text from the caller carries no share, so the bar goes back to busy mode.
        m_bar->setRange(0, 0);
    }

protected:
    // The work goes on whatever is pressed: the dialog ends with it.
    void reject() override {}

private:
    QLabel* m_step;
    QProgressBar* m_bar;
};

BackupProgressShown::BackupProgressShown(QWidget* window, const QString& title)
{
    // Without a window no dialog is made; m_dialog stays null, and reporter and showStep then do
    // nothing.
    if (!window)
        return;
    m_dialog = new BackupProgressDialog(window, title);
    m_dialog->open();
}

BackupProgressShown::~BackupProgressShown()
{
    if (m_dialog) {
        // Hidden at once so it disappears the moment the work ends; destruction waits for the
        // event loop.
        m_dialog->hide();
        m_dialog->deleteLater();
    }
}

BackupProgressReporter BackupProgressShown::reporter() const
{
    // The QPointer is captured by value, so a reporter still called after the dialog is deleted
    // sees null and does nothing.
    return [dialog = m_dialog](const BackupProgress& progress) {
        if (dialog)
            dialog->showProgress(progress);
    };
}

void BackupProgressShown::showStep(const QString& text) const
{
    if (m_dialog)
        m_dialog->showText(text);
}

QString backupPhaseText(BackupPhase phase)
{
    switch (phase) {
        case BackupPhase::Copying:
            return tx(QStringLiteral("Menyalin database…"), QStringLiteral("Copying the database…"));
        case BackupPhase::DerivingKey:
            return tx(QStringLiteral("Menyiapkan kunci enkripsi…"), QStringLiteral("Preparing the encryption key…"));
        case BackupPhase::Encrypting:
            return tx(QStringLiteral("Mengenkripsi backup…"), QStringLiteral("Encrypting the backup…"));
        case BackupPhase::Decrypting:
            return tx(QStringLiteral("Membuka backup terenkripsi…"), QStringLiteral("Opening the encrypted backup…"));
        case BackupPhase::Checking:
            return tx(QStringLiteral("Memeriksa integritas backup…"),
                      QStringLiteral("Checking the backup's integrity…"));
        case BackupPhase::ExternalCopy:
            return tx(QStringLiteral("Menyalin ke folder eksternal…"),
                      QStringLiteral("Copying to the external folder…"));
        case BackupPhase::Replacing:
            return tx(QStringLiteral("Mengganti data aktif…"), QStringLiteral("Replacing the active data…"));
    }
    // Reached only for a value outside the listed phases, which gives an empty label.
    return {};
}

}  // namespace tessaly
