// The settings file and paths on POSIX systems, for the profile and
// long-path calls. Paths come in Windows form: '\' separates like '/'.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

#include "platform/system/settings_store.h"

namespace platform::posix {

// The file's bytes; nothing when it is missing or cannot be read as a file.
std::optional<std::string> ReadWholeFile(const std::string& path);

// True for a regular file (also behind a symbolic link).
bool IsRegularFile(const std::string& path);

using WriteResult = platform::WriteResult;

// Replaces the file's contents so that a reader sees either the old or the
// new bytes, never a mix or a truncated file: the new text goes to a file
// beside it that is then renamed over it. Refuses where the file or its
// folder may not be written, keeps an existing file's permissions (a new one
// gets `newFileMode` less the umask), and writes through a symbolic link to
// its target, also one that does not exist yet. Removes the temporary copies
// that writers killed mid-write left behind.
WriteResult ReplaceFile(const std::string& path, const std::string& contents,
                        mode_t newFileMode = 0666);

// Creates the folder and any missing folders above it, each new one for its
// user alone (0700). True when the folder is there afterwards.
bool MakePrivateFolders(const std::string& folder);

// The folder of a file's path ("/a/b" for "/a/b/c", "/" for "/c"), and the
// file's name without its last extension ("c" for "/a/b/c.exe"; a name whose
// only dot comes first keeps it).
std::string FolderOf(const std::string& path);
std::string StemOf(const std::string& path);

// The long form of a path: POSIX has no short names, so an existing path, or
// a path in an existing folder, is its own long form.
std::optional<std::string> LongPath(const std::string& path);

}  // namespace platform::posix
