#pragma once

#include <filesystem>
#include <stdexcept>
#include <string_view>

namespace dokarscan::control {

// Small questions about the disk that never throw; a path that cannot be
// examined counts as absent.

// Something (file, folder or link, even a broken one) is at the path; links
// are not followed.
bool existsAtAll(const std::filesystem::path& p);

// A real folder, not a link to one.
bool isDirectoryNotLink(const std::filesystem::path& p);

// A regular file, or a link to one.
bool isFile(const std::filesystem::path& p);

// A regular file, not a link to one.
bool isRegularNotLink(const std::filesystem::path& p);

// Creates one folder; an existing folder is fine. Throws std::runtime_error
// naming the folder when it cannot be made.
void createFolder(const std::filesystem::path& folder);

// The folder's path written one way, without a trailing separator, so that
// "a/b/" and "a/./b" compare equal to "a/b"; the disk is not asked.
std::filesystem::path normalFolder(const std::filesystem::path& folder);

// The error of a file the store needs that is not there.
std::runtime_error missingFileError(const std::filesystem::path& file);

// File steps of the case store. Each one either does what it says or throws
// std::runtime_error naming the files, so callers can keep their list files in
// step with the disk.

// Renames a file or folder; refuses (throws) when `to` already exists, so a
// page is never replaced by another one.
void renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies a file to `to` through a temporary file beside it, replacing `to`;
// a failed copy leaves no part-written file behind.
void copyFileReplacing(const std::filesystem::path& from, const std::filesystem::path& to);

// Copies a file to `to` through a temporary file beside it; refuses (throws)
// when `to` already exists, so a copied page never replaces another one.
void copyFileNoReplace(const std::filesystem::path& from, const std::filesystem::path& to);

// Appends bytes to a file of the store, made (0644 before the umask) when
// missing, so that they follow a line the file leaves unended on a line of
// their own: when the file does not end with LF, CR LF goes first. Never
// through a link: a link at the name is refused. Throws std::runtime_error
// naming the file when any step fails; done when the file is closed whole.
void appendToFile(const std::filesystem::path& file, std::string_view bytes);

// Removes one file (not a folder). False when there was nothing to remove.
bool removeFile(const std::filesystem::path& file);

// Removes a file of our own that is no longer wanted (a part-fetched
// archive, say); a failure is ignored, as a leftover does no harm.
void discardFile(const std::filesystem::path& file);

// support::RemoveTreeInsideRoot inside the data folder of the local settings:
// unlike support::DeleteDirectory it reports a refusal or a failure (throws).
// False when there was nothing to remove.
bool removeTreeInsideDataRoot(const std::filesystem::path& dir);

}  // namespace dokarscan::control
