#pragma once

#include <QString>

#include <functional>

namespace tessaly {

// The steps that make, rename or remove the program's own files and folders. Each syncs the folder that holds the
// name it changed before it returns: until that folder is on the disk, a power cut may undo the step, and with a
// new folder everything inside it.

// Creates the folder and any missing parents for the owner alone (folders that exist keep their permissions), each
// new folder synced into its parent before the next is made inside it.
void makePrivateFolder(const QString& folder);
// Creates an empty file for the owner alone, where none is.
void createPrivateFile(const QString& path);
// Renames the file, replacing a file of the target name in one step.
void replaceFile(const QString& from, const QString& to);
// Renames the file; fails when the target name is taken.
void renameFile(const QString& from, const QString& to);
// Fails with the file system's refusal; a missing file is no error.
void removeFileIfExists(const QString& path);
// Removes the folder with everything inside it; a missing folder is no error.
void removeFolder(const QString& folder);
// Removes the file as far as it can, for the clean-up on a failure's way out, which must not raise a failure of its
// own.
void discardFile(const QString& path) noexcept;

// Writes the folder's entries (new, renamed and removed names) to the disk.
void syncFolder(const QString& folder);

// Called with each folder as it is synced, from the thread that syncs it; an empty function stops watching. Lets a
// test see which names a power cut could no longer take.
using FolderSyncWatch = std::function<void(const QString& folder)>;
void watchFolderSyncs(FolderSyncWatch watch);

}  // namespace tessaly
