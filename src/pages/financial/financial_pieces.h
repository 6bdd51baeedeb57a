#pragma once

#include "core/json.h"

#include <QFont>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QGridLayout;
class QLabel;

namespace tessaly {

class ElidedLabel;

// The small display pieces that the tabs of the financial page share.

// The font of amounts: the given pixel size, weight 600. The theme's fonts draw every digit at the same width, so
// figures line up in columns (Qt 6.4 cannot ask a font for "tnum").
QFont financeAmountFont(int pixelSize = 20);

// The card a tab shows instead of an empty list: an inbox icon of 32 above the message, centred.
// Object name "financeEmpty", its text "financeEmptyText".
class FinanceEmpty final : public QFrame {
    Q_OBJECT

public:
    explicit FinanceEmpty(const QString& message, QWidget* parent = nullptr);
    void setMessage(const QString& message);
    QString message() const;

private:
    QLabel* m_message;
};

// One metric card, 176 high: the icon on a 40 × 40 tile, the label (at most two lines) and the value on one line.
class FinanceMetricCard final : public QFrame {
    Q_OBJECT

public:
    FinanceMetricCard(const QString& label, const QString& value, const QString& icon, QWidget* parent = nullptr);
    QString label() const;
    QString value() const;
    const QString& icon() const { return m_icon; }

private:
    QLabel* m_label;
    ElidedLabel* m_value;
    QString m_icon;
};

// The value a metric card shows: "Belum tersedia" (through the label map) for null, else the money text, or the
// count followed by " transaksi" when the value is no amount.
QString financeMetricValue(const Json& value, bool currency, const QString& languageCode);

// The metric cards in rows of 4 from 920 pixels, 2 from 500, else 1, 12 apart, each exactly (width − gaps) /
// columns wide.
class FinanceMetricGrid final : public QWidget {
    Q_OBJECT

public:
    explicit FinanceMetricGrid(const QList<QWidget*>& cards, QWidget* parent = nullptr);

    static int columnsFor(int width);
    static int cardWidthFor(int width);
    int columns() const { return m_columns; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<QWidget*> m_cards;
    int m_columns = 1;

    void placeCards(int width);
};

// The heading of a tab section: the icon, the title above the subtitle and an optional action. Below 650 pixels the
// icon is 26 and the action sits under the texts at full width; from 650 one row with an icon of 32 and the action
// at its right. Object name "financeHeading".
class FinanceHeading final : public QWidget {
    Q_OBJECT

public:
    FinanceHeading(const QString& title, const QString& subtitle, const QString& icon, QWidget* action = nullptr,
                   QWidget* parent = nullptr);
    void setTexts(const QString& title, const QString& subtitle);
    bool isWide() const { return m_wide; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString m_iconName;
    QLabel* m_icon;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_action;
    QBoxLayout* m_layout;
    bool m_wide = true;

    void arrange(bool wide);
};

}  // namespace tessaly
