#pragma once

namespace tessaly {

class Connection;

// The audit trail's entries counted by actor, action and upload state (pending: not yet synced) in
// audit_log_counts, kept by triggers with every write to audit_log. The audit page's count and the window's count
// of entries to upload add up a few of its rows instead of counting a million entries.
//
// Makes the table and its triggers, counting the trail afresh, when the file lacks any of them (a file of an
// earlier version, or one whose trail was rebuilt); otherwise costs one look at the schema.
void keepAuditCounts(Connection& connection);

}  // namespace tessaly
