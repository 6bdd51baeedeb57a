#pragma once

#include <QFrame>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QToolButton;

namespace tessaly {

class ElidedLabel;
class SyncStatusIcon;
class SyncStatusPill;
class Workspace;

// The application bar above the page. Wide: the page title with the company beneath, the branch and user
// selectors, sign-out, the sync pill and the sync button. Compact: the menu button, the short page title with
// the company beneath, the pill (or the status icon below 560 px) and the sync button with its count badge.
// Object name "appBar".
class ShellAppBar final : public QFrame {
    Q_OBJECT

public:
    explicit ShellAppBar(QWidget* parent = nullptr);

    // wide: the layout of 1100 px and more; pillRoom: 560 px and more.
    void setMode(bool wide, bool pillRoom);
    void refresh(const Workspace& workspace);

Q_SIGNALS:
    void menuRequested();
    void branchChosen(const QString& branchId);
    void userChosen(const QString& userId);
    void signOutRequested();
    void syncRequested();
    void syncDetailsRequested();

protected:
    void changeEvent(QEvent* event) override;

private:
    QToolButton* m_menuButton;
    ElidedLabel* m_title;
    ElidedLabel* m_company;
    QComboBox* m_branchSelector;
    QComboBox* m_userSelector;
    QToolButton* m_signOutButton;
    SyncStatusPill* m_pill;
    SyncStatusIcon* m_statusIcon;
    QToolButton* m_syncButton;
    QLabel* m_syncBadge;
    bool m_wide = true;
    bool m_pillRoom = true;
    int m_pageIndex = 0;
    // The workspace last shown, so that a change of language rewrites the sync state's texts at once.
    const Workspace* m_workspace = nullptr;
    qint64 m_pendingOutboxCount = 0;
    bool m_hasBranches = false;
    bool m_hasUsers = false;

    void retranslate();
    void updateVisibility();
};

}  // namespace tessaly
