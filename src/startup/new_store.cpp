/*
 * Checks the steps of setting up a new store and saves the result. newStoreStepIssue gives the
 * message that keeps a step from being left. saveNewStore turns the trimmed entries into the
 * company profile, the main branch and the first administrator, and saves them in that order,
 * awaiting each save before starting the next.
 */
#include "startup/new_store.h"

#include "data/database/account_store.h"
#include "data/database/branch_store.h"
#include "domain/master_data.h"

#include <QStringList>

namespace tessaly {

// Any step number other than 1 to 3 passes without checks.
std::optional<QString> newStoreStepIssue(int step, const NewStoreEntries& entries)
{
    if (step == 1 && entries.companyName.trimmed().isEmpty())
        return QStringLiteral("Isi nama toko atau perusahaan untuk melanjutkan.");
    if (step == 2 && entries.branchName.trimmed().isEmpty())
        return QStringLiteral("Isi nama cabang utama untuk melanjutkan.");
    if (step == 3) {
        if (entries.adminName.trimmed().isEmpty())
            return QStringLiteral("Isi nama pengelola toko.");
        static const QStringList weakPins{QStringLiteral("123456"), QStringLiteral("111111"), QStringLiteral("000000"),
                                          QStringLiteral("654321")};
        const QString pin = entries.adminPin.trimmed();
        // The PIN is trimmed before it is checked. For example, "12345" fails on length, "000000"
        // is in the list, and any other value of six or more characters passes here.
        if (pin.size() < 6 || weakPins.contains(pin))
            return QStringLiteral("Buat PIN minimal 6 angka yang tidak mudah ditebak.");
    }
    return std::nullopt;
}

QCoro::Task<> saveNewStore(LocalDatabase& database, NewStoreEntries entries)
{
    CompanyProfile profile;
    profile.name = entries.companyName.trimmed();
    profile.legalName = entries.legalName.trimmed();
    profile.address = entries.companyAddress.trimmed();
    profile.phone = entries.phone.trimmed();
    profile.email = entries.email.trimmed();
    profile.taxId = entries.taxId.trimmed();
    profile.logoPath = entries.logoPath.trimmed();
    // The receipt footer always starts with this fixed text, because the entries have no field for
    // it.
    profile.receiptFooter = QStringLiteral("Terima kasih atas kunjungan Anda");

    const Branch branch{QString::fromLatin1(BranchStore::kMainBranchId),
                        entries.branchName.trimmed(),
                        entries.branchAddress.trimmed(),
                        entries.phone.trimmed(),
                        QString(),
                        QStringLiteral("Asia/Jakarta"),
                        true};
    // The administrator gets the fixed id USR-001 and the role "Admin", which signIn's owner check
    // accepts after upper-casing.
    const Cashier administrator{QStringLiteral("USR-001"), entries.adminName.trimmed(), entries.adminPin.trimmed(),
                                QStringLiteral("Admin"), true};

    BranchStore branches(database);
    auto savingProfile = branches.saveCompanyProfile(profile);
    // If a save throws, the co_await rethrows it and the later saves do not run.
    co_await std::move(savingProfile);
    auto savingBranch = branches.saveBranch(branch);
    co_await std::move(savingBranch);
    AccountStore accounts(database);
    auto savingAdministrator = accounts.saveCashier(administrator);
    co_await std::move(savingAdministrator);
}

}  // namespace tessaly
