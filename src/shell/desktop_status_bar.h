#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace tessaly {

struct WorkspaceData;

// The 40 px bar at the bottom of the wide layout: program version, server state, local saving and the queue.
// It is narrow, with shorter texts, while its own width is below 1280. Object name "desktopStatusBar".
class DesktopStatusBar final : public QFrame {
    Q_OBJECT

public:
    explicit DesktopStatusBar(QWidget* parent = nullptr);

    void refresh(const WorkspaceData& data);

Q_SIGNALS:
    void aboutRequested();
    void queueRequested();

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* m_aboutButton;
    QToolButton* m_serverState;
    QToolButton* m_savedOnDevice;
    QToolButton* m_queueClear;
    QToolButton* m_queueButton;
    QString m_versionLabel;
    bool m_serverReachable = false;
    qint64 m_queueTotal = 0;
    bool m_voidsPending = false;

    bool narrow() const;
    void retranslate();
};

}  // namespace tessaly
