#pragma once

#include <QString>

namespace tessaly {

// The number of pages of the main window; pages are numbered from 0.
inline constexpr int kPageCount = 14;

// The page's title in the interface language. Compact titles drop " & Stok", " & Stock" and "Decision ", so that
// pages 1 and 11 read "Produk"/"Products" and "Insights" in a narrow application bar.
QString pageTitle(int page, bool compact = false);

}  // namespace tessaly
