#pragma once

#include <QFrame>
#include <QList>

class QLabel;

namespace tessaly {

class ElidedLabel;

// The column header of a list in list mode: a 44-pixel band with a line under it. With room for them (the page has
// columns, the header is at least 900 pixels wide and the window at least 1250) it shows the column labels where
// the rows show their cells; otherwise a summary of what the rows show and "Status dan Tindakan" at the right.
class MasterListHeader final : public QFrame {
    Q_OBJECT

public:
    explicit MasterListHeader(const QString& page, QWidget* parent = nullptr);

    bool showsColumns() const { return m_showsColumns; }
    QList<ElidedLabel*> columnLabels() const { return m_columnLabels; }
    QLabel* summaryLabel() const { return m_summary; }
    QLabel* statusLabel() const { return m_status; }

Q_SIGNALS:
    // The rows show their cells exactly while the header shows its columns.
    void showsColumnsChanged(bool showsColumns);

protected:
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QString m_page;
    QList<ElidedLabel*> m_columnLabels;
    QLabel* m_summary;
    QLabel* m_status;
    QWidget* m_watchedWindow = nullptr;
    bool m_showsColumns = false;

    void arrange();
};

}  // namespace tessaly
