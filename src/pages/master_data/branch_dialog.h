#pragma once

#include "domain/master_data.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class ShellActions;
class Workspace;

// The add ("Tambah Cabang") or edit ("Edit Cabang") form of a branch, for owners and administrators: name,
// address, phone, time zone (a new branch starts at the zone of the computer's whole-hour UTC offset) and photo;
// an empty name is refused before the form closes. A chosen photo is copied into branch-images at once. A changed
// zone is refused for a branch with business activity and otherwise confirmed by the server before anything is
// stored (and then not queued again); any other save is written locally and queued. Records BRANCH_CHANGE and
// reloads.
QCoro::Task<> runBranchDialog(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page,
                              std::optional<Branch> existing = std::nullopt);

// Archives a branch other than the main one after asking, on the server first; owners and administrators only.
QCoro::Task<> archiveBranch(Workspace& workspace, ShellActions& shell, QPointer<QWidget> page, Branch branch);

// Copies the picture unchanged to branch-images/branch-<epoch ms>.jpg below the application-support folder and
// returns the copy's path.
QString copyBranchPhoto(const QString& picture, const QString& applicationSupportDir, qint64 epochMilliseconds);

}  // namespace tessaly
