/*
 * Provides the dialogs for a program update. offerRelease shows ReleaseOfferDialog and maps its
 * finish code to a ReleaseOfferAnswer. ProgramUpdateProgressShown owns at most one
 * ProgramUpdateProgressDialog through a QPointer; it forwards progress and text to it and closes
 * it in close or its destructor. The progress dialog throttles its text with an elapsed timer and
 * ignores reject. downloadProgressText formats the download line.
 */
#include "pages/settings/program_update_dialogs.h"

#include "core/app_locale.h"
#include "data/update/windows_release.h"
#include "ui/backdrop_dialog.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>

#include <algorithm>
#include <cmath>

namespace tessaly {

namespace {

constexpr int kOfferBodyWidth = 440;
constexpr int kProgressBodyWidth = 400;
// The progress text changes at most this often.
constexpr qint64 kProgressTextIntervalMs = 100;
// Finish code for the backup button. It differs from QDialog::Rejected (0) and Accepted (1), so
// offerRelease can tell the three answers apart.
constexpr int kBackUpFirst = 2;

QLabel* wrappedLabel(const char* name, const QString& text)
{
    auto* label = new QLabel(text);
    label->setObjectName(QLatin1String(name));
    label->setWordWrap(true);
    return label;
}

class ReleaseOfferDialog final : public BackdropDialog {
public:
    ReleaseOfferDialog(QWidget* window, const WindowsRelease& release)
        : BackdropDialog(window, QStringLiteral("Pembaruan Tessaly POS ") + release.label())
    {
        setObjectName(QStringLiteral("programUpdateOffer"));
        // A press outside the card does not close the offer.
        setClosesOnOutsidePress(false);
        auto* body = new QWidget;
        body->setFixedWidth(fitCardToBody(kOfferBodyWidth));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2 * theme::kGrid);
        // Empty release notes fall back to a generic description of the download and restart.
        const QString notes = release.releaseNotes.isEmpty()
                                  ? QStringLiteral(
                                        "Versi baru tersedia. Paket resmi akan diunduh dan diperiksa "
                                        "sebelum aplikasi dimulai ulang.")
                                  : release.releaseNotes;
        column->addWidget(wrappedLabel("programUpdateNotes", notes));
        QLabel* reminder = wrappedLabel("programUpdateReminder",
                                        QStringLiteral("Simpan backup data toko sebelum memasang pembaruan. Paket "
                                                       "lama tetap disimpan untuk pemulihan berkas aplikasi."));
        theme::setRole(reminder, "muted");
        column->addWidget(reminder);

        auto* backup =
            new QPushButton(tx(QStringLiteral("Buat backup data toko"), QStringLiteral("Back up store data")));
        backup->setObjectName(QStringLiteral("programUpdateBackup"));
        theme::setRole(backup, "tonal");
        backup->setIcon(iconNamed(QStringLiteral("backup"), theme::kText));
        setEnterRule(backup, false);
        // done(2) ends the dialog with kBackUpFirst instead of accept or reject.
        connect(backup, &QPushButton::clicked, this, [this] { done(kBackUpFirst); });
        column->addWidget(backup, 0, Qt::AlignLeft);

        m_backedUp = new QCheckBox(
            tx(QStringLiteral("Saya sudah menyimpan backup data toko"), QStringLiteral("I have backed up store data")));
        m_backedUp->setObjectName(QStringLiteral("programUpdateBackedUp"));
        column->addWidget(m_backedUp);
        setBody(body);

        // A stray Enter answers "later".
        const DialogButtons buttons = addMainButtons(QStringLiteral("programUpdateOfferLater"),
                                                     QStringLiteral("programUpdateOfferInstall"), EnterPresses::Cancel);
        buttons.cancel->setText(tx(QStringLiteral("Nanti"), QStringLiteral("Later")));
        buttons.main->setText(tx(QStringLiteral("Unduh dan pasang"), QStringLiteral("Download and install")));
        // Install starts disabled and follows the tick box both ways: ticking enables it,
        // unticking disables it again.
        buttons.main->setEnabled(false);
        connect(m_backedUp, &QCheckBox::toggled, buttons.main, &QPushButton::setEnabled);
        connect(buttons.main, &QPushButton::clicked, this, &QDialog::accept);
        m_backedUp->setFocus();
    }

private:
    QCheckBox* m_backedUp;
};

}  // namespace

