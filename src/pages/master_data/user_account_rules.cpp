/*
 * Implements the account rules declared in its header: role tests on trimmed, lower-cased text,
 * the PIN check, the new account id, the role picker's list and descriptions, the last-manager
 * test and the check of an import file's rows. Every function reads only its arguments and
 * function-local static lists, and keeps no other state. That is why the user import can run
 * userImportAccounts on a worker thread. Refusals are thrown as StateError carrying the text the
 * user sees.
 */
#include "pages/master_data/user_account_rules.h"

#include "core/app_error.h"

#include <QSet>

#include <algorithm>

namespace tessaly {

namespace {

// Trimming and lower-casing make " Pemilik " and "PEMILIK" both compare equal to "pemilik". The
// import's role check does not use this: it matches the trimmed cell against importableRoles
// exactly.
QString normalRole(const QString& role)
{
    return role.trimmed().toLower();
}

// Owner and admin are absent from this list, so an accepted import row can never make an account a
// manager. QStringList::contains compares case-sensitively here, so a cell reading "kasir" is
// refused while "Kasir" passes.
const QStringList& importableRoles()
{
    static const QStringList roles{QStringLiteral("Kasir"), QStringLiteral("Supervisor"), QStringLiteral("Gudang"),
                                   QStringLiteral("Akuntansi")};
    return roles;
}

// Finds the first account whose id matches exactly, or returns nullptr. The pointer points into
// accounts and stays valid only while that list is unchanged.
const Cashier* accountWithId(const QList<Cashier>& accounts, const QString& id)
{
    const auto found =
        std::find_if(accounts.cbegin(), accounts.cend(), [&id](const Cashier& account) { return account.id == id; });
    return found == accounts.cend() ? nullptr : &*found;
}

// A missing column gives an empty string instead of failing. userImportAccounts has already
// required its five columns before calling this, so here the call only trims the cell.
QString cellOf(const Row& row, const char* column)
{
    const QString name = QString::fromLatin1(column);
    return row.contains(name) ? row.text(name).trimmed() : QString();
}

}  // namespace

bool isOwnerRole(const QString& role)
{
    const QString normal = normalRole(role);
    return normal == QLatin1String("pemilik") || normal == QLatin1String("owner");
}

bool isOwnerOrAdminRole(const QString& role)
{
    return isOwnerRole(role) || normalRole(role) == QLatin1String("admin");
}

int activeOwnerOrAdminCount(const QList<Cashier>& accounts)
{
    return int(std::count_if(accounts.cbegin(), accounts.cend(), [](const Cashier& account) {
        return account.active && isOwnerOrAdminRole(account.role);
    }));
}

// The checks run cheapest first. "1234567" passes: seven digits, not all alike, and not in the
// weak set. "777777" fails the one-digit test, "12a456" fails the digit test, and "123456" is
// refused only by the weak set.
bool isAcceptablePin(const QString& pin)
{
    if (pin.size() < 6 || pin.size() > 12)
        return false;
    if (!std::all_of(pin.cbegin(), pin.cend(), [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }))
        return false;
    // front() is safe here because the length check guarantees at least six characters. The count
    // equals the size only when every character is the first digit repeated.
    if (pin.count(pin.front()) == pin.size())
        return false;
    static const QSet<QString> weak{QStringLiteral("000000"), QStringLiteral("111111"), QStringLiteral("123456"),
                                    QStringLiteral("654321")};
    return !weak.contains(pin);
}

// mid(7) drops the first seven digits of the millisecond count. For example, a count of
// 1234567890123 gives "USR-890123".
QString newAccountId(Timestamp now)
{
    return QStringLiteral("USR-") + QString::number(epochMillis(now)).mid(7);
}

const QStringList& accountRoles()
{
    static const QStringList roles{QStringLiteral("Pemilik"),  QStringLiteral("Admin"), QStringLiteral("Supervisor"),
                                   QStringLiteral("Manajer"),  QStringLiteral("Kasir"), QStringLiteral("Gudang"),
                                   QStringLiteral("Akuntansi")};
    return roles;
}

// Any role not matched here, including "kasir", "owner", "manager" and unknown text, falls through
// to the cashier line.
QString roleDescription(const QString& role)
{
    const QString normal = normalRole(role);
    if (normal == QLatin1String("pemilik"))
        return QStringLiteral("Akses penuh, termasuk pengaturan dan pengelolaan pengguna.");
    if (normal == QLatin1String("admin"))
        return QStringLiteral("Mengelola operasional, pengguna, dan laporan.");
    if (normal == QLatin1String("supervisor") || normal == QLatin1String("manajer"))
        return QStringLiteral("Mengawasi transaksi, stok, dan persetujuan operasional.");
    if (normal == QLatin1String("gudang"))
        return QStringLiteral("Mengelola produk, persediaan, dan pembelian.");
    if (normal == QLatin1String("akuntansi"))
        return QStringLiteral("Melihat laporan dan mengelola keuangan.");
    return QStringLiteral("Melayani penjualan dan pekerjaan kasir harian.");
}

// English spellings are mapped first, so " Owner " becomes "owner", then "pemilik", and then
// matches "Pemilik". The picker's own capitalisation is returned, never the stored text.
QString pickerRoleOf(const QString& storedRole)
{
    QString normal = normalRole(storedRole);
    if (normal == QLatin1String("owner"))
        normal = QStringLiteral("pemilik");
    else if (normal == QLatin1String("manager"))
        normal = QStringLiteral("manajer");
    for (const QString& role : accountRoles()) {
        if (role.toLower() == normal)
            return role;
    }
    return QStringLiteral("Kasir");
}

// Suppose the only active account with the stored role "Admin" is changed to "Kasir": the count is
// 1, so this returns true. With a second active owner the count is 2, so it returns false.
// staysManager accepts only "pemilik" or "admin", so a new role of "owner" counts as leaving.
bool removesLastActiveManager(const Cashier& stored, const QString& newRole, bool newActive,
                              const QList<Cashier>& accounts)
{
    if (!stored.active || !isOwnerOrAdminRole(stored.role))
        return false;
    const QString role = normalRole(newRole);
    const bool staysManager = role == QLatin1String("pemilik") || role == QLatin1String("admin");
    if (newActive && staysManager)
        return false;
    return activeOwnerOrAdminCount(accounts) <= 1;
}

QList<Cashier> userImportAccounts(const QList<Row>& rows, const QList<Cashier>& accounts, const QString& signedInUserId)
{
    if (rows.isEmpty())
        throw StateError(QStringLiteral("File tidak berisi pengguna."));
    static const QStringList required{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("pin"),
                                      QStringLiteral("role"), QStringLiteral("active")};
    // The count goes down for each accepted row that demotes an active manager. Take two active
    // managers and two rows demoting both: the first row sees 2 > 1 and passes, leaving 1. The
    // second row sees 1 > 1, fails and throws.
    int activeManagers = activeOwnerOrAdminCount(accounts);
    QSet<QString> seenIds;
    QList<Cashier> imported;
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const Row& row = rows.at(index);
        for (const QString& column : required) {
            if (!row.contains(column))
                throw StateError(QStringLiteral("Kolom template pengguna belum lengkap."));
        }
        // active is true only for the text "true" in any letter case. activeText is kept
        // separately so that anything other than true or false refuses the row.
        const Cashier account{cellOf(row, "id"), cellOf(row, "name"), cellOf(row, "pin"), cellOf(row, "role"),
                              cellOf(row, "active").toLower() == QLatin1String("true")};
        const QString activeText = cellOf(row, "active").toLower();
        const Cashier* existing = accountWithId(accounts, account.id);
        // One condition per protection: a non-empty id that is unique within the file, a name, an
        // acceptable PIN, an exactly spelled importable role, a literal true or false, not the
        // signed-in account, and not an existing owner account.
        bool valid = !account.id.isEmpty() && !seenIds.contains(account.id) && !account.name.isEmpty() &&
                     isAcceptablePin(account.pin) && importableRoles().contains(account.role) &&
                     (activeText == QLatin1String("true") || activeText == QLatin1String("false")) &&
                     account.id != signedInUserId && !(existing && isOwnerRole(existing->role));
        if (valid && existing && existing->active && isOwnerOrAdminRole(existing->role)) {
            // The imported roles are never owner or admin: this row takes one active manager away.
            valid = activeManagers > 1;
            --activeManagers;
        }
        // The first bad row throws and nothing is returned, so the whole file is checked before
        // any account is sent.
        if (!valid)
            throw StateError(
                QStringLiteral("Baris %1 tidak valid. Periksa ID unik, nama, PIN, peran, dan status.").arg(index + 2));
        // An id is recorded only after its row passes, so a repeated id fails at its second
        // occurrence.
        seenIds.insert(account.id);
        imported.append(account);
    }
    return imported;
}

}  // namespace tessaly
