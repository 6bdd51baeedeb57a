/*
 * A page that shows only its title, taken from pageTitle for its page number at construction and
 * again on every language change.
 */
#include "pages/pending_page.h"

#include "ui/theme/theme.h"
#include "workspace/page_titles.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tessaly {

PendingPage::PendingPage(int page, QWidget* parent) : QWidget(parent), m_page(page), m_title(new QLabel)
{
    setObjectName(QStringLiteral("pendingPage%1").arg(page));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid);
    m_title->setObjectName(QStringLiteral("pageHeading"));
    theme::setRole(m_title, "headline");
    layout->addWidget(m_title);
    layout->addStretch(1);
    retranslate();
}

void PendingPage::changeEvent(QEvent* event)
{
    // The title is read again when the language changes; the base handler still runs afterwards
    // for every event.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void PendingPage::retranslate()
{
    m_title->setText(pageTitle(m_page));
}

}  // namespace tessaly

#include "moc_pending_page.cpp"
