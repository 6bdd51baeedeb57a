#pragma once

#include "data/database/branch_store.h"
#include "domain/master_data.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

namespace tessaly {

class Workspace;

// A company picture the user may have replaced: the file now chosen, which field of the profile holds the
// picture and the kind of the stored copy ("logo" or "qris").
struct CompanyPictureChoice {
    QString chosenFile;
    QString CompanyProfile::*field;
    QString kind;
};

// The one save of the company profile: a chosen picture that is not the profile's current one is checked and
// copied into the company-assets folder first and its copy goes into the profile; then the profile is saved with
// its audit entry and queued for upload, and becomes the workspace's company profile. On any failure the copy is
// removed again, the workspace keeps its profile and the failure's text is returned.
QCoro::Task<std::optional<QString>> saveCompanyProfileWithPicture(Workspace& workspace, CompanyProfile profile,
                                                                  CompanyProfileAudit audit,
                                                                  CompanyPictureChoice picture);

}  // namespace tessaly
