#pragma once

#include <QColor>
#include <QString>
#include <QToolButton>

namespace tessaly {

struct WorkspaceData;

// The sync state as one icon, for application bars too narrow for the pill. Its texts are Indonesian only.
struct SyncIconState {
    QString toolTip;
    QString iconName;
    QColor colour;
};

SyncIconState syncIconState(const WorkspaceData& data);

// The status icon button of the narrowest application bar; pressing it asks for the sync-queue view.
// Object name "syncStatusIcon".
class SyncStatusIcon final : public QToolButton {
    Q_OBJECT

public:
    explicit SyncStatusIcon(QWidget* parent = nullptr);

    void refresh(const WorkspaceData& data);
};

}  // namespace tessaly
