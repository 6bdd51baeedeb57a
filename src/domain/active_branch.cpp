/*
 * Tests the current id against the list first, so an unchanged list keeps the selection; otherwise
 * it falls back to the list's first id, and an empty list gives nothing whatever the current id
 * is.
 */
#include "domain/active_branch.h"

namespace tessaly {

std::optional<QString> selectActiveBranchId(const std::optional<QString>& currentId, const QStringList& branchIds)
{
    if (currentId && branchIds.contains(*currentId))
        return currentId;
    if (branchIds.isEmpty())
        return std::nullopt;
    return branchIds.first();
}

}  // namespace tessaly
