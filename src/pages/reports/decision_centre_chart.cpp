/*
 * Builds a chart card that lists rows as a label, a proportional bar and a rupiah amount. The
 * constructor reads each row's label and value, formats the amount, and scales every value against
 * the largest to a share from 0 to 1. With no rows it shows only an empty notice, whose text
 * retranslate sets and renews on language change. Otherwise labels and amounts sit in fixed-height
 * grid cells on either side of a DecisionBarsView, whose chart draws one stacked filled-plus-track
 * bar per row. All rows are the same 20 px high, so each bar lines up with its text.
 */
#include "pages/reports/decision_centre_chart.h"

#include "core/app_locale.h"
#include "core/text_format.h"
#include "domain/json_reading.h"
#include "pages/reports/decision_centre_values.h"
#include "ui/elided_label.h"
#include "ui/theme/theme.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QGraphicsLayout>
#include <QGridLayout>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QResizeEvent>
#include <QVBoxLayout>
#include <QValueAxis>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessaly {

namespace {

constexpr int kChartLabelWidth = 90;
// Only a minimum: the amount column can grow, so amounts are never cut.
constexpr int kChartAmountWidth = 104;
// A bar of 10 px with 10 px between rows.
constexpr int kChartRowHeight = 20;
// setBarWidth measures the bar as a fraction of its category band.
constexpr qreal kChartBarShare = 0.5;
// Colour of the unfilled part of each bar.
const QColor kChartTrack{0xE3, 0xEA, 0xF7};

// The bars only: the plot fills the whole view, so row n's bar sits level with the n-th label and amount beside it.
class DecisionBarsView final : public QChartView {
public:
    using QChartView::QChartView;

protected:
    // The plot area is reset after each resize to cover the whole view, leaving no axis margins.
    // With n rows the view is n × 20 px tall, so each category band is exactly one grid row.
    void resizeEvent(QResizeEvent* event) override
    {
        QChartView::resizeEvent(event);
        chart()->setPlotArea(QRectF(QPointF(0, 0), QSizeF(event->size())));
    }
};

// Each row becomes two stacked segments that sum to 1: the filled share, then the rest as track. A
// share of 0.25 gives a 0.25 filled segment and a 0.75 track segment. Because the axis is a fixed
// 0..1, bars of different rows compare directly.
QChart* decisionBarsChart(const QList<double>& shares)
{
    auto* filled = new QBarSet(QString());
    auto* rest = new QBarSet(QString());
    for (const double share : shares) {
        filled->append(share);
        rest->append(1.0 - share);
    }
    filled->setColor(theme::kPrimary);
    filled->setBorderColor(theme::kPrimary);
    rest->setColor(kChartTrack);
    rest->setBorderColor(kChartTrack);
    auto* series = new QHorizontalStackedBarSeries;
    series->append(filled);
    series->append(rest);
    series->setBarWidth(kChartBarShare);

    auto* chart = new QChart;
    // No animation, legend, background or margins, so only the bars fill the plot area that the
    // view sets.
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->addSeries(series);
    auto* rowAxis = new QBarCategoryAxis;
    // The categories are just row indexes on a hidden axis; they only give each row its own band.
    for (qsizetype row = 0; row < shares.size(); ++row)
        rowAxis->append(QString::number(row));
    // Bars grow from the bottom; the first row belongs on top.
    rowAxis->setReverse(true);
    rowAxis->setVisible(false);
    auto* shareAxis = new QValueAxis;
    // A fixed range, so a share of 1 reaches the right edge instead of the axis adapting to the
    // data.
    shareAxis->setRange(0, 1);
    shareAxis->setVisible(false);
    chart->addAxis(rowAxis, Qt::AlignLeft);
    chart->addAxis(shareAxis, Qt::AlignBottom);
    series->attachAxis(rowAxis);
    series->attachAxis(shareAxis);
    return chart;
}

}  // namespace