class ProgramUpdateProgressDialog final : public BackdropDialog {
public:
    explicit ProgramUpdateProgressDialog(QWidget* window)
        : BackdropDialog(window, tx(QStringLiteral("Memasang pembaruan"), QStringLiteral("Installing update")))
    {
        setObjectName(QStringLiteral("programUpdateProgress"));
        setClosesOnOutsidePress(false);
        auto* body = new QWidget;
        body->setFixedWidth(fitCardToBody(kProgressBodyWidth));
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kGrid);
        m_text = wrappedLabel("programUpdateProgressText", QStringLiteral("Menghubungkan ke server..."));
        column->addWidget(m_text);
        auto* bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("programUpdateProgressBar"));
        bar->setTextVisible(false);
        // A range of 0 to 0 makes QProgressBar show a busy indicator instead of a percentage.
        bar->setRange(0, 0);
        column->addWidget(bar);
        setBody(body);
    }

    void showDownload(qint64 received, std::optional<qint64> total)
    {
        // The first call always updates, because the timer is not yet valid. For example,
        // callbacks at 0, 40 and 120 ms show the first and third; the one at 40 ms is dropped.
        if (m_lastChange.isValid() && m_lastChange.elapsed() < kProgressTextIntervalMs)
            return;
        m_lastChange.start();
        m_text->setText(downloadProgressText(received, total));
    }
    void showText(const QString& text) { m_text->setText(text); }

protected:
    // The installation cannot be left: the dialog ends with it.
    void reject() override {}

private:
    QLabel* m_text;
    QElapsedTimer m_lastChange;
};

QCoro::Task<ReleaseOfferAnswer> offerRelease(QWidget* window, WindowsRelease release)
{
    auto* dialog = new ReleaseOfferDialog(window, release);
    dialog->open();
    auto finished = qCoro(dialog, &QDialog::finished);
    const int result = co_await std::move(finished);
    dialog->deleteLater();
    if (result == QDialog::Accepted)
        co_return ReleaseOfferAnswer::Install;
    // Any code other than Accepted and kBackUpFirst, including Rejected, answers Later.
    co_return result == kBackUpFirst ? ReleaseOfferAnswer::BackUpFirst : ReleaseOfferAnswer::Later;
}

QString downloadProgressText(qint64 received, std::optional<qint64> total)
{
    // 1,048,576 bytes per MB, one decimal; for example, 5,242,880 received gives "5.0".
    const QString megabytes = QString::number(double(received) / 1'048'576.0, 'f', 1);
    // An unknown or zero total shows only the size and avoids a division by zero.
    if (!total || *total == 0)
        return QStringLiteral("Mengunduh %1 MB...").arg(megabytes);
    // Clamped to 0–100, so a count beyond the total shows 100. For example, 2,621,440 of 5,242,880
    // gives 50, so the text is "Mengunduh 50% (2.5 MB)...".
    const double share = std::clamp(double(received) * 100.0 / double(*total), 0.0, 100.0);
    return QStringLiteral("Mengunduh %1% (%2 MB)...").arg(std::lround(share)).arg(megabytes);
}

ProgramUpdateProgressShown::ProgramUpdateProgressShown(QWidget* window)
{
    // With no window no dialog is made, and every later call does nothing.
    if (!window)
        return;
    m_dialog = new ProgramUpdateProgressDialog(window);
    m_dialog->open();
}

ProgramUpdateProgressShown::~ProgramUpdateProgressShown()
{
    close();
}

void ProgramUpdateProgressShown::showDownload(qint64 received, std::optional<qint64> total) const
{
    if (m_dialog)
        m_dialog->showDownload(received, total);
}

void ProgramUpdateProgressShown::showText(const QString& text) const
{
    if (m_dialog)
        m_dialog->showText(text);
}

void ProgramUpdateProgressShown::close()
{
    if (m_dialog) {
        // Hidden at once and deleted later; clearing the pointer makes a second close, such as
        // from the destructor, do nothing.
        m_dialog->hide();
        m_dialog->deleteLater();
        m_dialog = nullptr;
    }
}

}  // namespace tessaly
