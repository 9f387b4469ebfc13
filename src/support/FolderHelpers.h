#pragma once

#include <filesystem>
#include <string>
#include <system_error>

namespace dokarscan::support {

// Folder helpers on native paths ("/" as separator). Names beginning with "."
// are the hidden entries of this platform.

// Creates every missing folder of `path` and appends "/" to the caller's variable
// when it does not end with one. Throws InputOutputError when a folder cannot be
// created; the folders made before stay. An empty path does nothing.
void ForceDirectories(std::string& path);

// Deletes the folder with everything in it, or silently does nothing when:
// the path is empty, "/", shorter than 4 characters (with its trailing "/"), holds
// a "." or ".." component, is not an existing folder (a symbolic link is not one),
// or does not lie strictly inside `root`. Symbolic links inside are removed as
// links; what they point to is never touched. Failures on single entries are
// ignored and the rest goes on.
void DeleteDirectory(const std::string& path, const std::filesystem::path& root);
// The same inside the `data_root` local setting.
void DeleteDirectory(const std::string& path);

// The same removal for callers that must know the outcome: removes the folder
// `dir` with everything in it when it lies strictly inside `root`. Throws
// std::runtime_error when it is a symbolic link, not a folder, not inside `root`
// or `root` itself, or when something in it cannot be removed (the rest still
// goes). False when there was nothing to remove.
bool RemoveTreeInsideRoot(const std::filesystem::path& dir, const std::filesystem::path& root);

// Removes the folder `dir` with everything in it, with no check of where it
// lies: only for a folder the caller made itself. A link named `dir` is removed
// as a link. Goes on past failures and returns the first.
std::error_code RemoveOwnTree(const std::filesystem::path& dir);

// True when the folder holds a sub-folder that is not hidden (links do not count).
bool HasSubDirectories(const std::string& folder);

// Removes each direct, not hidden sub-folder of `folder` that is empty. Throws
// InputOutputError when such a folder cannot be removed.
void RemoveEmptySubDirs(const std::string& folder);

// The user's local application-data folder ($XDG_DATA_HOME, else ~/.local/share),
// ending with "/".
std::string LocalAppDataPath();

}  // namespace dokarscan::support
