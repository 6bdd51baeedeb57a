#pragma once

#include <QColor>
#include <QPushButton>
#include <QString>

namespace tessaly {

struct WorkspaceData;

// What the pill says about the sync: healthy, or the most pressing thing that waits.
struct SyncPillState {
    bool healthy = false;
    QColor colour;
    QString text;
    QString toolTip;
};

SyncPillState syncPillState(const WorkspaceData& data);

// The pill of the application bar: the sync state as a short text in its colour on a light tint of it.
// Pressing it asks for the sync-queue view. Object name "syncStatusPill".
class SyncStatusPill final : public QPushButton {
    Q_OBJECT

public:
    explicit SyncStatusPill(QWidget* parent = nullptr);

    void refresh(const WorkspaceData& data);
};

}  // namespace tessaly
