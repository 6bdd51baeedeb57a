#pragma once

#include <QLayout>
#include <QList>

namespace tessaly {

// Lays its widgets out in a line and wraps them onto further lines when the line is full, `spacing` pixels apart
// both ways. Each line stands at the left, or at the right with Qt::AlignRight.
class FlowLayout final : public QLayout {
public:
    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void setLineAlignment(Qt::Alignment alignment);

    void addItem(QLayoutItem* item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> m_items;
    Qt::Alignment m_lineAlignment = Qt::AlignLeft;

    // Places the visible items within the rectangle (only when `apply`) and gives the height they take.
    int arrange(const QRect& rect, bool apply) const;
};

}  // namespace tessaly
