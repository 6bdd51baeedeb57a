#pragma once

#include "core/json.h"

#include <QList>

#include <qcoro/qcorotask.h>

#include <chrono>

// The result holds JSON values in a Qt container, which needs the complete type.
#include <nlohmann/json.hpp>

namespace tessaly {

class Workspace;

// The promotions a checkout may quote, and whether the server gave them.
struct CheckoutPromotions {
    QList<Json> promotions;
    bool available = false;
};

// The server's promotions, given this long together with caching them.
inline constexpr std::chrono::milliseconds kCheckoutPromotionTimeout{3000};

// Fetches the server's promotions, caches them and reads every cached promotion back, within
// kCheckoutPromotionTimeout. When the fetch or the cache fails, or time is up, there are none: a checkout that
// cannot reach the server gives no promotion, not even a cached one.
QCoro::Task<CheckoutPromotions> fetchCheckoutPromotions(Workspace& workspace);

}  // namespace tessaly
