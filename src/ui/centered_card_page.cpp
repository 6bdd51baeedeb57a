#include "ui/centered_card_page.h"

#include "ui/theme/theme.h"

#include <QFrame>
#include <QGridLayout>
#include <QVBoxLayout>

namespace tessaly {

CenteredCardPage::CenteredCardPage(int cardWidth, QWidget* parent) : QScrollArea(parent)
{
    theme::setRole(this, "page");
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* content = new QWidget;
    theme::setRole(content, "page");
    auto* centring = new QGridLayout(content);
    centring->setContentsMargins(3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid);
    centring->setRowStretch(0, 1);
    centring->setRowStretch(2, 1);
    centring->setColumnStretch(0, 1);
    centring->setColumnStretch(2, 1);

    m_card = new QFrame;
    theme::setRole(m_card, "card");
    m_card->setFixedWidth(cardWidth);
    m_cardLayout = new QVBoxLayout(m_card);
    m_cardLayout->setContentsMargins(4 * theme::kGrid, 4 * theme::kGrid, 4 * theme::kGrid, 4 * theme::kGrid);
    m_cardLayout->setSpacing(theme::kGrid);
    centring->addWidget(m_card, 1, 1);
    setWidget(content);
}

}  // namespace tessaly

#include "moc_centered_card_page.cpp"
