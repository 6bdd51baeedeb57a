#include "ui/centered_card_page.h"

#include "ui/theme/theme.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// A scroll area that asks for its whole content's height, so the card is as tall as its content when the
// window has room and scrolls only when it has not. (QScrollArea caps its size hint at a couple of dozen lines.)
class FittingScrollArea final : public QScrollArea {
public:
    QSize sizeHint() const override
    {
        const QSize content = widget() ? widget()->sizeHint() : QSize();
        return {content.width(), content.height() + 2 * frameWidth()};
    }

    QSize minimumSizeHint() const override { return {0, 0}; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The content's layout changed (another step, a message shown): the card takes its new height.
        if (watched == widget() && event->type() == QEvent::LayoutRequest)
            updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

}  // namespace

CenteredCardPage::CenteredCardPage(int cardWidth, QWidget* parent) : QWidget(parent)
{
    theme::setRole(this, "page");
    setAttribute(Qt::WA_StyledBackground);

    m_card = new QFrame;
    theme::setRole(m_card, "card");
    m_card->setMaximumWidth(cardWidth);
    m_card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    auto* cardColumn = new QVBoxLayout(m_card);
    cardColumn->setContentsMargins(0, 0, 0, 0);
    cardColumn->setSpacing(0);

    m_scroll = new FittingScrollArea;
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(
        QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    auto* content = new QWidget;
    m_cardLayout = new QVBoxLayout(content);
    m_cardLayout->setContentsMargins(4 * theme::kGrid, 4 * theme::kGrid, 4 * theme::kGrid, 2 * theme::kGrid);
    m_cardLayout->setSpacing(theme::kGrid);
    m_scroll->setWidget(content);
    cardColumn->addWidget(m_scroll, 1);

    auto* footer = new QWidget;
    m_footerLayout = new QVBoxLayout(footer);
    m_footerLayout->setContentsMargins(4 * theme::kGrid, theme::kGrid, 4 * theme::kGrid, 4 * theme::kGrid);
    m_footerLayout->setSpacing(theme::kGrid);
    cardColumn->addWidget(footer);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_card, 1000);
    row->addStretch(1);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid);
    page->addStretch(1);
    page->addLayout(row);
    page->addStretch(1);
}

void CenteredCardPage::reveal(QWidget* widget)
{
    QTimer::singleShot(0, widget, [this, widget] { m_scroll->ensureWidgetVisible(widget); });
}

}  // namespace tessaly

#include "moc_centered_card_page.cpp"
