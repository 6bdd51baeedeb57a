/*
 * Decides which main-window pages a role may open and whether it may set up one-time codes. A page
 * number outside the table is refused first. The three full-access roles then open every page. Any
 * other role is looked up in a per-role table of page flags, and a role with no table opens
 * nothing.
 */
#include "domain/menu_access.h"

#include <algorithm>
#include <array>
#include <initializer_list>

namespace tessaly {

namespace {

// Must equal the length of every table below. Page numbers outside 0 to 13 are refused before any
// table is read.
constexpr int pageCount = 14;

bool isOneOf(const QString& role, std::initializer_list<const char*> names)
{
    // Exact, case-sensitive comparison. An empty list gives false.
    return std::any_of(names.begin(), names.end(), [&role](const char* name) { return role == QLatin1String(name); });
}

// The pages a role with a limited menu may open, indexed by page number.
const std::array<bool, pageCount>* limitedPages(const QString& role)
{
    //                                                     0  1  2  3  4  5  6  7  8  9  10 11 12 13
    static constexpr std::array<bool, pageCount> supervisor{1, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1, 1, 1, 0};
    static constexpr std::array<bool, pageCount> cashier{1, 1, 1, 0, 0, 1, 1, 1, 0, 0, 1, 1, 0, 1};
    static constexpr std::array<bool, pageCount> warehouse{0, 1, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 1, 0};
    static constexpr std::array<bool, pageCount> accounting{0, 0, 1, 0, 0, 0, 0, 1, 1, 0, 1, 1, 0, 1};
    if (role == QLatin1String("supervisor"))
        return &supervisor;
    if (role == QLatin1String("kasir"))
        return &cashier;
    if (role == QLatin1String("gudang"))
        return &warehouse;
    if (role == QLatin1String("akuntansi"))
        return &accounting;
    // Any other role has no table and so opens no page, including a role the caller did not
    // normalise.
    return nullptr;
}

}  // namespace

bool roleCanAccessPage(const QString& role, int page)
{
    if (page < 0 || page >= pageCount)
        return false;
    if (isOneOf(role, {"pemilik", "owner", "admin"}))
        return true;
    const auto* pages = limitedPages(role);
    // The range check at the top keeps this index inside the table, so page 14 or -1 never reaches
    // it.
    return pages != nullptr && (*pages)[std::size_t(page)];
}

bool roleCanConfigureMfa(const QString& role)
{
    // Exact match against a fixed list. "kasir" is not in it, so that role cannot set up one-time
    // codes.
    return isOneOf(role, {"pemilik", "owner", "admin", "supervisor", "manajer", "manager", "akuntansi", "gudang"});
}

}  // namespace tessaly