DecisionChartCard::DecisionChartCard(const QString& title, const QString& subtitle, const QList<Json>& rows,
                                     const char* labelKey, const char* valueKey, QWidget* parent)
    : QFrame(parent)
{
    theme::setRole(this, "card");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(4);
    auto* titleLabel = new QLabel(title);
    theme::setRole(titleLabel, "title");
    auto* subtitleLabel = new QLabel(subtitle);
    theme::setRole(subtitleLabel, "muted");
    subtitleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    layout->addWidget(subtitleLabel);
    setAccessibleName(title);

    // A null label shows as "-". Amounts are rounded half away from zero before formatting, so
    // 1234.5 becomes 1235 and -0.5 becomes -1.
    QList<double> values;
    for (const Json& row : rows) {
        const Json& label = jsonMember(row, labelKey);
        m_labels.append(label.is_null() ? QStringLiteral("-") : jsonText(label));
        const double value = decisionChartValue(row, valueKey);
        values.append(value);
        m_amounts.append(formatRupiah(roundHalfAwayFromZero(value)));
    }
    // Share is value ÷ largest, clamped to 0..1: values 50, 200 and -10 give 0.25, 1 and 0. With
    // no rows, or a largest value of zero or below, every share is 0, so there is no division by
    // zero and no negative base.
    const double largest = values.isEmpty() ? 0.0 : *std::max_element(values.cbegin(), values.cend());
    for (const double value : values)
        m_shares.append(largest > 0 ? std::clamp(value / largest, 0.0, 1.0) : 0.0);

    // The empty card returns before the grid is built. m_empty stays null on every other card,
    // which is how retranslate knows to skip it.
    if (rows.isEmpty()) {
        m_empty = new QLabel;
        m_empty->setObjectName(QStringLiteral("decisionChartEmpty"));
        theme::setRole(m_empty, "muted");
        m_empty->setContentsMargins(0, 12, 0, 12);
        layout->addWidget(m_empty);
        layout->addStretch(1);
        retranslate();
        return;
    }

    // Labels and amounts are widgets beside the chart, so neither is ever cut by the chart's axis layout: a label
    // is cut only past its 90 px, an amount always shows whole.
    auto* grid = new QGridLayout;
    grid->setContentsMargins(0, 8, 0, 0);
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(0);
    // One name per row. The labels use these names one by one, and the chart view gets all of them
    // as its description.
    const QStringList accessibleNames = rowAccessibleNames();
    for (int row = 0; row < m_labels.size(); ++row) {
        auto* label = new ElidedLabel;
        label->setObjectName(QStringLiteral("decisionChartLabel"));
        label->setFixedSize(kChartLabelWidth, kChartRowHeight);
        label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        label->setFullText(m_labels.at(row));
        label->setToolTip(m_labels.at(row));
        label->setAccessibleName(accessibleNames.at(row));
        grid->addWidget(label, row, 0);
        auto* amount = new QLabel(m_amounts.at(row));
        amount->setObjectName(QStringLiteral("decisionChartAmount"));
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amount->setMinimumWidth(kChartAmountWidth);
        amount->setFixedHeight(kChartRowHeight);
        grid->addWidget(amount, row, 2);
    }
    auto* view = new DecisionBarsView(decisionBarsChart(m_shares));
    view->setObjectName(QStringLiteral("decisionChartView"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    // Exactly rows × 20 px tall, matching the fixed label and amount cells; 3 rows make a 60 px
    // view.
    view->setFixedHeight(int(m_labels.size()) * kChartRowHeight);
    view->setMinimumWidth(kChartRowHeight);
    view->setAccessibleName(title);
    view->setAccessibleDescription(accessibleNames.join(QLatin1Char('\n')));
    // The view spans every row of the middle column, and that column alone stretches, so extra
    // width goes to the bars.
    grid->addWidget(view, 0, 1, int(m_labels.size()), 1);
    grid->setColumnStretch(1, 1);
    layout->addLayout(grid);
    // Beside a taller card the rows stay under their title.
    layout->addStretch(1);
}

// Pairs labels with amounts by index. The constructor appends to both lists in the same loop, so
// their lengths are equal.
QStringList DecisionChartCard::rowAccessibleNames() const
{
    QStringList names;
    for (qsizetype row = 0; row < m_labels.size(); ++row)
        names.append(m_labels.at(row) + QLatin1Char(' ') + m_amounts.at(row));
    return names;
}

void DecisionChartCard::changeEvent(QEvent* event)
{
    QFrame::changeEvent(event);
    // The base handler runs first; then only a language change renews text.
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void DecisionChartCard::retranslate()
{
    // Only the empty notice is translated here. Title and subtitle arrive as finished strings and
    // are not redone.
    if (m_empty)
        m_empty->setText(
            tx(QStringLiteral("Belum ada data pada periode ini."), QStringLiteral("No data for this period.")));
}

}  // namespace tessaly

#include "moc_decision_centre_chart.cpp"
