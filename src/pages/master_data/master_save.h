#pragma once

#include "core/timestamp.h"
#include "ui/form_check.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <memory>

namespace tessaly {

class FormField;
class ShellActions;
class Workspace;

// The audit entry of a saved master record.
struct MasterSaveAudit {
    QString action;       // CUSTOMER_CHANGE, SUPPLIER_CHANGE, BRANCH_CHANGE
    QString description;  // "Menambah pelanggan Budi"
    QString entityId;
    QString entityType;  // CUSTOMER, SUPPLIER, BRANCH
};

// The code of a new supplier, branch or account: the prefix ("SUP-", "BR-") and the epoch milliseconds of now
// from their eighth digit on (six digits in this era).
QString generatedCode(const QString& prefix, Timestamp now);

// The form check of a record's name: an empty trimmed name is refused with the message.
FormCheck nameCheck(const FormField* name, QString message);

// The end of a saved dialog: awaits the local writes, records the audit entry and reloads the workspace. When a
// write fails, what was written before it stays, no audit entry is made, the workspace is reloaded all the same
// and the failure's text is the notice. Nothing is shown once the page is gone.
QCoro::Task<> completeMasterSave(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page,
                                 QCoro::Task<> writing, MasterSaveAudit audit);

// The question of a single archive and the start of its failure notice.
struct ArchiveQuestion {
    QString page;  // "customers", "suppliers", "branches"
    QString id;
    QString name;
    QString title;
    QString text;
    QString failurePrefix;  // "Pelanggan belum diarsipkan: "
};

// Archives one record after the user confirmed: on the server first, then locally, with the audit entry the bulk
// action writes too; then the workspace is reloaded. A failure leaves the record active and is shown after the
// prefix. Nothing more happens once the page is gone.
QCoro::Task<> archiveAfterConfirmation(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page,
                                       ArchiveQuestion question);

}  // namespace tessaly
