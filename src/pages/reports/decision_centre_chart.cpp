#include "pages/reports/decision_centre_chart.h"

#include "core/app_locale.h"
#include "core/text_format.h"
#include "domain/json_reading.h"
#include "pages/reports/decision_centre_values.h"
#include "ui/theme/theme.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QEvent>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QHorizontalBarSeries>
#include <QLabel>
#include <QVBoxLayout>
#include <QValueAxis>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace tessaly {

namespace {

constexpr int kChartLabelWidth = 90;
constexpr int kChartRowHeight = 20;

QFont chartFont()
{
    QFont font(QStringLiteral("Roboto"));
    font.setPixelSize(12);
    return font;
}

// A category axis refuses two equal names: equal texts are told apart by trailing zero-width spaces.
QStringList distinctCategoryTexts(const QStringList& texts)
{
    QStringList distinct;
    for (const QString& text : texts) {
        QString candidate = text;
        while (distinct.contains(candidate))
            candidate += QChar(0x200B);
        distinct.append(candidate);
    }
    return distinct;
}

QBarCategoryAxis* chartCategoryAxis(const QStringList& texts, const QColor& colour)
{
    auto* axis = new QBarCategoryAxis;
    axis->append(distinctCategoryTexts(texts));
    axis->setLabelsFont(chartFont());
    axis->setLabelsColor(colour);
    axis->setGridLineVisible(false);
    axis->setLineVisible(false);
    // Bars grow from the bottom; the first row belongs on top.
    axis->setReverse(true);
    return axis;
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
    layout->addWidget(titleLabel);
    layout->addWidget(subtitleLabel);
    setAccessibleName(title);

    QList<double> values;
    for (const Json& row : rows) {
        const Json& label = jsonMember(row, labelKey);
        m_labels.append(label.is_null() ? QStringLiteral("-") : jsonText(label));
        const double value = decisionChartValue(row, valueKey);
        values.append(value);
        m_amounts.append(formatRupiah(roundHalfAwayFromZero(value)));
    }
    const double largest = values.isEmpty() ? 0.0 : *std::max_element(values.cbegin(), values.cend());
    for (const double value : values)
        m_shares.append(largest > 0 ? std::clamp(value / largest, 0.0, 1.0) : 0.0);

    if (rows.isEmpty()) {
        m_empty = new QLabel;
        m_empty->setObjectName(QStringLiteral("decisionChartEmpty"));
        theme::setRole(m_empty, "muted");
        m_empty->setContentsMargins(0, 12, 0, 12);
        layout->addWidget(m_empty);
        retranslate();
        return;
    }

    auto* bars = new QBarSet(QString());
    for (const double share : std::as_const(m_shares))
        bars->append(share);
    bars->setColor(theme::kPrimary);
    bars->setBorderColor(theme::kPrimary);
    auto* series = new QHorizontalBarSeries;
    series->append(bars);
    series->setBarWidth(0.5);

    auto* chart = new QChart;
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->addSeries(series);

    const QFontMetrics metrics(chartFont());
    QStringList elided;
    for (const QString& label : std::as_const(m_labels))
        elided.append(metrics.elidedText(label, Qt::ElideRight, kChartLabelWidth));
    QBarCategoryAxis* labelAxis = chartCategoryAxis(elided, theme::kText);
    QBarCategoryAxis* amountAxis = chartCategoryAxis(m_amounts, theme::kText);
    auto* shareAxis = new QValueAxis;
    shareAxis->setRange(0, 1);
    shareAxis->setVisible(false);
    chart->addAxis(labelAxis, Qt::AlignLeft);
    chart->addAxis(amountAxis, Qt::AlignRight);
    chart->addAxis(shareAxis, Qt::AlignBottom);
    series->attachAxis(labelAxis);
    series->attachAxis(shareAxis);

    auto* view = new QChartView(chart);
    view->setObjectName(QStringLiteral("decisionChartView"));
    view->setRenderHint(QPainter::Antialiasing);
    view->setFrameShape(QFrame::NoFrame);
    view->setStyleSheet(QStringLiteral("background: transparent"));
    view->setFixedHeight(int(m_labels.size()) * kChartRowHeight + 16);
    view->setAccessibleName(title);
    view->setAccessibleDescription(rowAccessibleNames().join(QLatin1Char('\n')));
    layout->addWidget(view);
}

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
    if (event->type() == QEvent::LanguageChange)
        retranslate();
}

void DecisionChartCard::retranslate()
{
    if (m_empty)
        m_empty->setText(
            tx(QStringLiteral("Belum ada data pada periode ini."), QStringLiteral("No data for this period.")));
}

}  // namespace tessaly

#include "moc_decision_centre_chart.cpp"
