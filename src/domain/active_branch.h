#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace tessaly {

// The branch that becomes active when the main window loads: the current one while it is still selectable,
// else the first selectable one, else none. The ids come in the order of the branch list.
std::optional<QString> selectActiveBranchId(const std::optional<QString>& currentId, const QStringList& branchIds);

}  // namespace tessaly
