#pragma once

#include "platform/fs_path.h"

#include <functional>
#include <string>
#include <string_view>

namespace platform {

// What a removal does about an entry's immutable or append-only flag, and a
// folder its owner may not write: clears them (the window's delete, made to
// remove stubborn planted files), or leaves the entry, as rm does.
struct Protection {
    bool clear = true;
    // Hears of each such entry, by its path below the root: its flag was
    // cleared, or it was left for it.
    std::function<void(const std::string& relative)> noticed;
};

// Removes what `relative` names below the folder `root` (a file, a link or
// a folder with everything in it, as the file system says), only while it
// is still the object `expected`. The folder `root` is opened as given;
// below it no link is followed at any part, so nothing outside it can be
// reached, whatever was swapped into the tree. A link is removed as a link.
// Folders are emptied through descriptors opened with O_NOFOLLOW at every
// level, so a folder swapped for a link while this runs cannot lead
// outside. Immutable and append-only flags (read on regular files and
// folders only, known to be such before they are opened) and a folder the
// owner cannot write are dealt with as `protection` says; another mounted
// file system is never entered, and "/" is never removed. Stops at the
// first entry that cannot be removed; true when the whole of it is gone.
bool RemoveBeneath(const std::string& root, std::string_view relative, const FileId& expected,
                   const Protection& protection = {});

} // namespace platform
