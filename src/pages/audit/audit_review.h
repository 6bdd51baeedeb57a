#pragma once

#include "core/row.h"
#include "ui/backdrop_dialog.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class ShellActions;
class Workspace;

// "Audit perlu ditinjau": the entries the server refused (a list 620 by 350), each with its activity and record,
// its description and the server's reason, and "Coba ulang"; the dialog's one button is "Tutup". Object name
// "auditReview".
class AuditReviewDialog final : public BackdropDialog {
    Q_OBJECT

public:
    AuditReviewDialog(QWidget* window, const QList<Row>& rejected);

    // The entry whose "Coba ulang" closed the dialog, if any.
    std::optional<qint64> retried() const { return m_retried; }

private:
    std::optional<qint64> m_retried;
};

// Reads the refused entries and shows them; "Coba ulang" forgets the entry's refusal, so that the next upload
// takes it again, and runs the audit refresh. A failed read or retry is a notice. Never fails.
QCoro::Task<> showRejectedAudits(Workspace& workspace, ShellActions& actions, QWidget* window);

}  // namespace tessaly
