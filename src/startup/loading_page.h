#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tessaly {

// The page shown while the start-up data is read: a progress indicator; while an older file's data is updated
// (once), that in words with how far it has come; or, when reading failed, the error in plain words and a button to
// try again.
class LoadingPage final : public QWidget {
    Q_OBJECT

public:
    explicit LoadingPage(QWidget* parent = nullptr);

    void showLoading();
    // The share (0 to 1) of the one-off update done.
    void showUpdating(double share);
    void showFailure(const QString& error);

Q_SIGNALS:
    void retryRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    QProgressBar* m_progress;
    QLabel* m_title;
    QLabel* m_update;
    // The last share shown while updating; none while only loading.
    std::optional<double> m_updateShare;
    QLabel* m_error;
    QPushButton* m_retryButton;

    void retranslate();
};

}  // namespace tessaly
