#pragma once

#include <QWidget>

class QLabel;

namespace tessaly {

// Stands in for a page whose own component is not built yet: shows the page's title and nothing else.
// Object name "pendingPage<page>".
class PendingPage final : public QWidget {
    Q_OBJECT

public:
    explicit PendingPage(int page, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    int m_page;
    QLabel* m_title;

    void retranslate();
};

}  // namespace tessaly
