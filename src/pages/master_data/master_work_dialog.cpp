/*
 * A dialog that moves from confirmation to progress: the constructor hides the buttons, bar and
 * status, and askConfirmation reveals the buttons. Confirming, showProgress or showBusy go through
 * enterWork, which hides the buttons and sets m_working, so reject() is ignored from then on.
 * retranslate rewrites the cancel text and, while a count is shown, the "k of n" status.
 */
#include "pages/master_data/master_work_dialog.h"

#include "core/app_locale.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

namespace {

const int kWorkBodyWidth = 420;

}  // namespace

MasterWorkDialog::MasterWorkDialog(QWidget* window, const QString& title, const QString& text)
    : BackdropDialog(window, title)
{
    setObjectName(QStringLiteral("masterWorkDialog"));
    auto* body = new QWidget;
    body->setFixedWidth(kWorkBodyWidth);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(theme::kGrid);
    m_text = new QLabel(text);
    m_text->setObjectName(QStringLiteral("workText"));
    m_text->setWordWrap(true);
    // An empty text hides the label instead of leaving a blank line.
    m_text->setVisible(!text.isEmpty());
    column->addWidget(m_text);
    m_bar = new QProgressBar;
    m_bar->setObjectName(QStringLiteral("workProgressBar"));
    m_bar->setTextVisible(false);
    m_bar->hide();
    column->addWidget(m_bar);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("workStatus"));
    theme::setRole(m_status, "muted");
    m_status->hide();
    column->addWidget(m_status);
    setBody(body);

    const DialogButtons buttons = addMainButtons(QStringLiteral("workCancel"), QStringLiteral("workConfirm"));
    m_cancel = buttons.cancel;
    m_confirm = buttons.main;
    m_cancel->hide();
    m_confirm->hide();
    // The switch to work mode comes before answered(true), so whoever handles the signal finds the
    // dialog already showing progress.
    connect(m_confirm, &QPushButton::clicked, this, [this] {
        enterWork();
        Q_EMIT answered(true);
    });
    retranslate();
}

void MasterWorkDialog::askConfirmation(const QString& confirmText)
{
    m_confirm->setText(confirmText);
    m_cancel->show();
    m_confirm->show();
    m_cancel->setFocus();
}

void MasterWorkDialog::showProgress(qsizetype done, qsizetype total)
{
    enterWork();
    m_done = done;
    m_total = total;
    // A total of 0 becomes the range 0..1, because a 0..0 range turns a QProgressBar into a busy
    // indicator.
    m_bar->setRange(0, int(qMax<qsizetype>(total, 1)));
    m_bar->setValue(int(done));
    retranslate();
}

void MasterWorkDialog::showBusy(const QString& status)
{
    enterWork();
    // A done count of -1 keeps retranslate from overwriting this status with a count.
    m_done = -1;
    m_bar->setRange(0, 0);
    m_status->setText(status);
}

QString MasterWorkDialog::progressText() const
{
    return m_status->text();
}

void MasterWorkDialog::reject()
{
    if (m_working)
        return;
    // Setting m_working first makes any later reject return at once, so answered(false) is emitted
    // at most once.
    m_working = true;
    Q_EMIT answered(false);
    QDialog::reject();
}

void MasterWorkDialog::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    BackdropDialog::changeEvent(event);
}

void MasterWorkDialog::enterWork()
{
    m_working = true;
    m_cancel->hide();
    m_confirm->hide();
    m_bar->show();
    m_status->show();
}

void MasterWorkDialog::retranslate()
{
    m_cancel->setText(tx(QStringLiteral("Batal"), QStringLiteral("Cancel")));
    if (m_done >= 0)
        m_status->setText(tx(QStringLiteral("%1 dari %2"), QStringLiteral("%1 of %2")).arg(m_done).arg(m_total));
}

}  // namespace tessaly

#include "moc_master_work_dialog.cpp"
