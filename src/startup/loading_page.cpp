/*
 * Switches one page between three states: an indeterminate busy bar, a determined update with a
 * percentage, and a failure with a title, error text and retry button. showUpdating stores the
 * share, sets the bar to 0–100, rebuilds the update text through retranslate and shows it through
 * showLoading. m_updateShare is never reset, so a later showLoading keeps the update text and the
 * determined bar. A click on retry is passed on as retryRequested.
 */
#include "startup/loading_page.h"

#include "core/app_locale.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// A message that names a folder may hold a long path without blanks; a zero-width space after each separator
// lets the label wrap it there instead of cutting it off.
QString wrappableAtSeparators(QString text)
{
    // The capture group holds the "/" or "\" that matched, and "\\1" puts it back before the
    // zero-width space. "C:\Data\pos" thus gains a break point after each backslash. The
    // expression is static so it is compiled only once.
    static const QRegularExpression separator(QStringLiteral("([/\\\\])"));
    return text.replace(separator, QStringLiteral("\\1") + QChar(0x200B));
}

}  // namespace

LoadingPage::LoadingPage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("loadingPage"));
    theme::setRole(this, "page");
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(2 * theme::kGrid);
    layout->addStretch(1);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("loadingIndicator"));
    // A 0–0 range makes Qt draw a busy animation until showUpdating sets a real range.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setFixedWidth(240);
    layout->addWidget(m_progress, 0, Qt::AlignHCenter);
    m_update = new QLabel;
    m_update->setObjectName(QStringLiteral("loadingUpdate"));
    m_update->setWordWrap(true);
    m_update->setAlignment(Qt::AlignHCenter);
    m_update->setMaximumWidth(560);
    theme::setRole(m_update, "muted");
    layout->addWidget(m_update, 0, Qt::AlignHCenter);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("loadingFailureTitle"));
    theme::setRole(m_title, "title");
    layout->addWidget(m_title, 0, Qt::AlignHCenter);
    m_error = new QLabel;
    m_error->setObjectName(QStringLiteral("loadingError"));
    m_error->setWordWrap(true);
    m_error->setAlignment(Qt::AlignHCenter);
    m_error->setMaximumWidth(560);
    theme::setRole(m_error, "muted");
    layout->addWidget(m_error, 0, Qt::AlignHCenter);
    m_retryButton = new QPushButton;
    m_retryButton->setObjectName(QStringLiteral("retryButton"));
    theme::setRole(m_retryButton, "primary");
    connect(m_retryButton, &QPushButton::clicked, this, &LoadingPage::retryRequested);
    layout->addWidget(m_retryButton, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    retranslate();
    showLoading();
}

void LoadingPage::showLoading()
{
    m_progress->show();
    // The update text appears only once showUpdating has supplied a share.
    m_update->setVisible(m_updateShare.has_value());
    m_title->hide();
    m_error->hide();
    m_retryButton->hide();
}

void LoadingPage::showUpdating(double share)
{
    m_updateShare = share;
    m_progress->setRange(0, 100);
    // The cast truncates, so a share of 0.999 shows 99 and only 1.0 reaches 100.
    m_progress->setValue(int(share * 100));
    retranslate();
    showLoading();
}

void LoadingPage::showFailure(const QString& error)
{
    m_progress->hide();
    m_update->hide();
    m_error->setText(wrappableAtSeparators(error));
    m_title->show();
    m_error->show();
    m_retryButton->show();
    // Focus moves to retry, so the keyboard can retry at once.
    m_retryButton->setFocus();
}

void LoadingPage::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void LoadingPage::retranslate()
{
    m_title->setText(tx(QStringLiteral("Data toko tidak dapat dibuka"), QStringLiteral("Store data cannot be opened")));
    m_retryButton->setText(tx(QStringLiteral("Coba lagi"), QStringLiteral("Try again")));
    if (m_updateShare) {
        // The percentage uses the same truncation as the bar, so the text and the bar always
        // agree.
        const QString percent = QString::number(int(*m_updateShare * 100)) + QLatin1Char('%');
        m_update->setText(tx(QStringLiteral("Data toko sedang diperbarui untuk versi aplikasi ini. Ini hanya sekali "
                                            "dan bisa memakan waktu beberapa menit. ") +
                                 percent + QStringLiteral(" selesai."),
                             QStringLiteral("The store data is being updated for this version of the app. This "
                                            "happens only once and may take a few minutes. ") +
                                 percent + QStringLiteral(" done.")));
    }
}

}  // namespace tessaly

#include "moc_loading_page.cpp"
