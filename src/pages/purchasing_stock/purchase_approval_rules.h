#pragma once

#include "core/json.h"
#include "pages/selling/selling_context.h"

#include <QList>
#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

// The setting holding the last rules read from the server (snake_case objects), with the ones saved here since.
inline constexpr const char* kApprovalRulesCacheKey = "purchase_approval_rules_cache";

// The cached rules: the objects of the stored JSON list; corrupt when the text is no JSON list.
struct CachedApprovalRules {
    QList<Json> rules;
    bool corrupt = false;
};
CachedApprovalRules cachedApprovalRules(const std::optional<QString>& stored);

// "<minimum> s.d. <maximum>", the maximum "tanpa batas" when missing or null; amounts rounded, 0 when missing.
QString approvalRuleRange(const Json& rule);

// The rule form's entries as typed.
struct ApprovalRuleEntries {
    QString sequence;
    QString minimum;
    QString maximum;
    QString role;
    QString title;
};
// The rule as the server takes it (camelCase): the sequence as a plain integer or null, the amounts as typed rupiah
// amounts (an empty maximum: no limit), the role trimmed and upper-cased, the title trimmed, active. Nothing when an
// amount is no rupiah amount.
std::optional<Json> approvalRuleRequest(const ApprovalRuleEntries& entries);
// The same rule as the server lists it (snake_case), for the cache.
Json approvalRuleListed(const Json& request);

// "Matriks Persetujuan PO": the cached rules (the server is asked only on "Muat ulang online") and the form that adds
// one on the server after the sensitive-action check PURCHASE_APPROVAL_RULE.
QCoro::Task<> showPurchaseApprovalRules(SellingContext context);

}  // namespace tessaly
