#pragma once

namespace tessaly {

// The most of one product a shop can hold in one branch: a billion units, grams and millilitres included. A larger
// stock read from a file is a mistake, and keeps line amounts of stock within reach of a rupiah amount's checks.
inline constexpr double kStockQuantityLimit = 1'000'000'000.0;

}  // namespace tessaly
