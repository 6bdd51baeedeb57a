/*
 * Shows the signed-in user's main window frame: a translated page title over a muted line that
 * joins the company and cashier names with " · ", with the rest of the space left empty.
 */
#include "main/main_window_frame.h"

#include "core/app_locale.h"
#include "ui/theme/theme.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace tessaly {

MainWindowFrame::MainWindowFrame(CompanyProfile company, AuthenticatedUser user, QWidget* parent)
    : QWidget(parent), m_company(std::move(company)), m_user(std::move(user))
{
    setObjectName(QStringLiteral("posShell"));
    theme::setRole(this, "page");
    // A plain QWidget paints no style-sheet background without this attribute, so the page role's
    // background would not show.
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3 * theme::kGrid, 2 * theme::kGrid, 3 * theme::kGrid, 2 * theme::kGrid);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("pageTitle"));
    theme::setRole(m_title, "headline");
    layout->addWidget(m_title);
    auto* companyLine = new QLabel(m_company.name + QStringLiteral(" · ") + m_user.cashier.name);
    companyLine->setObjectName(QStringLiteral("companyLine"));
    theme::setRole(companyLine, "muted");
    layout->addWidget(companyLine);
    layout->addStretch(1);
    // Sets the title once here, and changeEvent sets it again on every language change; the
    // company line holds only names and is never rebuilt.
    retranslate();
}

void MainWindowFrame::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslate();
    QWidget::changeEvent(event);
}

void MainWindowFrame::retranslate()
{
    m_title->setText(tx(QStringLiteral("Penjualan"), QStringLiteral("Sales")));
}

}  // namespace tessaly

#include "moc_main_window_frame.cpp"
