#pragma once

#include "platform/fs_path.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

// A row's path in 16 bytes, its bytes in a block shared by owners on any
// thread: the rows found in one folder share one block, which holds the
// folder's path once and then their names, so a million rows cost about
// what their names are. A path given whole has a block of its own.
class RowPath {
public:
    RowPath() = default;
    RowPath(std::string_view whole);
    RowPath(const std::string& whole) : RowPath(std::string_view(whole)) {}
    RowPath(const char* whole) : RowPath(std::string_view(whole)) {}
    RowPath(const RowPath& other) noexcept;
    // Inline: a million rows are moved at each step from walk to list.
    RowPath(RowPath&& other) noexcept
        : m_block(std::exchange(other.m_block, nullptr)), m_start(other.m_start),
          m_size(std::exchange(other.m_size, 0))
    {
    }
    RowPath& operator=(RowPath other) noexcept;
    ~RowPath()
    {
        if (m_block)
            Release();
    }

    // The folder part the block shares ("/a/b/"), or empty.
    std::string_view Folder() const;
    // What follows the folder part: a name, or all of a path given whole.
    std::string_view Rest() const;

private:
    friend class FolderNames;
    struct Block;
    void Release() noexcept;

    Block* m_block = nullptr;
    uint32_t m_start = 0;
    uint32_t m_size = 0;
};

// Makes the paths of the rows found in one folder, on one thread, sharing
// blocks that grow as names come.
class FolderNames {
public:
    // `folder` ends in "/".
    explicit FolderNames(std::string folder) : m_folder(std::move(folder)), m_made(true) {}
    // The folder's path is made by `makeFolder` when first needed: most
    // folders give no row.
    explicit FolderNames(std::function<std::string()> makeFolder) : m_makeFolder(std::move(makeFolder)) {}
    FolderNames(const FolderNames&) = delete;
    FolderNames& operator=(const FolderNames&) = delete;
    ~FolderNames() { LetGoOfBlock(); }

    const std::string& Folder();
    // The path `folder` + `rest` + `suffix` (such as "/").
    RowPath Add(std::string_view rest, std::string_view suffix = {});

private:
    void LetGoOfBlock();

    std::string m_folder;
    std::function<std::string()> m_makeFolder;
    bool m_made = false;
    RowPath m_current; // the block names are added to, and the last name
    uint32_t m_capacity = 0;
    uint32_t m_given = 0; // paths handed out of the current block
};

// One row of a result list, kept compact; its column texts are made by the
// page when shown or exported.
struct ResultRow {
    // Raw bytes: a file's full path, or a folder's path ending in "/". A
    // change row may also hold the former path of a rename before it, and
    // the process that made the change after it, each apart by a NUL, which
    // no path holds (its folder part is then empty).
    RowPath path;
    int64_t number = 0;    // the page's: a size in bytes ...
    int64_t time = 0;      // seconds since 1970; 0 for none
    platform::FileId id;   // the object found
    uint32_t serial = 0;   // the ID column: rows in the list + 1 at insertion
    uint8_t kind = 0;      // the page's: file, folder, event ...
    bool checked = true;

    // What `path` holds for a change; `former` and `process` may be empty.
    static std::string JoinPaths(const std::string& former, const std::string& now, const std::string& process);

    // The path now; for a rename, the new one.
    std::string Path() const;
    // The path a rename came from; empty for other rows.
    std::string_view FormerPath() const;
    // What a change row knows of the process that made it, each part apart
    // by a NUL after the path: the text the list shows ("1234 php-fpm
    // (www-data)"), its pid, name, program, uid, user, login uid and login
    // user, its chain of parents as shown ("php-fpm 1234 ← systemd 1"), then
    // each parent's pid and name (Parents: the rest, NULs between). Empty
    // where unknown.
    enum class ProcessPart { Shown, Pid, Name, Executable, Uid, User, LoginUid, LoginUser, Chain, Parents };
    std::string_view Process(ProcessPart part = ProcessPart::Shown) const;
    // The name: the part after the last "/" (for a folder row, of its own
    // path without the final "/").
    std::string_view Name() const;
    // The folder holding the name, ending in "/".
    std::string_view Folder() const;
};
