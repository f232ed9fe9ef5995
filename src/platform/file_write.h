#pragma once

#include "platform/fs_path.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A file put at a path piece by piece: written to a new file beside it,
// synced, and renamed into place by Commit; dropped, leaving what was
// there, when not committed or when a piece failed (a full disk). Only a
// regular file at the path is replaced; a link, folder, device or FIFO
// there is refused. The new file has the default mode, or the old file's
// permissions when it was this user's.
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

// Who may read what is made: its mode (less the umask), and its group where
// one is named (the administrator's logs go to the group adm).
struct NewFileAccess {
    unsigned mode = 0666;
    std::optional<uint32_t> group;
};

// Appends `bytes` to the regular file `path` (made with `access` if
// missing) in one piece: a link at the name is refused (ELOOP), as is
// anything but a regular file (EINVAL), and when not all
// of it can be written, what was written is taken back. True when it all
// went in.
bool AppendWhole(const std::string& path, std::string_view bytes, const NewFileAccess& access = {});

// Creates the folder `path` and any missing folder above it, each made with
// `access`; true when it is there (made now or before).
bool MakeFolder(const std::string& path, const NewFileAccess& access = {0755, std::nullopt});

} // namespace platform
