// Writing a file so that it never surprises, by the rules the display
// library's scene files follow: the new content goes into a file of its own
// beside the target (a name unique to the process and the attempt), is
// flushed to the disk and renamed over the target in one step, and the
// folder is flushed; a failure removes that file and leaves the target as it
// was. Through a symbolic link the file the link names is replaced and the
// link stays; the replaced file keeps its permissions and, where the process
// may set it, its owner; a new file gets the permissions the umask gives. A
// file with other hard links, or in a folder that takes no new file, is
// written in place. A folder, a device, a pipe or a read-only file is
// refused and never touched.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

// Writes the file at `path`: write(file) puts the whole content into the
// stream from its start and says whether it could. Returns an empty string
// when the file was written, else why not in a few words ("is a folder",
// "is read-only", "No space left on device", ...).
std::string WriteFileSafely(const std::string& path, const std::function<bool(std::FILE*)>& write);
