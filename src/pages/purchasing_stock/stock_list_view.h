#pragma once

#include <QList>
#include <QListView>
#include <QString>

namespace tessaly {

class StockListModel;

// One row of the stock lists (the stock card, the review of counts): a round badge in front, a bold title, a
// subtitle of up to two lines, and at the end a small semi-bold text or a chevron.
struct StockListRow {
    // In: a green plus; Out: a red minus.
    enum class Badge { None, In, Out };

    Badge badge = Badge::None;
    QString title;
    QString subtitle;
    QString trailing;
    bool chevron = false;
};

// The rows as one model/view list with a divider between rows; only the rows in sight are painted. A click on a
// row, or Enter on the current one, reports its position.
class StockListView final : public QListView {
    Q_OBJECT

public:
    explicit StockListView(const QString& objectName, QWidget* parent = nullptr);

    void setRows(QList<StockListRow> rows);
    qsizetype rowCount() const;
    const StockListRow& rowAt(qsizetype position) const;

Q_SIGNALS:
    void rowChosen(qsizetype position);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    StockListModel* m_model;
};

}  // namespace tessaly
