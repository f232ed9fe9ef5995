#pragma once

#include "platform/fs_path.h"

#include <string>
#include <string_view>

namespace platform {

// A file put at a path piece by piece: written to a new file beside it,
// synced, and renamed into place by Commit; dropped, leaving what was
// there, when not committed or when a piece failed (a full disk). A link
// at the path is replaced, never written through; a folder, device or FIFO
// there is refused.
class FileReplacement {
public:
    explicit FileReplacement(const std::string& path);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // False once anything failed; later pieces are then not written.
    bool Write(std::string_view bytes);
    // True only when the whole file is in place.
    bool Commit();

private:
    void Drop();

    std::string m_leaf; // filled while the parent is opened
    UniqueFd m_parent;
    std::string m_temporary;
    UniqueFd m_file;
    bool m_failed = false;
};

// Appends `bytes` to the regular file `path` (created if missing) in one
// piece: a link at the name is refused, and when not all of it can be
// written, what was written is taken back. True when it all went in.
bool AppendWhole(const std::string& path, std::string_view bytes);

// Creates the folder `path` and any missing folder above it; true when it
// is there (made now or before).
bool MakeFolder(const std::string& path);

} // namespace platform
