#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

namespace tessaly {

// Checks a logo or QRIS image picked by the user (kind "logo" or "qris"; PNG, JPEG or WebP of at most 5 MiB) and
// stores an unchanged copy in "company-assets" below baseFolder. Returns the stored file's path.
QCoro::Task<QString> persistCompanyAsset(QString pickedFile, QString baseFolder, QString kind);

// Writes a JPEG copy of the source photo (at most 25 MiB) to targetFile, reduced to at most 1024 pixels on its
// longer side. Returns targetFile.
QCoro::Task<QString> preparePhotoAsset(QString sourceFile, QString targetFile);

}  // namespace tessaly
