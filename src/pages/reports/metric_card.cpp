/*
 * Builds a fixed-size card: a white icon disc beside a label set above a value, all coloured by a
 * tint taken from the icon. The constructor settles the tint, styles and layout first. It then
 * goes through setLabel and setValue, the same setters later updates use. The value sits in an
 * ElidedLabel, and value() reads it back through fullText().
 */
#include "pages/reports/metric_card.h"

#include "ui/elided_label.h"
#include "ui/icons/icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <utility>

namespace tessaly {

namespace {

// Four background/accent pairs. The icon's code point modulo 4 picks one, so an icon always gets
// the same tint; a code point of 10 gives 10 % 4 = 2, the third pair.
std::pair<QColor, QColor> tintOf(const QString& icon)
{
    static const std::array<std::pair<QColor, QColor>, 4> tints{{
        {QColor(0xEA, 0xF4, 0xFA), QColor(0x14, 0x57, 0x7D)},
        {QColor(0xE9, 0xF8, 0xF6), QColor(0x08, 0x7F, 0x8C)},
        {QColor(0xED, 0xF3, 0xFC), QColor(0x37, 0x69, 0xA8)},
        {QColor(0xF5, 0xEF, 0xFA), QColor(0x8B, 0x5C, 0xA6)},
    }};
    return tints[iconCodePoint(icon) % 4];
}

}  // namespace

MetricCard::MetricCard(const QString& label, const QString& value, const QString& icon, QWidget* parent)
    : QFrame(parent), m_label(new QLabel), m_value(new ElidedLabel)
{
    // The tint is settled first because the frame style, the icon colour and the label colour
    // below all use it.
    std::tie(m_background, m_accent) = tintOf(icon);
    setObjectName(QStringLiteral("metricCard"));
    setFixedSize(260, 120);
    // The selector names this frame's object name. QLabel is itself a QFrame, so the background
    // and rounded corners would otherwise reach the labels too.
    setStyleSheet(
        QStringLiteral("QFrame#metricCard { background: %1; border-radius: 16px; }").arg(m_background.name()));

    auto* disc = iconLabel(icon, m_accent, 26);
    disc->setFixedSize(50, 50);
    disc->setAlignment(Qt::AlignCenter);
    // A 25px radius on the 50 × 50 box turns the white background into a circle.
    disc->setStyleSheet(QStringLiteral("background: white; border-radius: 25px;"));

    m_label->setObjectName(QStringLiteral("metricLabel"));
    m_label->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 600; background: transparent;").arg(m_accent.name()));
    m_label->setWordWrap(true);
    m_value->setObjectName(QStringLiteral("metricValue"));
    m_value->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 600; background: transparent;"));

    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    // Stretches above and below keep the label and the value centred vertically.
    texts->addStretch(1);
    texts->addWidget(m_label);
    texts->addWidget(m_value);
    texts->addStretch(1);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(14);
    layout->addWidget(disc, 0, Qt::AlignVCenter);
    // Stretch factor 1 gives the texts all the width left after the disc.
    layout->addLayout(texts, 1);

    setLabel(label);
    setValue(value);
}

void MetricCard::setLabel(const QString& label)
{
    m_label->setText(label);
}

void MetricCard::setValue(const QString& value)
{
    m_value->setFullText(value);
}

QString MetricCard::label() const
{
    return m_label->text();
}

QString MetricCard::value() const
{
    return m_value->fullText();
}

}  // namespace tessaly

#include "moc_metric_card.cpp"
