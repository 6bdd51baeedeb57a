/*
 * Maps page numbers to titles through a fixed table in page order. tx picks the Indonesian or
 * English text on each call, and compact mode strips fixed fragments from the result.
 */
#include "workspace/page_titles.h"

#include "core/app_locale.h"

#include <array>

namespace tessaly {

namespace {

struct Title {
    const char* indonesian;
    const char* english;
};

// The entries must stay in page order: the workspace relies on 0 for Sales, 6 for Purchases, 10
// for About and 11 for Decision Insights.
constexpr std::array<Title, kPageCount> kTitles{{
    {"Penjualan", "Sales"},
    {"Produk & Stok", "Products & Stock"},
    {"Pelanggan", "Customers"},
    {"Pengguna", "Users"},
    {"Cabang", "Branches"},
    {"Pemasok", "Suppliers"},
    {"Pembelian", "Purchases"},
    {"Laporan", "Reports"},
    {"Jejak Audit", "Audit"},
    {"Pengaturan", "Settings"},
    {"Tentang Aplikasi", "About"},
    {"Analisis Bisnis", "Decision Insights"},
    {"Loyalitas, Promosi & Batch", "Loyalty, Promotions & Batches"},
    {"Keuangan & Arus Kas", "Finance & Cash Flow"},
}};

}  // namespace

QString pageTitle(int page, bool compact)
{
    // Valid pages are 0 to 13; the check runs in debug builds only.
    Q_ASSERT(page >= 0 && page < kPageCount);
    const Title& title = kTitles[static_cast<std::size_t>(page)];
    QString text = tx(QString::fromUtf8(title.indonesian), QString::fromUtf8(title.english));
    if (compact) {
        // Both languages' fragments are removed, since only one can be present. "Decision
        // Insights" becomes "Insights", while "Analisis Bisnis" is left as it is.
        text.remove(QStringLiteral(" & Stok")).remove(QStringLiteral(" & Stock")).remove(QStringLiteral("Decision "));
    }
    return text;
}

}  // namespace tessaly
