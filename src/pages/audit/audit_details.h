#pragma once

#include "core/json.h"
#include "data/database/audit_store.h"
#include "ui/backdrop_dialog.h"

#include <qcoro/qcorotask.h>

class QProgressBar;
class QVBoxLayout;

namespace tessaly {

class AuditDirectory;
class Workspace;
struct AuditContextBlock;

// The business record behind an entry: the device's own record; when it has none and the entry has a central id,
// the server's context of the event. Null when there is none; a failed or empty answer counts as none. Never fails.
QCoro::Task<Json> auditBusinessRecord(Workspace& workspace, AuditEntry entry);

// The details of one entry, 600 wide and scrolling, with one button, "Tutup": the activity and its time, user and
// branch; the record's id; the business record (a thin progress bar until showContext); the description; the
// readable before and after values; the reason. Object name "auditDetails".
class AuditDetailDialog final : public BackdropDialog {
    Q_OBJECT

public:
    AuditDetailDialog(QWidget* window, const AuditListEntry& listed, const AuditDirectory& directory);

    void showContext(const AuditContextBlock& block);

private:
    QVBoxLayout* m_contextLayout;
    QProgressBar* m_contextProgress;
};

// Opens the details of the entry over the window and returns when the user has closed them; the business record
// is looked up meanwhile and shown when it arrives.
QCoro::Task<> showAuditDetails(Workspace& workspace, QWidget* window, AuditListEntry listed);

}  // namespace tessaly
