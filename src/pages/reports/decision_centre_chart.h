#pragma once

#include "core/json.h"

#include <QFrame>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;

namespace tessaly {

// One chart card of the insights page: a title, a subtitle and one horizontal bar per row, first row on top:
// the row's label (cut at 90 px), the bar filled to its value ÷ the largest value, and the value as rupiah at the
// right. Without rows it says that the period has no data.
class DecisionChartCard final : public QFrame {
    Q_OBJECT

public:
    DecisionChartCard(const QString& title, const QString& subtitle, const QList<Json>& rows, const char* labelKey,
                      const char* valueKey, QWidget* parent = nullptr);

    // What the card shows: per row its label and its money text.
    const QStringList& rowLabels() const { return m_labels; }
    const QStringList& rowAmounts() const { return m_amounts; }
    // Per row "<label> <money>", as assistive technology reads the rows.
    QStringList rowAccessibleNames() const;
    // Per row the share of its bar, 0..1.
    const QList<double>& barShares() const { return m_shares; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QStringList m_labels;
    QStringList m_amounts;
    QList<double> m_shares;
    QLabel* m_empty = nullptr;

    void retranslate();
};

}  // namespace tessaly
