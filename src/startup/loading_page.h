#pragma once

#include <QWidget>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tessaly {

// The page shown while the start-up data is read: a progress indicator, or, when reading failed, the error in
// plain words and a button to try again.
class LoadingPage final : public QWidget {
    Q_OBJECT

public:
    explicit LoadingPage(QWidget* parent = nullptr);

    void showLoading();
    void showFailure(const QString& error);

Q_SIGNALS:
    void retryRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    QProgressBar* m_progress;
    QLabel* m_title;
    QLabel* m_error;
    QPushButton* m_retryButton;

    void retranslate();
};

}  // namespace tessaly
