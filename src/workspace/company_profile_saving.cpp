/*
 * Saves the company profile and, when the user picked a different picture, first stores a copy of
 * it and points the profile at that copy. The workspace is held through a QPointer because it may
 * be destroyed while the coroutine waits. Its database and support folder are read before the
 * first suspension. A failure in either step becomes text, and a copy made by this call is deleted
 * again so no orphaned file stays behind.
 */
#include "workspace/company_profile_saving.h"

#include "core/app_error.h"
#include "data/sync/photo_asset.h"
#include "platform/platform_services.h"
#include "workspace/workspace.h"

#include <QFile>
#include <QPointer>

#include <exception>

namespace tessaly {

QCoro::Task<std::optional<QString>> saveCompanyProfileWithPicture(Workspace& workspace, CompanyProfile profile,
                                                                  CompanyProfileAudit audit,
                                                                  CompanyPictureChoice picture)
{
    const QPointer<Workspace> self(&workspace);
    LocalDatabase& db = workspace.database();
    const QString supportFolder = workspace.platform().applicationSupportDir();
    const QString chosen = picture.chosenFile.trimmed();

    QString newCopy;
    std::optional<QString> failure;
    try {
        // Compared after trimming on both sides, so an unchanged picture with surrounding spaces
        // is not copied again.
        if (chosen != (profile.*picture.field).trimmed()) {
            auto storing = persistCompanyAsset(chosen, supportFolder, picture.kind);
            newCopy = co_await std::move(storing);
            profile.*picture.field = newCopy;
        }
        BranchStore store(db);
        auto saving = store.saveCompanyProfile(profile, audit);
        co_await std::move(saving);
    } catch (const std::exception& error) {
        failure = errorText(error);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (failure) {
        // Only the file created in this call is removed; an earlier picture of the profile is left
        // alone.
        if (!newCopy.isEmpty() && QFile::exists(newCopy))
            QFile::remove(newCopy);
        co_return failure;
    }
    // The in-memory profile changes only after the database save succeeded, and only while the
    // workspace still exists.
    if (self)
        workspace.update([&profile](WorkspaceData& data) { data.company = profile; });
    co_return std::nullopt;
}

}  // namespace tessaly
