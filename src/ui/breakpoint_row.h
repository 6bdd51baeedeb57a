#pragma once

#include <QWidget>

class QBoxLayout;

namespace tessaly {

// Widgets side by side, with equal shares of the width, while the row is at least `breakpoint` pixels wide, and
// one above the other below that.
class BreakpointRow final : public QWidget {
    Q_OBJECT

public:
    BreakpointRow(int breakpoint, const QList<QWidget*>& widgets, QWidget* parent = nullptr);

    bool isSideBySide() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_breakpoint;
    QBoxLayout* m_layout;
};

}  // namespace tessaly
