#pragma once

#include "core/json.h"

#include <QColor>
#include <QList>
#include <QListView>
#include <QSet>
#include <QString>

#include <functional>

class QStackedWidget;

namespace tessaly {

class StockActionListModel;

// A button at the end of a row: a text button, or an icon button with a tooltip when it has no text.
struct StockRowButton {
    QString key;
    QString text;
    QString icon;
    QString toolTip;
};

// What one row shows: an icon in front, a bold title, the subtitle's lines and the buttons at the end.
struct StockActionRow {
    QString icon;
    QColor iconColour;
    QString title;
    QString subtitle;
    QList<StockRowButton> buttons;
};

// The rows of the stock transfers and variances as one model/view list over the server's objects: a row is made
// from its object only when it is first drawn, so thousands of rows show at once. A row's buttons answer clicks
// (reported with the row's position and the button's key) unless the row is busy, when they are drawn disabled.
// Below 600 pixels the buttons go under the texts.
class StockActionListView final : public QListView {
    Q_OBJECT

public:
    using RowMaker = std::function<StockActionRow(const Json&)>;

    // subtitleLines: how many lines of the subtitle a row shows.
    StockActionListView(const QString& objectName, int subtitleLines, RowMaker makeRow, QWidget* parent = nullptr);

    void setObjects(QList<Json> objects);
    qsizetype rowCount() const;
    const Json& objectAt(qsizetype position) const;
    // The row as drawn (made now when it was not drawn yet).
    const StockActionRow& rowAt(qsizetype position) const;
    // How many rows have been made so far.
    qsizetype madeRows() const;
    void setBusy(qsizetype position, bool busy);
    bool isBusy(qsizetype position) const;
    // Presses the button as a click would; false when the row is busy or has no such button.
    bool pressButton(qsizetype position, const QString& key);

Q_SIGNALS:
    void buttonPressed(qsizetype position, const QString& key);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    StockActionListModel* m_model;
    int m_subtitleLines;
    bool m_narrow = false;

    // The button under the point, as its row and index; row -1 when none.
    std::pair<int, int> buttonAt(const QPoint& point) const;
};

// Fills the panel of a stock list with the pages its load shows, at least minimumHeight high: the moving progress
// bar of that object name comes first (index 0); the caller adds what else the load may show.
QStackedWidget* addStockListPages(QWidget* panel, int minimumHeight, const QString& progressName);

}  // namespace tessaly
