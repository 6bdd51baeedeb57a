/*
 * Holds the main menu's fixed tables: four groups of pages with Indonesian labels, an icon name
 * for each page, the English labels and the bottom bar's four destinations. Each table is a
 * function-local static, built on the first call and returned by reference, so every caller shares
 * one copy for the life of the program. menuGroupColour and menuIcon look pages up by number.
 * menuLabel translates a label only while the interface is English.
 */
#include "shell/menu_entries.h"

#include "core/app_locale.h"
#include "ui/theme/theme.h"

#include <QHash>

namespace tessaly {

namespace {

// Gives the side menu and the drawer the same label; only page 12 is built directly, with a longer
// drawer label.
MenuEntry entry(int page, const QString& label)
{
    return MenuEntry{page, label, label};
}

}  // namespace

const QList<MenuGroup>& menuGroups()
{
    // Pages 0 to 13 each appear in exactly one group, so every one of them has a group colour;
    // within a group the entries are listed in menu order.
    static const QList<MenuGroup> groups{
        {QStringLiteral("OPERASIONAL"),
         QStringLiteral("Operasional"),
         theme::kGroupOperations,
         {entry(0, QStringLiteral("Penjualan")), entry(2, QStringLiteral("Pelanggan"))}},
        {QStringLiteral("PERSEDIAAN"),
         QStringLiteral("Persediaan"),
         theme::kGroupInventory,
         {entry(1, QStringLiteral("Produk")), entry(5, QStringLiteral("Pemasok")),
          entry(6, QStringLiteral("Pembelian"))}},
        {QStringLiteral("KEUANGAN & LAPORAN"),
         QStringLiteral("Keuangan & Laporan"),
         theme::kGroupFinance,
         {entry(7, QStringLiteral("Laporan")), entry(11, QStringLiteral("Analisis")),
          MenuEntry{12, QStringLiteral("Komersial"), QStringLiteral("Loyalitas, Promosi & Batch")},
          entry(13, QStringLiteral("Keuangan"))}},
        {QStringLiteral("PENGATURAN"),
         QStringLiteral("Pengaturan"),
         theme::kGroupSettings,
         {entry(3, QStringLiteral("Pengguna")), entry(4, QStringLiteral("Cabang")), entry(8, QStringLiteral("Audit")),
          entry(9, QStringLiteral("Pengaturan")), entry(10, QStringLiteral("Tentang Aplikasi"))}},
    };
    return groups;
}

QColor menuGroupColour(int page)
{
    // A linear scan over the groups. A page in no group, such as -1 or 14, gets theme::kPrimary.
    for (const MenuGroup& group : menuGroups()) {
        for (const MenuEntry& item : group.entries) {
            if (item.page == page)
                return group.colour;
        }
    }
    return theme::kPrimary;
}

QString menuIcon(int page)
{
    // Indexed by page number, from page 0 at position 0 to page 13 at position 13.
    // QStringList::value returns "menu" for any index outside the list, such as 14 or -1.
    static const QStringList icons{QStringLiteral("point_of_sale"), QStringLiteral("inventory_2"),
                                   QStringLiteral("people"),        QStringLiteral("manage_accounts"),
                                   QStringLiteral("store"),         QStringLiteral("local_shipping"),
                                   QStringLiteral("shopping_cart"), QStringLiteral("assessment"),
                                   QStringLiteral("fact_check"),    QStringLiteral("settings"),
                                   QStringLiteral("info"),          QStringLiteral("insights"),
                                   QStringLiteral("loyalty"),       QStringLiteral("account_balance_wallet")};
    return icons.value(page, QStringLiteral("menu"));
}

QString menuLabel(const QString& label)
{
    // Holds both heading forms, upper case and title case, because the side menu and the drawer
    // keep their headings separately. A label with no key comes back unchanged.
    static const QHash<QString, QString> english{
        {QStringLiteral("Beranda"), QStringLiteral("Home")},
        {QStringLiteral("Penjualan"), QStringLiteral("Sales")},
        {QStringLiteral("Produk"), QStringLiteral("Products")},
        {QStringLiteral("Pelanggan"), QStringLiteral("Customers")},
        {QStringLiteral("Pemasok"), QStringLiteral("Suppliers")},
        {QStringLiteral("Pembelian"), QStringLiteral("Purchases")},
        {QStringLiteral("Beli"), QStringLiteral("Buy")},
        {QStringLiteral("Laporan"), QStringLiteral("Reports")},
        {QStringLiteral("Keuangan"), QStringLiteral("Finance")},
        {QStringLiteral("Pengaturan"), QStringLiteral("Settings")},
        {QStringLiteral("Cabang"), QStringLiteral("Branches")},
        {QStringLiteral("Pengguna"), QStringLiteral("Users")},
        {QStringLiteral("Tentang Aplikasi"), QStringLiteral("About")},
        {QStringLiteral("Komersial"), QStringLiteral("Commercial")},
        {QStringLiteral("Loyalitas, Promosi & Batch"), QStringLiteral("Loyalty, Promotions & Batches")},
        {QStringLiteral("Keuangan & Laporan"), QStringLiteral("Finance & Reports")},
        {QStringLiteral("KEUANGAN & LAPORAN"), QStringLiteral("FINANCE & REPORTS")},
        {QStringLiteral("Persediaan"), QStringLiteral("Inventory")},
        {QStringLiteral("PERSEDIAAN"), QStringLiteral("INVENTORY")},
        {QStringLiteral("Operasional"), QStringLiteral("Operations")},
        {QStringLiteral("OPERASIONAL"), QStringLiteral("OPERATIONS")},
        {QStringLiteral("PENGATURAN"), QStringLiteral("SETTINGS")},
        {QStringLiteral("Analisis"), QStringLiteral("Insights")},
    };
    // When the interface is not English the table is not consulted at all, and every label passes
    // through as it is.
    if (!AppLocale::instance().isEnglish())
        return label;
    return english.value(label, label);
}

const QList<BottomDestination>& bottomDestinations()
{
    // Page 11 is listed first under "Beranda", although the side menu calls it "Analisis";
    // menuLabel makes it "Home" in English.
    static const QList<BottomDestination> destinations{
        {11, QStringLiteral("Beranda")},
        {0, QStringLiteral("Penjualan")},
        {1, QStringLiteral("Produk")},
        {7, QStringLiteral("Laporan")},
    };
    return destinations;
}

}  // namespace tessaly
