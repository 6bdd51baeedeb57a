#include "pages/selling/payment_row.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

namespace tessaly {

namespace {

constexpr int kVerticalSpace = 4;
constexpr int kPaymentRowGap = 12;
constexpr int kBodyMediumPixels = 14;
constexpr int kTitleMediumPixels = 16;

// Qt 6.4 cannot ask a font for its "tnum" feature; the theme's fonts (Segoe UI, Roboto) draw every digit at the
// same width by default, which is what the amounts need.
QFont rowFont(const QFont& base, bool strong)
{
    QFont font = base;
    font.setPixelSize(strong ? kTitleMediumPixels : kBodyMediumPixels);
    font.setWeight(strong ? QFont::Medium : QFont::Normal);
    return font;
}

}  // namespace

QWidget* paymentRow(const QString& label, const QString& amount, bool strong, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("paymentRow"));
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, kVerticalSpace, 0, kVerticalSpace);
    layout->setSpacing(kPaymentRowGap);

    auto* labelText = new QLabel(label);
    labelText->setObjectName(QStringLiteral("paymentRowLabel"));
    auto* amountText = new QLabel(amount);
    amountText->setObjectName(QStringLiteral("paymentRowAmount"));
    amountText->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    for (QLabel* text : {labelText, amountText})
        text->setFont(rowFont(row->font(), strong));
    layout->addWidget(labelText, 1);
    layout->addWidget(amountText, 0);
    return row;
}

}  // namespace tessaly
