/*
 * Shows a window-modal progress dialog over a window for as long as a ReportDownloadProgress
 * object lives, and reads a DownloadWatch on a timer rather than reacting to its signals. The
 * constructor builds and opens the dialog. Each timer tick reads the received and total bytes, and
 * switches the bar from busy to a measured share once a positive total is known. Cancel and Esc
 * both go through reject, which cancels the watch before closing. The destructor hides the dialog
 * and schedules its deletion, and the QPointer members let the watch or the dialog be destroyed
 * first.
 */
#include "pages/financial/report_download_progress.h"

#include "data/sync/download_watch.h"
#include "pages/financial/financial_values.h"
#include "pages/settings/program_update_dialogs.h"
#include "ui/backdrop_dialog.h"
#include "ui/theme/theme.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace tessaly {

namespace {

constexpr int kReportDownloadBodyWidth = 360;
// The text and the bar follow the download ten times a second, however fast the bytes come.
constexpr int kReportDownloadRedrawMs = 100;

}  // namespace

class ReportDownloadDialog final : public BackdropDialog {
public:
    ReportDownloadDialog(QWidget* window, DownloadWatch& watch, const QString& languageCode)
        : BackdropDialog(window, languageCode == QLatin1String("en") ? QStringLiteral("Downloading report")
                                                                     : QStringLiteral("Mengunduh laporan")),
          m_watch(&watch),
          m_english(languageCode == QLatin1String("en")),
          m_bar(new QProgressBar),
          m_text(new QLabel)
    {
        setObjectName(QStringLiteral("reportDownloadDialog"));
        // A press outside the card does not close it, so ending the wait always goes through
        // reject and cancels the download.
        setClosesOnOutsidePress(false);
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(theme::kGrid);
        m_bar->setObjectName(QStringLiteral("reportDownloadBar"));
        m_bar->setTextVisible(false);
        // A 0..0 range makes QProgressBar show a busy indicator until showProgress learns a
        // positive total.
        m_bar->setRange(0, 0);
        m_text->setObjectName(QStringLiteral("reportDownloadText"));
        // Starts with zero bytes and an unknown total, so the text is already right before the
        // first timer tick.
        m_text->setText(progressText(0, std::nullopt));
        column->addWidget(m_bar);
        column->addWidget(m_text);
        body->setFixedWidth(fitCardToBody(kReportDownloadBodyWidth));
        setBody(body);
        auto* cancel = new QPushButton(financeLabel(QStringLiteral("Batal"), languageCode));
        cancel->setObjectName(QStringLiteral("reportDownloadCancel"));
        cancel->setMinimumHeight(theme::kButtonHeight);
        theme::setRole(cancel, "text");
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        addButton(cancel);
        setEnterRule(cancel, true);
        // The timer is parented to the dialog, so it stops and is freed with it.
        auto* redraw = new QTimer(this);
        redraw->setInterval(kReportDownloadRedrawMs);
        connect(redraw, &QTimer::timeout, this, &ReportDownloadDialog::showProgress);
        redraw->start();
    }

    // The cancel button and Esc both end here; the watch is cancelled first, and the QPointer
    // check skips that when the watch is already gone.
    void reject() override
    {
        if (m_watch)
            m_watch->cancel();
        BackdropDialog::reject();
    }

private:
    QPointer<DownloadWatch> m_watch;
    bool m_english;
    QProgressBar* m_bar;
    QLabel* m_text;

    // The program update's progress line, its first word in the page's language.
    QString progressText(qint64 received, std::optional<qint64> total) const
    {
        // downloadProgressText builds the Indonesian line; for English only that word is swapped,
        // and the rest keeps that function's formatting.
        QString text = downloadProgressText(received, total);
        if (m_english)
            text.replace(QStringLiteral("Mengunduh"), QStringLiteral("Downloading"));
        return text;
    }

    void showProgress()
    {
        if (!m_watch)
            return;
        const std::optional<qint64> total = m_watch->total();
        // A missing or zero total keeps the busy bar, which also keeps the division below from
        // dividing by zero.
        if (total && *total > 0) {
            m_bar->setRange(0, 1000);
            // Per mille rather than percent, for a smoother bar: 3,000,000 of 8,000,000 bytes
            // gives 3000000*1000/8000000 = 375. Received bytes above an understated total are
            // capped at 1000.
            m_bar->setValue(int(std::min<qint64>(1000, m_watch->received() * 1000 / *total)));
        }
        m_text->setText(progressText(m_watch->received(), total));
    }
};

ReportDownloadProgress::ReportDownloadProgress(QWidget* window, DownloadWatch& watch, const QString& languageCode)
{
    // Without a window no dialog is made, and the destructor then has nothing to close.
    if (!window)
        return;
    m_dialog = new ReportDownloadDialog(window, watch, languageCode);
    // open() shows the dialog window-modal and returns at once, so the caller goes on running the
    // download while the dialog is up.
    m_dialog->open();
}

ReportDownloadProgress::~ReportDownloadProgress()
{
    if (!m_dialog)
        return;
    // Hiding takes it off screen immediately, and deleteLater leaves the actual deletion to the
    // event loop instead of destroying it here.
    m_dialog->hide();
    m_dialog->deleteLater();
}

}  // namespace tessaly
