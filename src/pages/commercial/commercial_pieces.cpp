#include "pages/commercial/commercial_pieces.h"

#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QGridLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace tessaly {

namespace {

const int kStackedBelow = 650;
const int kIconSize = 32;
const int kStackedIconSize = 26;

}  // namespace

CommercialHeading::CommercialHeading(const QString& icon, QWidget* action, QWidget* parent)
    : QWidget(parent),
      m_icon(icon),
      m_iconLabel(new QLabel),
      m_title(new QLabel),
      m_subtitle(new QLabel),
      m_action(action),
      m_layout(new QGridLayout(this))
{
    setObjectName(QStringLiteral("commercialHeading"));
    m_title->setObjectName(QStringLiteral("commercialHeadingTitle"));
    m_subtitle->setObjectName(QStringLiteral("commercialHeadingSubtitle"));
    theme::setRole(m_title, "headline");
    theme::setRole(m_subtitle, "muted");
    m_title->setWordWrap(true);
    m_subtitle->setWordWrap(true);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setHorizontalSpacing(2 * theme::kGrid);
    m_layout->setVerticalSpacing(theme::kGrid / 2);
    arrange(false);
}

void CommercialHeading::setTexts(const QString& title, const QString& subtitle)
{
    m_title->setText(title);
    m_subtitle->setText(subtitle);
}

void CommercialHeading::resizeEvent(QResizeEvent* event)
{
    const bool stacked = event->size().width() < kStackedBelow;
    if (stacked != m_stacked)
        arrange(stacked);
    QWidget::resizeEvent(event);
}

void CommercialHeading::arrange(bool stacked)
{
    m_stacked = stacked;
    const int size = stacked ? kStackedIconSize : kIconSize;
    m_iconLabel->setPixmap(iconNamed(m_icon, theme::kPrimary).pixmap(size, size));
    m_iconLabel->setFixedSize(size, size);
    m_layout->removeWidget(m_iconLabel);
    m_layout->removeWidget(m_title);
    m_layout->removeWidget(m_subtitle);
    m_layout->addWidget(m_iconLabel, 0, 0, 2, 1, Qt::AlignTop);
    m_layout->addWidget(m_title, 0, 1);
    m_layout->addWidget(m_subtitle, 1, 1);
    m_layout->setColumnStretch(1, 1);
    if (!m_action)
        return;
    m_layout->removeWidget(m_action);
    if (stacked) {
        m_action->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_layout->addWidget(m_action, 2, 0, 1, 3);
    } else {
        m_action->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_layout->addWidget(m_action, 0, 2, 2, 1, Qt::AlignVCenter);
    }
}

CommercialEmpty::CommercialEmpty(QWidget* parent) : QFrame(parent), m_message(new QLabel)
{
    setObjectName(QStringLiteral("commercialEmpty"));
    theme::setRole(this, "card");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid, 3 * theme::kGrid);
    column->setSpacing(theme::kGrid);
    column->addWidget(iconLabel(QStringLiteral("inbox"), theme::kMutedText, 40), 0, Qt::AlignHCenter);
    m_message->setObjectName(QStringLiteral("commercialEmptyMessage"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    theme::setRole(m_message, "muted");
    column->addWidget(m_message);
}

void CommercialEmpty::setMessage(const QString& message)
{
    m_message->setText(message);
}

QString CommercialEmpty::message() const
{
    return m_message->text();
}

}  // namespace tessaly

#include "moc_commercial_pieces.cpp"
