#pragma once

#include <QColor>
#include <QFrame>
#include <QString>

class QLabel;

namespace tessaly {

class ElidedLabel;

// A labelled value card, 260 × 120: a white disc with the icon, then the label in the accent colour above the
// value on one line. The tint pair (background, accent) follows the icon's code point modulo 4.
class MetricCard final : public QFrame {
    Q_OBJECT

public:
    MetricCard(const QString& label, const QString& value, const QString& icon, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setValue(const QString& value);
    QString label() const;
    QString value() const;
    QColor background() const { return m_background; }
    QColor accent() const { return m_accent; }

private:
    QColor m_background;
    QColor m_accent;
    QLabel* m_label;
    ElidedLabel* m_value;
};

}  // namespace tessaly
