/*
 * Shows purchase recommendations as cards. The model keeps the raw JSON rows and builds a
 * RecommendationCard from one only when a view asks for its data: the title for display, and the
 * stock and supplier lines under LinesRole. The delegate gives every row the same height and
 * paints a rounded card with an icon, the bold title and the given lines, each cut with an
 * ellipsis to fit.
 */
#include "pages/purchasing_stock/recommendation_list.h"

#include "pages/purchasing_stock/purchase_recommendation_rules.h"
#include "ui/icons/icon.h"
#include "ui/theme/theme.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>

namespace tessaly {

namespace {

constexpr int kCardHeight = 84;
constexpr int kCardGap = 8;
constexpr int kCardPadding = 12;
constexpr int kCardIcon = 40;
constexpr int kLineHeight = 20;

void drawElided(QPainter* painter, const QRect& area, const QString& text, const QFont& font, const QColor& colour)
{
    painter->setFont(font);
    painter->setPen(colour);
    painter->drawText(area, Qt::AlignLeft | Qt::AlignVCenter,
                      QFontMetrics(font).elidedText(text, Qt::ElideRight, area.width()));
}

}  // namespace

RecommendationListModel::RecommendationListModel(QList<Json> rows, QObject* parent)
    : QAbstractListModel(parent), m_rows(std::move(rows))
{
}

int RecommendationListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: only the invisible root has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RecommendationListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Other roles, such as decoration or size, get nothing, which also keeps recommendationCard
    // from running for them.
    if (role != Qt::DisplayRole && role != LinesRole)
        return {};
    const RecommendationCard card = recommendationCard(m_rows.at(index.row()));
    if (role == Qt::DisplayRole)
        return card.title;
    return QStringList{card.stockLine, card.supplierLine};
}

QSize RecommendationCardDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    // Every row is 84 px of card plus an 8 px gap, 92 px in all, as wide as the view offers.
    return {option.rect.width(), kCardHeight + kCardGap};
}

void RecommendationCardDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QModelIndex& index) const
{
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // The gap is cut off the bottom, plus one pixel off the right and bottom so the antialiased
    // border stays inside the row.
    const QRect card = option.rect.adjusted(0, 0, -1, -kCardGap - 1);
    painter->setPen(theme::kBorder);
    painter->setBrush(theme::kSurface);
    painter->drawRoundedRect(card, 12, 12);

    const QRect icon(card.left() + kCardPadding, card.center().y() - kCardIcon / 2, kCardIcon, kCardIcon);
    painter->drawPixmap(icon.adjusted(6, 6, -6, -6),
                        iconNamed(QStringLiteral("inventory_2"), theme::kPrimary).pixmap(kCardIcon - 12));
    const int left = icon.right() + kCardPadding;
    const int width = card.right() - kCardPadding - left;
    // Three 20 px lines are centred vertically: a 92 px row gives an 83 px card (92 - 8 - 1),
    // leaving (83 - 60) / 2 = 11 px above the title.
    const int top = card.top() + (card.height() - 3 * kLineHeight) / 2;
    QFont bold = option.font;
    bold.setWeight(QFont::DemiBold);
    drawElided(painter, QRect(left, top, width, kLineHeight), index.data().toString(), bold, theme::kText);
    const QStringList lines = index.data(RecommendationListModel::LinesRole).toStringList();
    for (int line = 0; line < lines.size(); ++line)
        drawElided(painter, QRect(left, top + (line + 1) * kLineHeight, width, kLineHeight), lines.at(line),
                   option.font, theme::kMutedText);
    painter->restore();
}

}  // namespace tessaly

#include "moc_recommendation_list.cpp"
