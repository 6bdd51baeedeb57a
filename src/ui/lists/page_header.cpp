/*
 * Lays out a list page's title block and its action buttons in one box layout whose direction
 * flips at a width breakpoint. The extra actions and the add button go into a wrapping flow
 * layout. resizeEvent and setBreakpoint both go through arrangeFor, which changes direction,
 * spacing, stretch and alignment only when the width crosses the breakpoint. The add button's text
 * is kept in both languages and chosen again by retranslate on each language change.
 */
#include "ui/lists/page_header.h"

#include "core/app_locale.h"
#include "ui/flow_layout.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>

namespace tessaly {

namespace {

constexpr int kBreakpoint = 600;
constexpr int kBreakpointWithExtras = 900;
constexpr int kBesideSpacing = 16;
constexpr int kBelowSpacing = 12;

}  // namespace

PageHeader::PageHeader(const QString& title, const QString& subtitle, QList<QWidget*> extraActions, QWidget* parent)
    : QWidget(parent),
      m_layout(new QBoxLayout(QBoxLayout::LeftToRight, this)),
      m_title(new QLabel(title)),
      m_subtitle(new QLabel(subtitle)),
      m_actions(new FlowLayout(theme::kGrid)),
      m_addButton(new QPushButton),
      m_breakpoint(extraActions.isEmpty() ? kBreakpoint : kBreakpointWithExtras)
{
    setObjectName(QStringLiteral("pageHeader"));
    m_title->setObjectName(QStringLiteral("pageTitle"));
    theme::setRole(m_title, "headline");
    m_subtitle->setObjectName(QStringLiteral("pageSubtitle"));
    theme::setRole(m_subtitle, "muted");
    m_subtitle->setWordWrap(true);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    theme::setRole(m_addButton, "primary");
    m_addButton->setIcon(iconNamed(QStringLiteral("add"), Qt::white));
    connect(m_addButton, &QPushButton::clicked, this, &PageHeader::addRequested);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(4);
    titles->addWidget(m_title);
    titles->addWidget(m_subtitle);
    for (QWidget* action : extraActions)
        m_actions->addWidget(action);
    m_actions->addWidget(m_addButton);

    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(kBesideSpacing);
    // The titles' stretch pushes the actions to the right edge while they stand beside the titles.
    m_layout->addLayout(titles, 1);
    m_layout->addLayout(m_actions);
    // The first retranslate sets the button's text from the default "Tambah" and "Add".
    retranslate();
}

void PageHeader::setTitle(const QString& title)
{
    m_title->setText(title);
}

void PageHeader::setSubtitle(const QString& subtitle)
{
    m_subtitle->setText(subtitle);
}

void PageHeader::setAddLabel(const QString& indonesian, const QString& english)
{
    m_addIndonesian = indonesian;
    m_addEnglish = english;
    retranslate();
}

void PageHeader::setBreakpoint(int width)
{
    m_breakpoint = width;
    // The new breakpoint takes effect at the current width, without waiting for a resize.
    arrangeFor(this->width());
}

void PageHeader::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeFor(event->size().width());
}

void PageHeader::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void PageHeader::arrangeFor(int width)
{
    // m_beside starts true to match the left-to-right layout made in the constructor, so nothing
    // changes until the width drops below the breakpoint; with 600, a width of 599 stacks them.
    const bool beside = width >= m_breakpoint;
    if (beside == m_beside)
        return;
    m_beside = beside;
    m_layout->setDirection(beside ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    m_layout->setSpacing(beside ? kBesideSpacing : kBelowSpacing);
    // Stretch index 0 is the titles; stacked, they get no stretch and so take no extra height.
    m_layout->setStretch(0, beside ? 1 : 0);
    m_actions->setLineAlignment(beside ? Qt::AlignLeft : Qt::AlignRight);
}

void PageHeader::retranslate()
{
    // tx chooses between the two stored texts.
    m_addButton->setText(tx(m_addIndonesian, m_addEnglish));
}

}  // namespace tessaly

#include "moc_page_header.cpp"
